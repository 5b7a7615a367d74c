// The task scheduler. Submitted tasks (graphics, CPU, frame end) queue at the
// gate, which lets one through at a time; the run thread starts whatever the
// run queue holds once the RSP is free (audio tasks are jammed at its head);
// the SP-done and DP-done threads finish tasks when the runtime reports the
// RSP and the RDP done. The RSP token, the gate token and the graphics
// SP-finished queue are the only mutual exclusion.
#include "game/core/scheduler.h"

#include <iterator>

#include "game/core/audio_manager.h"
#include "game/core/boot.h"
#include "game/core/display.h"
#include "game/core/graphics.h"
#include "game/gfx/debug.h"
#include "game/os_bridges.h"

namespace game::core {

namespace {

struct QueueSpec {
    GuestAddr queue;
    s32 capacity;
};

// In the order the start-up creates them; each queue's slots follow its header.
constexpr QueueSpec kQueues[] = {
    {kFrameSyncQueue, 1},     {kTaskRunQueue, 2}, {kRspTokenQueue, 1},  {kAudioRunFlagQueue, 1}, {kAudioDoneQueue, 1},
    {kTaskRequestQueue, 10},  {kYieldedQueue, 1}, {kGateTokenQueue, 1}, {kCpuTaskQueue, 1},      {kFreeTaskQueue, 16},
    {kGfxSpFinishedQueue, 1}, {kSpDoneQueue, 1},  {kDpDoneQueue, 1},
};

struct ThreadSpec {
    s32 id;
    s32 priority;
    GuestAddr entry;
    GuestAddr record;
    GuestAddr stack_start;
    GuestAddr stack_end;
    GuestAddr stack_record;
    s32 warning;
    GuestAddr stack_name;
};

// In the order the start-up registers their stacks and creates them.
constexpr ThreadSpec kThreads[] = {
    {kSpDoneThreadId, 22, decltype(fn::sp_done_thread)::vram, 0x8010CFE0, 0x8010BA70, 0x8010BD70, 0x8010CD90, 256,
     0x800B1DEC},
    {kDpDoneThreadId, 21, decltype(fn::dp_done_thread)::vram, 0x8010D190, 0x8010BD70, 0x8010C070, 0x8010CDB0, 256,
     0x800B1DF4},
    {kCpuTaskThreadId, 11, decltype(fn::cpu_task_thread)::vram, 0x8010D340, 0x8010C070, 0x8010C670, 0x8010CDD0, 1024,
     0x800B1DFC},
    {kAudioManagerThreadId, 13, decltype(fn::audio_manager_thread)::vram, 0x8010CE30, 0x8010B270, 0x8010BA70, 0x8010CD70,
     256, 0x800B1E04},
    {kTaskRunThreadId, 19, decltype(fn::task_run_thread)::vram, 0x8010D4F0, 0x8010C670, 0x8010CA70, 0x8010CDF0, 256,
     0x800B1E0C},
    {kTaskGateThreadId, 17, decltype(fn::task_gate_thread)::vram, 0x8010D6A0, 0x8010CA70, 0x8010CD70, 0x8010CE10, 256,
     0x800B1E14},
};

// The order the start-up starts them in, by index into kThreads.
constexpr u32 kStartOrder[] = {0, 1, 3, 2, 4, 5};

// Debug names: the thread ids, then the queues, with their ROM strings.
constexpr u32 kNamedThreadIds[] = {1, 3, 4, 6, 7, 8, 9, 10, 12, 14, 15, 16};
constexpr GuestAddr kThreadNames = 0x800B1CB4u;  // one string every 8 bytes
struct QueueName {
    GuestAddr queue;
    GuestAddr name;
};
constexpr QueueName kQueueNames[] = {
    {kDpDoneQueue, 0x800B1D18},    {kSpDoneQueue, 0x800B1D28},        {kAudioRunFlagQueue, 0x800B1D38},
    {kAudioDoneQueue, 0x800B1D4C}, {kRspTokenQueue, 0x800B1D60},      {kTaskRequestQueue, 0x800B1D74},
    {kCpuTaskQueue, 0x800B1D84},   {kYieldedQueue, 0x800B1D94},       {kGateTokenQueue, 0x800B1DA4},
    {kFreeTaskQueue, 0x800B1DB4},  {kGfxSpFinishedQueue, 0x800B1DC4}, {kFrameSyncQueue, 0x800B1DD8},
};

SchedTask task_at(const Guest& g, GuestAddr task) { return g.view<SchedTask>(task); }

void send(Guest& g, GuestAddr queue, u32 message) { g.call(os::fn::send_message, queue, message, os::kBlock); }

// A blocking receive into a word of the caller's guest frame.
u32 receive(Guest& g, GuestAddr queue) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    g.call(os::fn::recv_message, queue, slot, os::kBlock);
    return g.read_u32(slot);
}

// Sends a task's reply, when it names a queue; a full queue loses it.
void send_reply(Guest& g, const SchedTask& task) {
    if (task.reply_queue() != 0) g.call(os::fn::send_message, task.reply_queue(), task.reply_message(), os::kNoBlock);
}

u64 clock_now(Guest& g) { return g.call(os::fn::get_time); }

void post_rsp_token(Guest& g) { send(g, kRspTokenQueue, 0); }

}  // namespace

