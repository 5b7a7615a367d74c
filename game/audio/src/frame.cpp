// The audio frame build and its hand-over of finished buffers to the audio
// interface.
#include "game/audio/frame.h"

#include "game/arith.h"
#include "game/audio/async_loads.h"
#include "game/audio/commands.h"
#include "game/audio/driver.h"
#include "game/audio/loading.h"
#include "game/audio/reset.h"
#include "game/audio/sample_dma.h"
#include "game/audio/synthesis.h"
#include "game/os_bridges.h"
#include "tidewright/audio.h"

namespace game::audio {

namespace {

constexpr u32 kBuildVram = 0x80009930u;
// The stop counter's limits: buffers reach the audio interface below the
// first, tasks are built up to the second.
constexpr u32 kStopBuffers = 16;
constexpr u32 kStopTasks = 17;

// The frame's locals that callees receive by address.
constexpr u32 kFrameSize = 0x48;
constexpr u32 kCountLocal = 0x3C;
constexpr u32 kMessageLocal = 0x40;

void call_frame_callback(Guest& g) {
    const GuestAddr callback = g.get(var::frame_callback);
    if (callback != 0) g.call_address<void()>(callback);
}

// Takes the completions of last frame's sample DMAs off their queue.
void collect_sample_dmas(Guest& g) {
    const GuestAddr queue = kSampleDmaQueue.queue;
    const u32 expected = g.get(var::sample_dma_count);
    u32 pending = expected;
    for (u32 i = 0; i < expected; ++i)
        if (g.call(game::os::fn::recv_message, queue, 0u, 0) == 0) --pending;
    for (u32 i = 0; i < pending; ++i) g.call(game::os::fn::recv_message, queue, 0u, 1);
    const s32 stale = g.view<game::os::GuestMessageQueue>(queue).valid_count();
    for (s32 i = 0; i < stale; ++i) g.call(game::os::fn::recv_message, queue, 0u, 0);
    g.set(var::sample_dma_count, 0);
}

void fill_task(const AudioTask task, GuestAddr commands, u32 count) {
    task.set_done_queue(0);
    task.set_done_message(0);
    const os::GuestTask t = task.os_task();
    t.set_type(kTaskTypeAudio);
    t.set_flags(0);
    t.set_boot_ucode(kAudioUcode);
    t.set_boot_ucode_size(kAudioUcodeSize);
    t.set_ucode(kAudioUcode);
    t.set_ucode_size(kAudioUcodeSize);
    t.set_ucode_data(kAudioUcodeData);
    t.set_ucode_data_size(kAudioUcodeDataSize);
    t.set_dram_stack(0);
    t.set_dram_stack_size(0);
    t.set_output_buffer(0);
    t.set_output_buffer_end(0);
    t.set_data(commands);
    t.set_data_size(count * 8);
    t.set_yield_data(0);
    t.set_yield_data_size(0);
}

}  // namespace

static GuestAddr build_audio_frame(Guest& g) {
    GuestFrame frame(g, kFrameSize);
    const u32 counter = g.get(var::frame_counter) + 1;
    g.set(var::frame_counter, counter);
    const s32 frames = g.get(var::frames_per_task);
    const s32 phase = rem_s32_checked(static_cast<s32>(counter), frames, kBuildVram);
    // Between the first and the last tick of a task's frames only the callback runs.
    if (phase != 0) {
        call_frame_callback(g);
        return phase + 1 == frames ? g.get(var::pending_task) : 0;
    }

    g.call(game::os::fn::send_message, g.get(var::frame_queue_ptr), counter, 0);
    g.set(var::task_index, g.get(var::task_index) ^ 1);
    const u32 index = (static_cast<u32>(g.get(var::buffer_index)) + 1) % kOutputBufferCount;
    g.set(var::buffer_index, static_cast<s32>(index));
    const u32 playing = (index + 1) % kOutputBufferCount;  // the buffer filled two frames ago
    const s32 queued = static_cast<s32>(g.call(game::os::fn::ai_get_length) >> 2);

    const OutputBuffers buffers = g.get(var::output_buffers);
    const OutputLengths lengths = g.get(var::output_lengths);
    if (g.get(var::stop_counter) < kStopBuffers && lengths.length(playing) != 0)
        g.call(fn::audio_ai_set_next_buffer, buffers.buffer(playing), static_cast<u32>(lengths.length(playing) * 4));
    call_frame_callback(g);

    collect_sample_dmas(g);
    g.call(fn::audio_sample_dma_age);
    g.call(fn::audio_load_step, static_cast<u32>(g.get(var::reset_state)));

    if (g.get(var::reset_state) != 0 && g.call(fn::audio_reset_step) == 0) {
        // A reset frame makes no sound; the one that ends the reset answers it.
        if (g.get(var::reset_state) == 0)
            g.call(game::os::fn::send_message, g.get(var::reply_queue_ptr), static_cast<u32>(g.get(var::reset_preset)), 0);
        g.set(var::pending_task, 0);
        return 0;
    }

    const u32 stop = g.get(var::stop_counter);
    if (stop >= kStopTasks) return 0;
    if (stop != 0) g.set(var::stop_counter, stop + 1);

    const u32 task_index = g.get(var::task_index);
    const AudioTask task = g.view<AudioTask>(kAudioTasks, task_index);
    g.set(var::current_task, task.addr());
    g.set(var::command_pointer, g.get(var::command_buffers).buffer(task_index));
    const GuestAddr output = buffers.buffer(index);

    // Aim for the target length beyond what the interface still holds, in
    // whole 16-sample steps, within the configuration's limits.
    s16 length = static_cast<s16>(((g.get(var::target_samples) - queued + 128) & 0xFFF0) + 16);
    lengths.set_length(index, length);
    if (length < g.get(var::min_samples)) lengths.set_length(index, g.get(var::min_samples));
    length = lengths.length(index);
    if (length > g.get(var::max_samples)) lengths.set_length(index, g.get(var::max_samples));

    if (g.get(var::reset_state) == 0) {
        const GuestAddr message = frame.at(kMessageLocal);
        const GuestAddr command_queue = g.get(var::command_queue_ptr);
        bool any = false;
        while (g.call(game::os::fn::recv_message, command_queue, message, 0) == 0) {
            g.call(fn::audio_process_command_batch, g.read_u32(message));
            any = true;
        }
        // A batch stopped inside is sent again when nothing newer came.
        if (!any && g.get(var::ring_batch_interrupted) != 0) g.call(fn::audio_cmd_flush);
    }

    const GuestAddr count = frame.at(kCountLocal);
    g.set(var::command_pointer, g.call(fn::audio_synthesize_frame, g.get(var::command_pointer), count, output,
                                       static_cast<s32>(lengths.length(index))));

    // The random value mixes the clock and a sample of this frame; noise
    // voices read the game's own code from a point it picks.
    u32 random = (g.get(var::frame_counter) + g.get(var::random_value)) * g.call(game::os::fn::get_count);
    random += static_cast<u32>(static_cast<s32>(g.read_s16(output + 2 * (g.get(var::frame_counter) & 0xFF))));
    g.set(var::random_value, random);
    g.set(var::noise_pointer, kBuildVram + (random & 0xFFF0));

    const u32 commands = g.read_u32(count);
    fill_task(task, g.get(var::command_buffers).buffer(task_index), commands);
    if (commands > g.get(var::max_command_count)) g.set(var::max_command_count, commands);

    if (frames == 1) return task.addr();
    g.set(var::pending_task, task.addr());
    return 0;
}
GAME_ENTRY(80009930, build_audio_frame)

// The audio interface's set-next-buffer has no vram of its own in the game:
// it is the runtime's native routine, called with the registers as they are.
static void audio_ai_set_next_buffer(Guest& g, GuestAddr buffer, u32 bytes) {
    kestro::set_reg_u32(*g.ctx, kestro::kA0, buffer);
    kestro::set_reg_u32(*g.ctx, kestro::kA1, bytes);
    tidewright::os_ai_set_next_buffer_bridge(g.rdram, g.ctx);
}
GAME_ENTRY(8000AD10, audio_ai_set_next_buffer)

}  // namespace game::audio
