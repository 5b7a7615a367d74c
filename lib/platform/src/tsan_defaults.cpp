// Built only with ThreadSanitizer. The Vulkan validation layer and Mesa's
// software driver are not built for the sanitizer, which cannot see their own
// synchronisation.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libVkLayer_khronos_validation.so\n"
           "deadlock:libVkLayer_khronos_validation.so\n"
           "race:libvulkan_lvp.so\n"
           "deadlock:libvulkan_lvp.so\n";
}

// A report ends the program at once with the sanitizer's exit code (66). The
// program and the tests that start children end with std::_Exit, which skips
// the sanitizer's own check at exit: without this a race would be printed and
// the test would still pass.
extern "C" const char* __tsan_default_options() { return "halt_on_error=1"; }
