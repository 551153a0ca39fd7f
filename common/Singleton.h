#pragma once
// Holder for a process-wide object created on first use: the pointer is tested, the object's own recursive
// lock taken, and the pointer tested again, so the first callers on any thread share one object.
#include <atomic>
#include <mutex>

template <typename T>
class CSingletonHolder {
public:
    // The shared object, created on first use. Never null.
    static T* Instance()
    {
        T* object = pointer_.load(std::memory_order_acquire);
        if (object)
            return object;
        std::lock_guard<std::recursive_mutex> guard(Lock());
        object = pointer_.load(std::memory_order_relaxed);
        if (!object) {
            object = new T();
            pointer_.store(object, std::memory_order_release);
        }
        return object;
    }
    // The shared object when it exists, else null; never creates it.
    static T* Existing() { return pointer_.load(std::memory_order_acquire); }
    // Deletes the shared object under its lock and clears the pointer; a later Instance() makes a new one.
    static void Destroy()
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        T* object = pointer_.exchange(nullptr, std::memory_order_acq_rel);
        delete object;
    }
    static std::recursive_mutex& Lock()
    {
        static std::recursive_mutex lock;
        return lock;
    }

private:
    static inline std::atomic<T*> pointer_{nullptr};
};
