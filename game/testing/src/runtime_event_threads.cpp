#include "game/testing/runtime_event_threads.h"

#include "platform/semaphore.h"

namespace game::testing {

void RuntimeEventThreads::TearDown() {
    kestro::request_quit();
    kestro::runtime_state().exit_semaphore->signal();
    tidewright::stop_event_threads();
    tidewright::join_thread_cleaner();
}

}  // namespace game::testing
