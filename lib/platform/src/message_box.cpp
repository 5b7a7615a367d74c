#include "platform/message_box.h"

#include <SDL.h>

#include <atomic>

namespace platform {

namespace {

void sdl_message_box(const char* title, const char* text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

std::atomic<MessageBoxFunc> g_message_box{sdl_message_box};

}  // namespace

void show_error_box(const char* title, const char* text) { g_message_box.load()(title, text); }

void set_message_box_func(MessageBoxFunc func) { g_message_box.store(func ? func : sdl_message_box); }

}  // namespace platform
