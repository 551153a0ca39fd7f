#pragma once
// Handing this process's named objects (sections, events, mutexes) to a program it starts: their descriptors
// are the only ones besides the standard three that a started program inherits.
#include <mutex>
#include <vector>

// Holds the table of live named objects still for its lifetime, so that the descriptors it lists stay theirs
// (none is closed and reused meanwhile). Made on the spawning thread before fork and destroyed after it; the
// forked child only reads Descriptors(). Never hold two at once on one thread.
class CNamedObjectHandover {
public:
    CNamedObjectHandover();
    ~CNamedObjectHandover() = default;
    CNamedObjectHandover(const CNamedObjectHandover&) = delete;
    CNamedObjectHandover& operator=(const CNamedObjectHandover&) = delete;

    const std::vector<int>& Descriptors() const { return descriptors_; }

private:
    std::unique_lock<std::mutex> hold_;
    std::vector<int> descriptors_;
};
