#pragma once
// Shared libraries loaded while the program runs, for entry points the program must not need at start-up.

// Loads the shared library `name` (a file name the system's library search finds, such as "libcurl.so.4"),
// binding all its symbols now and keeping them out of the global namespace. The library stays loaded for the
// rest of the process (handles and state live inside it), so the result is never released. Null when the
// library or one of its dependencies cannot be loaded. Any thread.
void* LoadSharedLibrary(const char* name);
// The address of the entry point `name` in `library` (from LoadSharedLibrary); null when it has none. Any thread.
void* FindLibraryEntry(void* library, const char* name);
