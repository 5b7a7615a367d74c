// Built only with ThreadSanitizer. moodycamel's lock-free queues order some of
// their internal accesses with standalone fences and recycle a producer when a
// new thread's thread-local storage reuses a dead thread's address; the
// sanitizer models neither and reports races inside the queue's own code. Our
// data never relies on that ordering alone: every queue's enqueue is followed
// by a semaphore signal and every dequeue preceded by the matching wait, which
// the sanitizer does see.
//
// The Vulkan validation layer and Mesa's software driver are not built for the
// sanitizer either, which cannot see their own synchronisation.
extern "C" const char* __tsan_default_suppressions() {
    return "race:moodycamel::ConcurrentQueue\n"
           "race:libVkLayer_khronos_validation.so\n"
           "deadlock:libVkLayer_khronos_validation.so\n"
           "race:libvulkan_lvp.so\n"
           "deadlock:libvulkan_lvp.so\n";
}