static void task_free(Guest& g, GuestAddr task) {
    task_at(g, task).set_state(kTaskFree);
    send(g, kFreeTaskQueue, task);
}
GAME_ENTRY(80071C60, task_free)

// One gated task (graphics, CPU or frame end) between the gate and its end.
static void task_gate_thread(Guest& g, u32 /*argument*/) {
    for (;;) {
        const GuestAddr task = receive(g, kTaskRequestQueue);
        receive(g, kGateTokenQueue);
        send(g, kTaskRunQueue, task);
    }
}
GAME_ENTRY(80071C94, task_gate_thread)

static void cpu_task_thread(Guest& g, u32 /*argument*/) {
    for (;;) {
        const SchedTask task = task_at(g, receive(g, kCpuTaskQueue));
        const gfx::GfxBuffer buffer = g.view<gfx::GfxBuffer>(task.gfx_buffer());
        const u32 size = u32{buffer.width()} * buffer.height() * buffer.texel_size();
        g.call(os::fn::noop_cache_range_a, buffer.color_image(), size);
        g.call_address<void(u32, GuestAddr)>(task.cpu_function(), task.cpu_argument(), buffer.addr());
        g.call(os::fn::noop_cache_range_c, buffer.color_image(), size);
        send(g, kDpDoneQueue, task.addr());
    }
}
GAME_ENTRY(80071FF0, cpu_task_thread)

// A CPU task uses no RSP, so the token goes straight back.
static void run_cpu_task(Guest& g, GuestAddr task_addr) {
    const SchedTask task = task_at(g, task_addr);
    task.set_state(kTaskRunning);
    task.set_dp_start(clock_now(g));
    g.set(var::current_dp_task, task_addr);
    send(g, kCpuTaskQueue, task_addr);
    post_rsp_token(g);
}
GAME_ENTRY(800720E8, run_cpu_task)

// Shows the finished frame and frees its graphics buffer.
static void run_frame_end_task(Guest& g, GuestAddr task_addr) {
    const SchedTask task = task_at(g, task_addr);
    task.set_state(kTaskRunning);
    g.set(var::current_dp_task, task_addr);
    task.set_sp_start(clock_now(g));
    g.set(gfx::var::frame_state, 0u);
    send(g, kFrameSyncQueue, 0);
    const gfx::GfxBuffer buffer = g.view<gfx::GfxBuffer>(task.gfx_buffer());
    send(g, kFramesToShowQueue, buffer.frame_record());
    buffer.set_busy(0);
    send(g, kDpDoneQueue, task_addr);
    post_rsp_token(g);
}
GAME_ENTRY(80072150, run_frame_end_task)

static void run_audio_task(Guest& g, GuestAddr task_addr) {
    const SchedTask task = task_at(g, task_addr);
    const u64 now = clock_now(g);
    g.call(os::fn::noop_stub_e, task_addr);
    g.call(os::fn::set_event_message, os::kEventSp, kSpDoneQueue, task_addr);
    task.set_sp_start(now);
    g.call(os::fn::noop_stub_d);
    task.set_state(kTaskRunning);
    g.set(var::current_sp_task, task_addr);
    g.call(os::fn::sp_task_start, task_addr);
}
GAME_ENTRY(800721F8, run_audio_task)

