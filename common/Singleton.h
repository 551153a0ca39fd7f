#pragma once
// Holder for a process-wide object created on first use: the pointer is tested, the object's own recursive
// lock taken, and the pointer tested again, so the first callers on any thread share one object.
//
// Destruction never races a reader: Existing() hands out a lease that keeps the object alive, and Destroy()
// first unpublishes the object under the lock, then waits outside the lock until every lease has been given
// back, and deletes the object on its own thread. The object's destructor may therefore take time (join its
// threads) while other threads still create or look up other objects, and a thread it waits for may call
// Existing() (which answers null by then) without blocking.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace singleton_detail {

// Opened when the last lease of one object has been given back.
class CLeaseLatch {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(lock_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace singleton_detail

template <typename T>
class CSingletonHolder {
public:
    // The shared object, created on first use. Never null. The pointer stays valid until Destroy(); a caller
    // that may run while Destroy() does must use Existing() instead.
    static T* Instance()
    {
        T* object = pointer_.load(std::memory_order_acquire);
        if (object)
            return object;
        std::lock_guard<std::recursive_mutex> guard(Lock());
        object = pointer_.load(std::memory_order_relaxed);
        if (!object) {
            object = new T();
            auto latch = std::make_shared<singleton_detail::CLeaseLatch>();
            latch_ = latch;
            lease_ = std::shared_ptr<T>(object, [latch](T*) { latch->Open(); });
            pointer_.store(object, std::memory_order_release);
        }
        return object;
    }
    // A lease on the shared object when it exists, else null; never creates it. The object is not deleted
    // while the lease is held, so the holder must not wait for Destroy() while holding one. Thread-safe.
    static std::shared_ptr<T> Existing()
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        return lease_;
    }
    // The object without a lease, for a handler of a fatal signal only (it may not take locks and the process
    // does not go on afterwards). Null when there is none.
    static T* PeekForCrashHandler() { return pointer_.load(std::memory_order_acquire); }
    // Unpublishes the object (Existing() answers null from here on; a later Instance() makes a new one), waits
    // until every lease has been given back and deletes the object on the calling thread, outside the lock.
    static void Destroy()
    {
        std::unique_ptr<T> object;
        std::shared_ptr<T> lease;
        std::shared_ptr<singleton_detail::CLeaseLatch> latch;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            object.reset(pointer_.exchange(nullptr, std::memory_order_acq_rel));
            lease = std::move(lease_);
            latch = std::move(latch_);
        }
        if (!object)
            return;
        lease.reset();
        latch->Wait();
        object.reset();
    }
    static std::recursive_mutex& Lock()
    {
        static std::recursive_mutex lock;
        return lock;
    }

private:
    static inline std::atomic<T*> pointer_{nullptr};
    static inline std::shared_ptr<T> lease_;  // its deleter only opens the latch; Destroy() deletes
    static inline std::shared_ptr<singleton_detail::CLeaseLatch> latch_;
};
