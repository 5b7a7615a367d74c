#pragma once
// Non-graphics RSP tasks (the audio microcode) run natively: the port names
// the native function that implements a task's microcode, and the runtime
// loads the task into a simulated data memory (DMEM) and calls it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tidewright/os_records.h"

namespace tidewright {

struct OSTask;

inline constexpr std::size_t kRspDmemSize = 0x1000;
// Where the task record sits in DMEM (its last 64 bytes).
inline constexpr std::size_t kRspDmemTaskOffset = 0xFC0;
// How much of the microcode's data is loaded, from DMEM offset 0.
inline constexpr std::size_t kRspDmemDataSize = 0xF80;
// The microcode's data address keeps these bits as a physical RDRAM address.
inline constexpr std::uint32_t kRspDataAddressMask = 0x00FFFFF8;

// A microcode function's exit reason when it ended normally, at its break.
inline constexpr std::uint32_t kRspExitBroke = 1;

// A microcode as native code: (rdram, microcode address) -> exit reason. It
// works on rsp_dmem().
using RspUcodeFunc = std::uint32_t(std::uint8_t* rdram, std::uint32_t ucode_address);
// The port's lookup: the microcode function for a task, or nullptr.
using RspMicrocodeLookup = RspUcodeFunc* (*)(const OSTask* task);

// What the event threads use to run tasks.
struct RspCallbacks {
    void (*init)();
    bool (*run_task)(std::uint8_t* rdram, std::uint32_t task);
};

// The runtime's own entries: {rsp_init_tables, run_rsp_task}.
const RspCallbacks& default_rsp_callbacks();

// Stores the port's lookup; call before any task can arrive.
void set_rsp_microcode_lookup(RspMicrocodeLookup lookup);

// Fills the two tables that the vector reciprocal instructions read. Called
// once, before any task runs.
void rsp_init_tables();

// Runs the task whose record lies at the guest address `task` on the calling
// thread (only ever one at a time): loads a copy of the task into DMEM at kRspDmemTaskOffset and kRspDmemDataSize bytes of
// its microcode data from DMEM offset 0, then calls the microcode. False, after a line on stderr, when the record lies
// outside guest memory, when there is no microcode for the task, or when the microcode ends abnormally.
bool run_rsp_task(std::uint8_t* rdram, std::uint32_t task);

// The task record at a guest address, or nothing when the record does not lie
// whole and word-aligned in guest memory.
std::optional<GuestTask> task_record_at(std::uint8_t* rdram, std::uint32_t task);

// The simulated DMEM, kRspDmemSize bytes in guest memory's word layout (bytes
// at offset XOR 3).
std::uint8_t* rsp_dmem();

// 512 entries each; valid after rsp_init_tables.
const std::array<std::uint16_t, 512>& rsp_reciprocal_table();
const std::array<std::uint16_t, 512>& rsp_inverse_sqrt_table();

}  // namespace tidewright
