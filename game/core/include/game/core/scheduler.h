#pragma once
// The task scheduler: every piece of work that uses the RSP or must be ordered
// with it travels as a task record through a gate, a run thread and the
// SP-done and DP-done threads, all console threads talking through console
// message queues. The system start-up creates them with the audio manager's.
#include "game/entry.h"
#include "game/gfx/buffers.h"
#include "game/gfx/strips.h"
#include "game/os_bridges.h"
#include "game/record.h"

namespace game::core {

// A task record: the console's task, then the scheduler's fields.
#define GAME_CORE_SCHED_TASK_FIELDS(FIELD, ARRAY)     \
    FIELD(os_task, os::GuestTask, 0x00)               \
    FIELD(reply_queue, GuestAddr, 0x40)               \
    FIELD(reply_message, u32, 0x44)                   \
    FIELD(state, u32, 0x48)                           \
    FIELD(ucode_index, u32, 0x4C)                     \
    FIELD(cpu_function, GuestAddr, 0x50)              \
    FIELD(cpu_argument, u32, 0x54)                    \
    FIELD(sp_start, u64, 0x58) /* 0 = not measured */ \
    FIELD(sp_end, u64, 0x60)                          \
    FIELD(sp_duration, u64, 0x68)                     \
    FIELD(dp_start, u64, 0x70)                        \
    FIELD(dp_end, u64, 0x78)                          \
    FIELD(dp_duration, u64, 0x80)                     \
    FIELD(gfx_buffer, GuestAddr, 0xA0)
KESTRO_RECORD(SchedTask, 168, GAME_CORE_SCHED_TASK_FIELDS);

// Task types.
inline constexpr u32 kTaskGraphics = 1;
inline constexpr u32 kTaskAudio = 2;
inline constexpr u32 kTaskCpu = 4;
inline constexpr u32 kTaskFrameEnd = 5;

// Task states.
inline constexpr u32 kTaskRunning = 1;
inline constexpr u32 kTaskYielded = 2;
inline constexpr u32 kTaskSpFinished = 3;
inline constexpr u32 kTaskDone = 4;
inline constexpr u32 kTaskSubmitted = 5;
inline constexpr u32 kTaskTaken = 6;
inline constexpr u32 kTaskFree = 7;
inline constexpr u32 kTaskYieldRequested = 8;

// Per-frame times in ticks of the 64-bit clock (this frame's and the last),
// and the performance meter's fields.
#define GAME_CORE_FRAME_TIMING_FIELDS(FIELD, ARRAY)     \
    FIELD(audio_sp, u64, 0x28)                          \
    FIELD(audio_sp_last, u64, 0x30)                     \
    FIELD(gfx_sp, u64, 0x38)                            \
    FIELD(gfx_sp_last, u64, 0x40)                       \
    FIELD(gfx_dp, u64, 0x48)                            \
    FIELD(gfx_dp_last, u64, 0x50)                       \
    FIELD(meter_row, s32, 0x58) /* 0 hides the meter */ \
    ARRAY(meter_counters, u64, 0x60, 4)                 \
    FIELD(meter_table, GuestAddr, 0x80)
KESTRO_RECORD(FrameTiming, 0x88, GAME_CORE_FRAME_TIMING_FIELDS);
namespace var {
inline constexpr Global<FrameTiming> frame_timing{0x8010DA10u};
}  // namespace var

// The pool of task records, held as messages of the free-task queue.
inline constexpr GuestAddr kTaskPool = 0x8010A7E8u;
inline constexpr u32 kTaskPoolSize = 16;

namespace var {
// What the scheduler is running: on the SP, and on the raster side.
inline constexpr Global<GuestAddr> current_sp_task{0x8010B268u};
inline constexpr Global<GuestAddr> current_dp_task{0x8010B26Cu};

// The graphics task template (ROM data), whose boot microcode size is set at
// start-up; the microcode table is `gfx::kMicrocodeTable`.
inline constexpr Global<os::GuestTask> gfx_task_template{0x800A8490u};
}  // namespace var
inline constexpr u32 kBootUcodeSize = 0x80091640u - 0x80091570u;
// The RDP output buffer of graphics tasks.
inline constexpr GuestAddr kRdpOutput = 0x801834C0u;
inline constexpr GuestAddr kRdpOutputEnd = 0x801934C0u;
inline constexpr u32 kGfxTaskFlags = 4;

// The scheduler's queues: header, with the message slots right behind it
// (at + os::GuestMessageQueue::kSize).
using gfx::kFrameSyncQueue;                                    // 1: the frame-end task posts 0
inline constexpr GuestAddr kTaskRunQueue = 0x8010D870u;        // 2: tasks for the run thread
inline constexpr GuestAddr kRspTokenQueue = 0x8010D890u;       // 1: a message while the RSP is free
inline constexpr GuestAddr kAudioRunFlagQueue = 0x8010D8B0u;   // 1
inline constexpr GuestAddr kAudioDoneQueue = 0x8010D8D0u;      // 1
inline constexpr GuestAddr kTaskRequestQueue = 0x8010D8F0u;    // 10: every submitted task but audio
inline constexpr GuestAddr kYieldedQueue = 0x8010D930u;        // 1
inline constexpr GuestAddr kGateTokenQueue = 0x8010A620u;      // 1: a message while no gated task is in flight
inline constexpr GuestAddr kCpuTaskQueue = 0x8010A6F8u;        // 1
inline constexpr GuestAddr kFreeTaskQueue = 0x8010A640u;       // 16
inline constexpr GuestAddr kGfxSpFinishedQueue = 0x8010A6D8u;  // 1
inline constexpr GuestAddr kSpDoneQueue = 0x8010A698u;         // 1: event 4
inline constexpr GuestAddr kDpDoneQueue = 0x8010A6B8u;         // 1: event 9

// Threads: ids, priorities and entries.
inline constexpr s32 kSpDoneThreadId = 8;
inline constexpr s32 kDpDoneThreadId = 9;
inline constexpr s32 kAudioManagerThreadId = 10;
inline constexpr s32 kCpuTaskThreadId = 14;
inline constexpr s32 kTaskRunThreadId = 15;
inline constexpr s32 kTaskGateThreadId = 16;

#define GAME_CORE_SCHEDULER_FUNCTIONS(X)                                \
    X(80071C60, 0x34, task_free, void(GuestAddr))                       \
    X(80071C94, 0xAC, task_gate_thread, void(u32))                      \
    X(80071FF0, 0xF8, cpu_task_thread, void(u32))                       \
    X(800720E8, 0x68, run_cpu_task, void(GuestAddr))                    \
    X(80072150, 0xA8, run_frame_end_task, void(GuestAddr))              \
    X(800721F8, 0x80, run_audio_task, void(GuestAddr))                  \
    X(80072278, 0xA8, run_gfx_task, void(GuestAddr))                    \
    X(80072320, 0x214, task_run_thread, void(u32))                      \
    X(80072534, 0x134, sp_task_done, void(GuestAddr))                   \
    X(80072668, 0x58, sp_done_thread, void(u32))                        \
    X(800726C0, 0x12C, dp_task_done, void(GuestAddr))                   \
    X(800727EC, 0x6C, dp_done_thread, void(u32))                        \
    X(80072858, 0x34, gfx_task_submit, void(GuestAddr))                 \
    X(8007288C, 0x40, gfx_task_take, GuestAddr(GuestAddr))              \
    X(800728CC, 0x20, gfx_task_submit_with, void(GuestAddr, GuestAddr)) \
    X(800728EC, 0x30, cpu_task_submit, void(GuestAddr, GuestAddr, u32)) \
    X(8007291C, 0x24, task_submit_type5, void(GuestAddr))               \
    X(80072940, 0x9C, gfx_task_prepare, void(GuestAddr, u32))           \
    X(800729DC, 0x614, start_system_threads, void(GuestAddr))
GAME_CORE_SCHEDULER_FUNCTIONS(GAME_DECLARE_FUNCTION)

}  // namespace game::core
