// Linked into every test program of an AddressSanitizer build. libdbus, which
// SDL loads for its joystick and video parts, keeps global allocations for the
// life of the process: SDL_Quit leaves dbus running on purpose (another part
// of the process may still use it), so the leak checker would report them at
// exit. Leaks of our own code are still reported.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
