#pragma once
// The console's audio microcode as native code: runs one audio task's command
// list against the signal processor's data memory (tidewright::rsp_dmem()),
// which run_rsp_task has loaded with the task.
#include <cstdint>

namespace rsp {

// Exit reasons of aspMain.
inline constexpr std::uint32_t kExitListDone = 1;        // the command list was used up
inline constexpr std::uint32_t kExitUnhandledEntry = 3;  // a command's entry selects no handler

}  // namespace rsp

// (host pointer to guest memory, the task's microcode address, unused) -> exit reason.
std::uint32_t aspMain(std::uint8_t* rdram, std::uint32_t ucode_address);
