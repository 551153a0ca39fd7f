#pragma once
// Holder for a process-wide object created on first use: the pointer is tested, the object's own recursive
// lock taken, and the pointer tested again, so the first callers on any thread share one object. An object
// owned elsewhere (the run's, built by the entry point) can be published in its place for its lifetime.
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
        return Instance([] { return new T(); });
    }
    // The same, with `make` (returning a new object the holder then owns) in place of the default constructor.
    template <typename Maker>
    static T* Instance(const Maker& make)
    {
        T* object = pointer_.load(std::memory_order_acquire);
        if (object)
            return object;
        std::lock_guard<std::recursive_mutex> guard(Lock());
        object = pointer_.load(std::memory_order_relaxed);
        if (!object) {
            object = make();
            PublishLocked(object, true);
        }
        return object;
    }
    // Makes `object`, owned by the caller, the shared one: Instance() and Existing() answer it until
    // Withdraw(object). False (nothing changes) when a shared object exists already. Thread-safe.
    static bool Publish(T& object)
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (pointer_.load(std::memory_order_relaxed))
            return false;
        PublishLocked(&object, false);
        return true;
    }
    // Unpublishes `object` when it is the shared one and waits until every lease has been given back; the
    // object is not deleted (its owner does that). Does nothing for another object.
    static void Withdraw(T& object)
    {
        std::shared_ptr<T> lease;
        std::shared_ptr<singleton_detail::CLeaseLatch> latch;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            if (pointer_.load(std::memory_order_relaxed) != &object || owned_)
                return;
            pointer_.store(nullptr, std::memory_order_release);
            lease = std::move(lease_);
            latch = std::move(latch_);
        }
        lease.reset();
        latch->Wait();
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
        T* unowned = nullptr;
        std::shared_ptr<T> lease;
        std::shared_ptr<singleton_detail::CLeaseLatch> latch;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            object.reset(pointer_.exchange(nullptr, std::memory_order_acq_rel));
            lease = std::move(lease_);
            latch = std::move(latch_);
            // A published object belongs to its publisher: it is unpublished here but not deleted.
            if (!owned_)
                unowned = object.release();
        }
        if (!object && !unowned)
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
    // Under Lock(): `object` becomes the shared one; `owned`: the holder deletes it in Destroy().
    static void PublishLocked(T* object, bool owned)
    {
        auto latch = std::make_shared<singleton_detail::CLeaseLatch>();
        latch_ = latch;
        lease_ = std::shared_ptr<T>(object, [latch](T*) { latch->Open(); });
        owned_ = owned;
        pointer_.store(object, std::memory_order_release);
    }

    static inline std::atomic<T*> pointer_{nullptr};
    static inline bool owned_ = true;  // under Lock()
    static inline std::shared_ptr<T> lease_;  // its deleter only opens the latch; Destroy() deletes
    static inline std::shared_ptr<singleton_detail::CLeaseLatch> latch_;
};

// Publishes `object`, owned by the caller, as the shared T for the lifetime of this value, and withdraws it
// (waiting for its leases) when it ends. Declared right after the object, so the object is withdrawn before
// it goes. When another shared T exists already, nothing is published and nothing withdrawn.
template <typename T>
class CPublication {
public:
    explicit CPublication(T& object) : object_(object) { CSingletonHolder<T>::Publish(object); }
    ~CPublication() { CSingletonHolder<T>::Withdraw(object_); }
    CPublication(const CPublication&) = delete;
    CPublication& operator=(const CPublication&) = delete;

private:
    T& object_;
};