static void run_gfx_task(Guest& g, GuestAddr task_addr) {
    const SchedTask task = task_at(g, task_addr);
    g.call(os::fn::noop_stub_e, task_addr);
    g.call(os::fn::set_event_message, os::kEventSp, kSpDoneQueue, task_addr);
    g.call(os::fn::set_event_message, os::kEventDp, kDpDoneQueue, task_addr);
    g.call(os::fn::noop_stub_d);
    const u64 now = clock_now(g);
    task.set_sp_start(now);
    // A yielded task being resumed keeps its raster start.
    if (task.state() != kTaskYielded) {
        task.set_dp_start(now);
        g.set(var::current_dp_task, task_addr);
    }
    task.set_state(kTaskRunning);
    g.set(var::current_sp_task, task_addr);
    g.call(os::fn::sp_task_start, task_addr);
}
GAME_ENTRY(80072278, run_gfx_task)

static void task_run_thread(Guest& g, u32 /*argument*/) {
    post_rsp_token(g);
    for (;;) {
        receive(g, kRspTokenQueue);
        const GuestAddr task = receive(g, kTaskRunQueue);
        {
            // A yielded task resumes right after the one just taken.
            GuestFrame frame(g, 0x20);
            const GuestAddr slot = frame.at(0x1C);
            if (g.call(os::fn::recv_message, kYieldedQueue, slot, os::kNoBlock) == 0)
                g.call(os::fn::jam_message, kTaskRunQueue, g.read_u32(slot), os::kBlock);
        }
        switch (task_at(g, task).os_task().type()) {
        case kTaskGraphics: g.call(fn::run_gfx_task, task); break;
        case kTaskAudio: g.call(fn::run_audio_task, task); break;
        case kTaskCpu: g.call(fn::run_cpu_task, task); break;
        case kTaskFrameEnd: g.call(fn::run_frame_end_task, task); break;
        default: break;
        }
    }
}
GAME_ENTRY(80072320, task_run_thread)

static void sp_task_done(Guest& g, GuestAddr task_addr) {
    const SchedTask task = task_at(g, task_addr);
    const FrameTiming timing = g.get(var::frame_timing);
    g.set(var::current_sp_task, 0u);
    if (task.sp_start() != 0) {
        task.set_sp_end(clock_now(g));
        task.set_sp_duration(task.sp_end() - task.sp_start());
    }
    const u32 type = task.os_task().type();
    if (type == kTaskAudio) {
        timing.set_audio_sp(timing.audio_sp() + task.sp_duration());
        task.set_state(kTaskSpFinished);
        send_reply(g, task);
        send(g, kAudioDoneQueue, task_addr);
    } else if (type == kTaskGraphics) {
        timing.set_gfx_sp(timing.gfx_sp() + task.sp_duration());
        if (g.call(os::fn::zero_result_stub_b) != 0) {
            task.set_state(kTaskYielded);
            g.call(os::fn::jam_message, kYieldedQueue, task_addr, os::kBlock);
        } else {
            task.set_state(kTaskSpFinished);
            send(g, kGfxSpFinishedQueue, task_addr);
        }
    }
    post_rsp_token(g);
}
GAME_ENTRY(80072534, sp_task_done)

static void sp_done_thread(Guest& g, u32 /*argument*/) {
    for (;;) g.call(fn::sp_task_done, receive(g, kSpDoneQueue));
}
GAME_ENTRY(80072668, sp_done_thread)

// A graphics task is done only when both its SP and its DP parts are.
static void dp_task_done(Guest& g, GuestAddr task_addr) {
    const SchedTask task = task_at(g, task_addr);
    if (task.dp_start() != 0) {
        task.set_dp_end(clock_now(g));
        task.set_dp_duration(task.dp_end() - task.dp_start());
    }
    g.set(var::current_dp_task, 0u);
    if (task.os_task().type() == kTaskGraphics) {
        const FrameTiming timing = g.get(var::frame_timing);
        timing.set_gfx_dp(timing.gfx_dp() + task.dp_duration());
        g.call(os::fn::recv_message, kGfxSpFinishedQueue, 0u, os::kBlock);
    }
    task.set_state(kTaskDone);
    send_reply(g, task);
    send(g, kGateTokenQueue, task_addr);
    g.call(fn::task_free, task_addr);
}
GAME_ENTRY(800726C0, dp_task_done)

static void dp_done_thread(Guest& g, u32 /*argument*/) {
    send(g, kGateTokenQueue, 0);  // the first gated task may pass
    for (;;) g.call(fn::dp_task_done, receive(g, kDpDoneQueue));
}
GAME_ENTRY(800727EC, dp_done_thread)

