#include "game/guest.h"

#include "game/block_ops.h"

namespace game {

kestro::TranslatedFunc* refresh_slot(FuncSlot& slot, u32 vram) {
    slot.func = kestro::get_function(vram);
    slot.generation = kestro::function_map_generation();
    return slot.func;
}

void copy_record_bytes(std::uint8_t* rdram, GuestAddr dst, GuestAddr src, u32 size) {
    guest_copy_ascending(rdram, dst, src, size);
}

} // namespace game
