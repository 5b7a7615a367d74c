// The audio manager thread. Each audio task is built one retrace before it is
// submitted; at most one is with the scheduler at a time, and the next one is
// built while it runs.
#include "game/core/audio_manager.h"

#include "game/audio/frame.h"
#include "game/core/events.h"
#include "game/core/scheduler.h"
#include "game/os_bridges.h"
#include "game/sound/lifecycle.h"

namespace game::core {

static void audio_run_flag_set(Guest& g) { g.call(os::fn::send_message, kAudioRunFlagQueue, 0u, os::kNoBlock); }
GAME_ENTRY(80071D40, audio_run_flag_set)

static void audio_run_flag_clear(Guest& g) { g.call(os::fn::recv_message, kAudioRunFlagQueue, 0u, os::kNoBlock); }
GAME_ENTRY(80071D6C, audio_run_flag_clear)

static void audio_manager_init(Guest& g, GuestAddr event_manager) {
    g.call(sound::fn::sound_system_init);
    g.call(os::fn::create_message_queue, kAudioRetraceQueue, kAudioRetraceMessages, 1);
    g.call(fn::event_add_client, event_manager, kAudioClientNode, kAudioRetraceQueue);
}
GAME_ENTRY(80071D98, audio_manager_init)

// Returns at once while the flag is set, and blocks while it is clear.
static void audio_run_flag_wait(Guest& g) {
    GuestFrame frame(g, 0x20);
    const GuestAddr slot = frame.at(0x1C);
    g.call(os::fn::recv_message, kAudioRunFlagQueue, slot, os::kBlock);
    g.call(os::fn::send_message, kAudioRunFlagQueue, g.read_u32(slot), os::kBlock);
}
GAME_ENTRY(80071DEC, audio_run_flag_wait)

static void audio_manager_thread(Guest& g, u32 /*argument*/) {
    const SchedTask fixed = g.view<SchedTask>(kAudioTaskRecord);
    const os::GuestMessageQueue retraces = g.view<os::GuestMessageQueue>(kAudioRetraceQueue);
    GuestAddr pending = 0;
    bool first = true;
    for (;;) {
        if (!first) g.call(os::fn::recv_message, kAudioDoneQueue, 0u, os::kBlock);
        first = false;
        // Each cycle starts on a fresh retrace.
        while (retraces.valid_count() != 0) g.call(os::fn::recv_message, kAudioRetraceQueue, 0u, os::kNoBlock);
        g.call(fn::wait_event_type, kAudioRetraceQueue, u32{kEventRetrace});
        if (pending != 0) {
            // The console task and the three words behind it.
            const audio::AudioTask built = g.view<audio::AudioTask>(pending);
            fixed.set_os_task(built.os_task());
            fixed.set_reply_queue(built.done_queue());
            fixed.set_reply_message(built.done_message());
            fixed.set_state(built.word48());
            const GuestAddr running = g.get(var::current_sp_task);
            if (running != 0 && g.view<SchedTask>(running).state() == kTaskRunning) {
                g.view<SchedTask>(running).set_state(kTaskYieldRequested);
                g.call(os::fn::noop_stub_f);
            }
            fixed.set_state(kTaskSubmitted);
            g.call(os::fn::jam_message, kTaskRunQueue, kAudioTaskRecord, os::kBlock);
        } else {
            // Nothing to submit: the next cycle must not wait for the scheduler.
            g.call(os::fn::send_message, kAudioDoneQueue, 0u, os::kBlock);
        }
        g.call(fn::audio_run_flag_wait);
        pending = 0;
        if (g.get(var::reset_state) == 0) pending = g.call(audio::fn::build_audio_frame);
    }
}
GAME_ENTRY(80071E2C, audio_manager_thread)

}  // namespace game::core
