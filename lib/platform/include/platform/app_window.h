#pragma once
// The program's own window and what the desktop tells it: the display and
// controller services the window needs, the window with its icon, the id of the
// thread that made it and the folder the program runs from.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/window.h"

namespace platform {

// Starts the display, joystick, haptic and game-controller services; mouse
// clicks that focus the window also reach it, and controllers keep reporting
// while another window has the focus. false with the reason in `error`.
bool start_window_services(std::string& error);

// A resizable window centred on the screen, made for Vulkan swap chains when
// the system can; without a Vulkan loader a plain window opens (`note` then
// says why) so that the renderer can report that it cannot start. Null with the
// reason in `error` when no window can be made.
NativeWindow create_app_window(const char* title, int width, int height, std::string& note, std::string& error);

// Sets the window's icon from `size` x `size` RGBA pixels in tight rows.
void set_window_icon(NativeWindow window, const std::uint8_t* rgba, int size);

// The calling thread's id as the window system numbers threads.
std::uint32_t window_thread_id();

// The folder holding the running executable; empty when the system cannot tell.
std::filesystem::path executable_folder();

}  // namespace platform
