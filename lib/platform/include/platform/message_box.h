#pragma once
// A blocking error box for the player. Tests replace it so that nothing ever
// waits for a click.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

using MessageBoxFunc = void (*)(const char* title, const char* text);

// Shows an error box with the title and text; returns once it is closed, or at
// once when no box can be shown.
void show_error_box(const char* title, const char* text);

// The text broken into lines of at most `width` characters (UTF-8 sequences
// are never split), at spaces where it can be and inside overlong words (a
// path) where it must: the system's dialog does not wrap a line itself, so a
// long message would run out of its box and off the screen.
std::string wrap_message_text(std::string_view text, std::size_t width = 80);

// Replaces what show_error_box does; nullptr restores the system's dialog.
void set_message_box_func(MessageBoxFunc func);

}  // namespace platform
