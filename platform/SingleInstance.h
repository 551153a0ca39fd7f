#pragma once
// A named object that exists exactly while the process that created it runs. It is a file in the runtime
// folder held with an exclusive flock; the kernel drops the lock when the owner dies, so a crashed instance
// never locks the next start out.
#include <string>

struct _tagNamedObject {
    int handle = -1;        // open descriptor of the lock file, -1 when none
    void* view = nullptr;   // mapped view of `size` bytes, null when none
    size_t size = 0;
};

// True when another live process holds the object `name` (nothing is taken then). Otherwise claims it,
// maps `size` bytes of it into `out` and returns false; a failure to claim leaves `out` empty and returns false.
bool OpenOrCreateNamedObject(const std::wstring& name, size_t size, _tagNamedObject& out);
// Unmaps and closes what OpenOrCreateNamedObject claimed; the object then no longer exists for other processes.
void CloseNamedObject(_tagNamedObject& object);
