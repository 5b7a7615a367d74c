#pragma once
// Fatal traps raised by translated code and the runtime's two error outputs.
#include <cstdint>

namespace kestro {

struct ErrorCallbacks {
    // Shows a message to the player (an error box titled with the program name).
    void (*message_box)(const char* text);
};

void set_error_callbacks(const ErrorCallbacks& callbacks);

// Prints the text to stderr and hands it to the registered message box, if any.
// Returns to the caller, which decides whether to go on.
void show_error_message(const char* text);

// Reports the failing source location and ends the process at once (no static
// destructors). Use through KESTRO_FATAL_EXIT so file and line are the caller's.
[[noreturn]] void fatal_exit(const char* file, int line, const char* function, int status);

// A MIPS break instruction at the given vram: reports and exits with status 1.
[[noreturn]] void do_break(std::uint32_t vram);

// A jump-table index out of range in translated code: reports and exits with status 1.
[[noreturn]] void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table_vram);

// Translated code ran past the last instruction of a function that no function
// follows: reports and exits with status 1.
[[noreturn]] void function_end_error(const char* function, std::uint32_t end_vram);

}  // namespace kestro

#define KESTRO_FATAL_EXIT() ::kestro::fatal_exit(__FILE__, __LINE__, __func__, 1)
