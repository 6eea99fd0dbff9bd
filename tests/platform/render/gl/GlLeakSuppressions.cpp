// What the leak checker of sanitizer builds leaves out: blocks the window system's libraries
// keep to the end of the process (not the backend's own).
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif
