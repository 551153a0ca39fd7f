// Linked into the test programs that draw text, and into the sanitized builds of restorix-tool. Pango starts
// fontconfig on a thread of its own and fontconfig, Pango and GLib keep process-long caches they never free:
// the sanitizers' reports inside those (uninstrumented) libraries are not the program's.

extern "C" const char* __tsan_default_suppressions()
{
    // Pango's font-loading thread and the caller both touch fontconfig's configuration; fontconfig locks it with
    // atomics ThreadSanitizer cannot see in an uninstrumented library.
    return "race:libfontconfig.so.1\n";
}

extern "C" const char* __lsan_default_suppressions()
{
    return
        // fontconfig's configuration and font cache, built once and kept for the process.
        "leak:libfontconfig.so.1\n"
        // Pango's font map and its per-thread context caches.
        "leak:libpango\n"
        // GLib's and GObject's type system and its main-context singletons.
        "leak:libglib-2.0.so\n"
        "leak:libgobject-2.0.so\n"
        // HarfBuzz's shaper lists, made once on first use.
        "leak:libharfbuzz.so\n";
}
