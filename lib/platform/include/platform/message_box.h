#pragma once
// A blocking error box for the player. Tests replace it so that nothing ever
// waits for a click.

namespace platform {

using MessageBoxFunc = void (*)(const char* title, const char* text);

// Shows an error box with the title and text; returns once it is closed, or at
// once when no box can be shown.
void show_error_box(const char* title, const char* text);

// Replaces what show_error_box does; nullptr restores the system's dialog.
void set_message_box_func(MessageBoxFunc func);

}  // namespace platform
