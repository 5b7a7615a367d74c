#include "platform/message_box.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

void sdl_message_box(const char* title, const char* text) {
    const std::string wrapped = wrap_message_text(text != nullptr ? text : "");
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, wrapped.c_str(), nullptr);
}

// Characters of a UTF-8 text, as byte lengths.
std::size_t sequence_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

std::atomic<MessageBoxFunc> g_message_box{sdl_message_box};

}  // namespace

std::string wrap_message_text(std::string_view text, std::size_t width) {
    if (width == 0) width = 1;
    std::string out;
    std::size_t line_chars = 0;                  // characters on the current line
    std::size_t last_space = std::string::npos;  // in `out`, on the current line
    std::size_t chars_after_space = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view ch = text.substr(i, n);
        i += n;
        if (ch == "\n") {
            out += '\n';
            line_chars = 0;
            last_space = std::string::npos;
            continue;
        }
        if (line_chars == width) {
            if (ch == " ") {  // the break itself
                out += '\n';
                line_chars = 0;
                last_space = std::string::npos;
                continue;
            }
            if (last_space != std::string::npos) {
                out[last_space] = '\n';
                line_chars = chars_after_space;
            } else {
                out += '\n';
                line_chars = 0;
            }
            last_space = std::string::npos;
        }
        if (ch == " ") {
            last_space = out.size();
            chars_after_space = 0;
        } else {
            ++chars_after_space;
        }
        out += ch;
        ++line_chars;
    }
    return out;
}

void show_error_box(const char* title, const char* text) { g_message_box.load()(title, text); }

void set_message_box_func(MessageBoxFunc func) { g_message_box.store(func ? func : sdl_message_box); }

}  // namespace platform
