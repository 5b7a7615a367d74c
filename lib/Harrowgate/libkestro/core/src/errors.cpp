#include "kestro/errors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "kestro/cpu_context.h"

namespace kestro {

namespace {
std::atomic<void (*)(const char*)> g_message_box{nullptr};
}

void set_error_callbacks(const ErrorCallbacks& callbacks) {
    if (callbacks.message_box) g_message_box.store(callbacks.message_box);
}

void show_error_message(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    if (auto box = g_message_box.load()) box(text);
}

void fatal_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file, line);
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(status);
}

void do_break(std::uint32_t vram) {
    std::printf("Encountered break at original vram 0x%08X\n", vram);
    std::exit(1);
}

void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table_vram) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function, vram, jump_table_vram);
    std::exit(1);
}

void function_end_error(const char* function, std::uint32_t end_vram) {
    char text[256];
    std::snprintf(text, sizeof text, "Mod code ran past the end of %s at 0x%08X", function, end_vram);
    show_error_message(text);
    std::exit(1);
}

void cop0_status_write(GuestCpuContext* ctx, std::uint32_t value) {
    std::uint32_t changed = value ^ ctx->status_reg;
    if (changed & kStatusFR) {
        const std::uint8_t fr = (value & kStatusFR) ? 1 : 0;
        ctx->f_odd = reinterpret_cast<std::uint8_t*>(ctx) + 260 + 4 * fr;
        ctx->mips3_float_mode = fr;
        changed &= ~kStatusFR;
    }
    if (changed) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        std::exit(1);
    }
    ctx->status_reg = value;
}

std::uint64_t cop0_status_read(GuestCpuContext* ctx) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(ctx->status_reg)));
}

}  // namespace kestro