static void gfx_task_submit(Guest& g, GuestAddr task) {
    task_at(g, task).set_state(kTaskSubmitted);
    send(g, kTaskRequestQueue, task);
}
GAME_ENTRY(80072858, gfx_task_submit)

// The game never takes more records than the pool holds; should it, the take
// waits for the DP-done thread to give one back instead of using a record
// that it never got.
static GuestAddr gfx_task_take(Guest& g, GuestAddr buffer) {
    const SchedTask task = task_at(g, receive(g, kFreeTaskQueue));
    task.set_state(kTaskTaken);
    task.set_gfx_buffer(buffer);
    return task.addr();
}
GAME_ENTRY(8007288C, gfx_task_take)

static void gfx_task_submit_with(Guest& g, GuestAddr task, GuestAddr data) {
    task_at(g, task).os_task().set_data(data);
    g.call(fn::gfx_task_submit, task);
}
GAME_ENTRY(800728CC, gfx_task_submit_with)

static void cpu_task_submit(Guest& g, GuestAddr task_addr, GuestAddr function, u32 argument) {
    const SchedTask task = task_at(g, task_addr);
    task.os_task().set_type(kTaskCpu);
    task.set_reply_queue(0);
    task.set_cpu_function(function);
    task.set_cpu_argument(argument);
    g.call(fn::gfx_task_submit, task_addr);
}
GAME_ENTRY(800728EC, cpu_task_submit)

static void task_submit_type5(Guest& g, GuestAddr task) {
    task_at(g, task).os_task().set_type(kTaskFrameEnd);
    g.call(fn::gfx_task_submit, task);
}
GAME_ENTRY(8007291C, task_submit_type5)

// The template first, then the microcode, the output buffer and the flags over it.
static void gfx_task_prepare(Guest& g, GuestAddr task_addr, u32 ucode_index) {
    const SchedTask task = task_at(g, task_addr);
    task.set_ucode_index(ucode_index);
    task.set_reply_queue(0);
    task.set_state(kTaskTaken);
    task.set_os_task(g.get(var::gfx_task_template));
    const os::GuestTask t = task.os_task();
    const gfx::MicrocodeEntry ucode = g.view<gfx::MicrocodeEntry>(gfx::kMicrocodeTable, ucode_index);
    t.set_ucode(ucode.text());
    t.set_ucode_data(ucode.data());
    t.set_output_buffer(kRdpOutput);
    t.set_output_buffer_end(kRdpOutputEnd);
    t.set_flags(kGfxTaskFlags);
}
GAME_ENTRY(80072940, gfx_task_prepare)

static void start_system_threads(Guest& g, GuestAddr event_manager) {
    g.set(var::current_sp_task, 0u);
    g.set(var::current_dp_task, 0u);
    g.get(var::gfx_task_template).set_boot_ucode_size(kBootUcodeSize);
    g.call(fn::audio_manager_init, event_manager);

    for (u32 i = 0; i < std::size(kNamedThreadIds); ++i)
        g.call(gfx::fn::debug_register_queue, kNamedThreadIds[i], kThreadNames + 8 * i);
    for (const QueueName& q : kQueueNames) g.call(gfx::fn::debug_register_queue, q.queue, q.name);

    for (const QueueSpec& q : kQueues) {
        g.call(os::fn::create_message_queue, q.queue, q.queue + os::GuestMessageQueue::kSize, q.capacity);
        if (q.queue == kSpDoneQueue) g.call(os::fn::set_event_message, os::kEventSp, kSpDoneQueue, 0u);
        if (q.queue == kDpDoneQueue) g.call(os::fn::set_event_message, os::kEventDp, kDpDoneQueue, 0u);
    }
    for (const ThreadSpec& t : kThreads) {
        g.call(fn::stack_register, t.stack_record, t.stack_start, t.stack_end, 0u, t.warning, t.stack_name);
        g.call(os::fn::create_thread, t.record, t.id, t.entry, 0u, t.stack_end, t.priority);
    }
    for (u32 k = 0; k < kTaskPoolSize; ++k) g.call(fn::task_free, kTaskPool + SchedTask::kSize * k);
    for (u32 i : kStartOrder) g.call(os::fn::start_thread, kThreads[i].record);
}
GAME_ENTRY(800729DC, start_system_threads)

}  // namespace game::core
