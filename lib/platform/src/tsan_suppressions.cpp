// Built only with ThreadSanitizer. The Vulkan validation layer and Mesa's
// software driver are not built for the sanitizer, which cannot see their own
// synchronisation.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libVkLayer_khronos_validation.so\n"
           "deadlock:libVkLayer_khronos_validation.so\n"
           "race:libvulkan_lvp.so\n"
           "deadlock:libvulkan_lvp.so\n";
}
