#pragma once
// The UI core's system interface on SDL2 (time, mouse cursors, clipboard) and
// the translation of SDL events into calls on a UI-core context.
#include <cstdint>

#include "uicore/input.h"
#include "uicore/interfaces.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace Rml {
class Context;
}

namespace kestroui {

class SystemInterface_SDL : public Rml::SystemInterface {
public:
    // Creates the seven system cursors; the video subsystem must be up.
    SystemInterface_SDL();
    ~SystemInterface_SDL() override;

    void SetWindow(SDL_Window* window) { window_ = window; }
    SDL_Window* GetWindow() const { return window_; }

    // Seconds since the first call.
    double GetElapsedTime() override;
    // "arrow" (or ""), "move", "pointer", "resize", "cross", "text",
    // "unavailable", and any "rmlui-scroll..." (move); other names change nothing.
    void SetMouseCursor(const Rml::String& cursor_name) override;
    void SetClipboardText(const Rml::String& text) override;
    void GetClipboardText(Rml::String& text) override;

private:
    SDL_Window* window_ = nullptr;
    SDL_Cursor* cursor_default_ = nullptr;
    SDL_Cursor* cursor_move_ = nullptr;
    SDL_Cursor* cursor_pointer_ = nullptr;
    SDL_Cursor* cursor_resize_ = nullptr;
    SDL_Cursor* cursor_cross_ = nullptr;
    SDL_Cursor* cursor_text_ = nullptr;
    SDL_Cursor* cursor_unavailable_ = nullptr;
    uint64_t start_ns_ = 0;
    bool started_ = false;
};

namespace sdl_input {

// The UI core's key for an SDL key code (SDL_Keycode); 0 for keys it has none for.
Rml::Input::KeyIdentifier convert_key(int32_t sdl_key);
// The UI core's modifier bits for SDL's current modifier state.
int get_key_modifier_state();
// SDL's left, right and middle buttons are 0, 1 and 2, any other 3.
int convert_mouse_button(int sdl_button);
// Passes one event to the context; true when no element consumed it (and for
// events that are not translated).
bool input_event_handler(Rml::Context* context, const SDL_Event& event);

}  // namespace sdl_input

}  // namespace kestroui
