#pragma once
// Requests to switch mods' texture packs, posted from any thread (the mod menu)
// and applied by the renderer context at the start of the next graphics task.
#include <cstdint>
#include <string>

namespace kestroui::renderer {

struct TexturePackAction {
    enum class Type : uint32_t {
        Enable = 0,
        Disable = 1,
        SecondaryEnable = 2,
        SecondaryDisable = 3,
        Update = 4,
    };
    Type type = Type::Update;
    std::string modId;
};

// Lock-free; any thread.
void enqueue_texture_pack_action(const TexturePackAction& action);
// Takes the oldest request off the queue; false when it is empty.
bool try_dequeue_texture_pack_action(TexturePackAction& action);

}  // namespace kestroui::renderer
