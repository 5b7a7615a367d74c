#pragma once
// The runtime's event threads (Gfx Thread with the fake renderer, SP Task
// Thread), started once for a test program as the runtime starts them, and
// stopped at its end. The VI Thread is left to the tests, which start it on a
// manual clock where they need it.
#include <gtest/gtest.h>

#include "kestro/guest_memory.h"
#include "kestro/runtime_state.h"
#include "tidewright/events.h"
#include "tidewright/external_messages.h"
#include "tidewright/rsp.h"
#include "tidewright/testing/fake_renderer.h"
#include "tidewright/threads.h"

namespace game::testing {

class RuntimeEventThreads : public ::testing::Environment {
public:
    // `lookup` finds the native microcode of the tasks the SP Task Thread runs.
    explicit RuntimeEventThreads(tidewright::RspMicrocodeLookup lookup = nullptr) : lookup_(lookup) {}

    void SetUp() override {
        fakegfx::install();
        tidewright::set_events_callbacks({nullptr, nullptr});
        tidewright::set_rsp_callbacks(tidewright::default_rsp_callbacks());
        if (lookup_ != nullptr) tidewright::set_rsp_microcode_lookup(lookup_);
        tidewright::set_vi_thread_control({nullptr, nullptr});
        tidewright::set_message_requeue_flags({1, 1, 1, 0, 0, 0, 1});
        tidewright::start_event_threads(kestro::reserve_guest_memory(), {&window_, 1});
    }
    // Out of line: it signals a semaphore, and the tests including this header
    // should not depend on the semaphore's.
    void TearDown() override;

private:
    tidewright::RspMicrocodeLookup lookup_;
    char window_ = 0;
};

}  // namespace game::testing
