/* The dependency of a native library, in the library's own folder. */
__attribute__((visibility("default"))) int tool_helper_value(void) { return 77; }
