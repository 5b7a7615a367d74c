#pragma once
// The crash report: when the process takes a fault that nothing handles, tell
// the player what happened and which game functions (by console address) were
// running, on standard error and in "crash_log.txt", then show an error box.
// Faults inside guest memory while the program is shutting down end the
// process quietly instead.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kestro/cpu_context.h"
#include "kestro/sections.h"

namespace velmoran {

// One translated function: where its host code starts, its console address
// and its size in ROM bytes (0 for native replacements of console OS code).
struct CrashFunctionRecord {
    std::uintptr_t code;
    std::uint32_t vram;
    std::uint32_t size;
};
static_assert(sizeof(CrashFunctionRecord) == 16);

// Sorted by host address.
using CrashFunctionTable = std::vector<CrashFunctionRecord>;

CrashFunctionTable build_crash_function_table(const kestro::SectionInfo* sections, std::size_t count);

struct GameFunctionHit {
    std::uint32_t vram;
    std::uintptr_t offset;  // host bytes from the function's start
};

// The game function a host address falls in: the nearest function at or below
// it, when the address is within 64 host bytes per ROM byte plus 64 KiB of it.
bool find_crash_function(const CrashFunctionTable& table, std::uintptr_t address, GameFunctionHit* out);

// Everything the report says, gathered by the handler.
struct CrashDetails {
    const char* exception_name;
    std::uintptr_t exception_address;
    std::uintptr_t module_base;  // 0 when the module is unknown
    const char* module_name;     // null or empty when unknown
    const char* thread_name;     // null or empty when the thread has none
    bool data_address_known;
    bool data_write;
    std::uintptr_t data_address;
    const std::uint8_t* rdram_base;     // null before the game started
    const std::uintptr_t* stack_slots;  // from the stack pointer upwards
    std::size_t stack_slot_count;
};

// Formats the report into `buf` (cut short if it does not fit; always
// NUL-terminated) and returns its length. Allocates nothing.
std::size_t format_crash_report(char* buf, std::size_t capacity, const CrashDetails& details,
                                const CrashFunctionTable& table);

// Writes the report to `out` and flushes it.
void write_crash_report(std::FILE* out, const CrashDetails& details, const CrashFunctionTable& table);

// Builds the function table from the section table and installs the handler
// for fatal faults. Call once, at start-up, before the runtime runs.
void install_crash_handler(const kestro::SectionInfo* sections, std::size_t count);

// Native hook called by the game's idle thread entry first thing: remembers
// where guest memory lives, so faults inside it can be recognised.
void remember_rdram_base(std::uint8_t* rdram, kestro::GuestCpuContext* ctx);

}  // namespace velmoran
