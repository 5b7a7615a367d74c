// Linked into every test program of a ThreadSanitizer build. Death tests and
// the tests that check what another user may open fork a process that then
// starts threads of its own (the mod context's save thread, for one); the
// sanitizer refuses that by default, although the child runs single-minded
// and ends without returning to the parent's threads.
extern "C" const char* __tsan_default_options();

extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
