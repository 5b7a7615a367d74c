#include "kestroui/ui/sdl_system_interface.h"

#include <SDL2/SDL.h>

#include "tidewright/console_time.h"
#include "uicore/context.h"

namespace kestroui {

SystemInterface_SDL::SystemInterface_SDL() {
    cursor_default_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursor_move_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    cursor_pointer_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    cursor_resize_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    cursor_cross_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    cursor_text_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    cursor_unavailable_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
}

SystemInterface_SDL::~SystemInterface_SDL() {
    for (SDL_Cursor* cursor : {cursor_default_, cursor_move_, cursor_pointer_, cursor_resize_, cursor_cross_, cursor_text_,
                               cursor_unavailable_}) {
        if (cursor != nullptr) SDL_FreeCursor(cursor);
    }
}

// The program's own clock, so that the UI's timing (smooth scrolling, double
// clicks, the caret) follows the same time as everything else, and a test
// that installs its own clock decides how much time passes between frames.
double SystemInterface_SDL::GetElapsedTime() {
    const std::uint64_t now = tidewright::elapsed_since_start();
    if (!started_) {
        started_ = true;
        start_ns_ = now;
    }
    return double(now - start_ns_) / double(tidewright::kNsPerSecond);
}

void SystemInterface_SDL::SetMouseCursor(const Rml::String& cursor_name) {
    SDL_Cursor* cursor = nullptr;
    if (cursor_name.empty() || cursor_name == "arrow") cursor = cursor_default_;
    else if (cursor_name == "move" || cursor_name.rfind("rmlui-scroll", 0) == 0) cursor = cursor_move_;
    else if (cursor_name == "pointer") cursor = cursor_pointer_;
    else if (cursor_name == "resize") cursor = cursor_resize_;
    else if (cursor_name == "cross") cursor = cursor_cross_;
    else if (cursor_name == "text") cursor = cursor_text_;
    else if (cursor_name == "unavailable") cursor = cursor_unavailable_;
    if (cursor != nullptr) SDL_SetCursor(cursor);
}

void SystemInterface_SDL::SetClipboardText(const Rml::String& text) { SDL_SetClipboardText(text.c_str()); }

void SystemInterface_SDL::GetClipboardText(Rml::String& text) {
    char* raw = SDL_GetClipboardText();
    text = raw != nullptr ? raw : "";
    SDL_free(raw);
}

namespace sdl_input {

Rml::Input::KeyIdentifier convert_key(int32_t sdl_key) {
    using namespace Rml::Input;
    if (sdl_key >= SDLK_0 && sdl_key <= SDLK_9) return KeyIdentifier(KI_0 + (sdl_key - SDLK_0));
    if (sdl_key >= SDLK_a && sdl_key <= SDLK_z) return KeyIdentifier(KI_A + (sdl_key - SDLK_a));
    if (sdl_key >= SDLK_F1 && sdl_key <= SDLK_F12) return KeyIdentifier(KI_F1 + (sdl_key - SDLK_F1));
    if (sdl_key >= SDLK_F13 && sdl_key <= SDLK_F15) return KeyIdentifier(KI_F13 + (sdl_key - SDLK_F13));
    if (sdl_key >= SDLK_KP_1 && sdl_key <= SDLK_KP_9) return KeyIdentifier(KI_NUMPAD1 + (sdl_key - SDLK_KP_1));
    switch (sdl_key) {
    case SDLK_SPACE: return KI_SPACE;
    case SDLK_SEMICOLON: return KI_OEM_1;
    case SDLK_PLUS: return KI_OEM_PLUS;
    case SDLK_COMMA: return KI_OEM_COMMA;
    case SDLK_MINUS: return KI_OEM_MINUS;
    case SDLK_PERIOD: return KI_OEM_PERIOD;
    case SDLK_SLASH: return KI_OEM_2;
    case SDLK_BACKQUOTE: return KI_OEM_3;
    case SDLK_LEFTBRACKET: return KI_OEM_4;
    case SDLK_BACKSLASH: return KI_OEM_5;
    case SDLK_RIGHTBRACKET: return KI_OEM_6;
    case SDLK_QUOTEDBL: return KI_OEM_7;
    case SDLK_KP_0: return KI_NUMPAD0;
    case SDLK_KP_ENTER: return KI_NUMPADENTER;
    case SDLK_KP_MULTIPLY: return KI_MULTIPLY;
    case SDLK_KP_PLUS: return KI_ADD;
    case SDLK_KP_MINUS: return KI_SUBTRACT;
    case SDLK_KP_PERIOD: return KI_DECIMAL;
    case SDLK_KP_DIVIDE: return KI_DIVIDE;
    case SDLK_KP_EQUALS: return KI_OEM_NEC_EQUAL;
    case SDLK_BACKSPACE: return KI_BACK;
    case SDLK_TAB: return KI_TAB;
    case SDLK_CLEAR: return KI_CLEAR;
    case SDLK_RETURN: return KI_RETURN;
    case SDLK_PAUSE: return KI_PAUSE;
    case SDLK_CAPSLOCK: return KI_CAPITAL;
    case SDLK_ESCAPE: return KI_ESCAPE;
    case SDLK_PAGEUP: return KI_PRIOR;
    case SDLK_PAGEDOWN: return KI_NEXT;
    case SDLK_END: return KI_END;
    case SDLK_HOME: return KI_HOME;
    case SDLK_LEFT: return KI_LEFT;
    case SDLK_UP: return KI_UP;
    case SDLK_RIGHT: return KI_RIGHT;
    case SDLK_DOWN: return KI_DOWN;
    case SDLK_INSERT: return KI_INSERT;
    case SDLK_DELETE: return KI_DELETE;
    case SDLK_HELP: return KI_HELP;
    case SDLK_NUMLOCKCLEAR: return KI_NUMLOCK;
    case SDLK_SCROLLLOCK: return KI_SCROLL;
    case SDLK_LSHIFT: return KI_LSHIFT;
    case SDLK_RSHIFT: return KI_RSHIFT;
    case SDLK_LCTRL: return KI_LCONTROL;
    case SDLK_RCTRL: return KI_RCONTROL;
    case SDLK_LALT: return KI_LMENU;
    case SDLK_RALT: return KI_RMENU;
    case SDLK_LGUI: return KI_LMETA;
    case SDLK_RGUI: return KI_RMETA;
    default: return KI_UNKNOWN;
    }
}

// The UI core's modifier flags of SDL's.
int to_key_modifiers(int sdl) {
    int state = 0;
    if (sdl & KMOD_CTRL) state |= Rml::Input::KM_CTRL;
    if (sdl & KMOD_SHIFT) state |= Rml::Input::KM_SHIFT;
    if (sdl & KMOD_ALT) state |= Rml::Input::KM_ALT;
    if (sdl & KMOD_CAPS) state |= Rml::Input::KM_CAPSLOCK;
    if (sdl & KMOD_NUM) state |= Rml::Input::KM_NUMLOCK;
    if (sdl & KMOD_GUI) state |= Rml::Input::KM_META;
    return state;
}

int get_key_modifier_state() { return to_key_modifiers(SDL_GetModState()); }

int convert_mouse_button(int sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return 3;
    }
}

bool input_event_handler(Rml::Context* context, const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION: return context->ProcessMouseMove(event.motion.x, event.motion.y, get_key_modifier_state());
    case SDL_MOUSEBUTTONDOWN: {
        const bool result =
            context->ProcessMouseButtonDown(convert_mouse_button(event.button.button), get_key_modifier_state());
        // SDL captures only for a focused window and otherwise sets its error,
        // which on a thread SDL did not start is kept past the thread's end.
        if (SDL_GetKeyboardFocus() != nullptr) SDL_CaptureMouse(SDL_TRUE);
        return result;
    }
    case SDL_MOUSEBUTTONUP:
        SDL_CaptureMouse(SDL_FALSE);
        return context->ProcessMouseButtonUp(convert_mouse_button(event.button.button), get_key_modifier_state());
    case SDL_MOUSEWHEEL: return context->ProcessMouseWheel(float(-event.wheel.y), get_key_modifier_state());
    case SDL_KEYDOWN: {
        // A key comes with the modifiers held when it was pressed: the UI reads
        // its events a frame after they were pumped, when Ctrl may be up again.
        bool result = context->ProcessKeyDown(convert_key(event.key.keysym.sym), to_key_modifiers(event.key.keysym.mod));
        if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            result = context->ProcessTextInput("\n") && result;
        }
        return result;
    }
    case SDL_KEYUP: return context->ProcessKeyUp(convert_key(event.key.keysym.sym), to_key_modifiers(event.key.keysym.mod));
    case SDL_TEXTINPUT: return context->ProcessTextInput(Rml::String(event.text.text));
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            context->SetDimensions(Rml::Vector2i(event.window.data1, event.window.data2));
            break;
        case SDL_WINDOWEVENT_LEAVE: context->ProcessMouseLeave(); break;
        default: break;
        }
        return true;
    default: return true;
    }
}

}  // namespace sdl_input

}  // namespace kestroui
