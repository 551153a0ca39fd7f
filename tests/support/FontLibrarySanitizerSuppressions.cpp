// Linked into the test programs that draw text. Pango starts fontconfig on a thread of its own and
// fontconfig, Pango and GLib keep process-long caches they never free: the sanitizers' reports inside those
// (uninstrumented) libraries are not the program's.

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so.1\n";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so.1\nleak:libpango\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n";
}
