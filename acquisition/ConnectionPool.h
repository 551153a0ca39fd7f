#pragma once
// The run's connections. A libcurl transfer handle keeps the connections it opened, so a handle given back after
// its request and taken for the next one to the same server sends that request on the open connection: no new
// TCP and TLS handshake (two round trips) and no new slow start. The manifest, the size probes and the segments
// of one run so share a few warm connections instead of opening one each.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CConnectionPool;

// One transfer handle taken from a pool, for one thread at a time; given back (with its connections) when this
// object ends or Release() is called. Move-only.
class CPooledTransfer {
public:
    CPooledTransfer() = default;
    ~CPooledTransfer() { Release(); }
    CPooledTransfer(CPooledTransfer&& other) noexcept;
    CPooledTransfer& operator=(CPooledTransfer&& other) noexcept;
    CPooledTransfer(const CPooledTransfer&) = delete;
    CPooledTransfer& operator=(const CPooledTransfer&) = delete;

    // The libcurl easy handle; null when none could be made.
    void* Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Gives the handle back to its pool now; afterwards Get() is null.
    void Release();

private:
    friend class CConnectionPool;
    CPooledTransfer(std::shared_ptr<CConnectionPool> pool, void* handle) : pool_(std::move(pool)), handle_(handle) {}

    std::shared_ptr<CConnectionPool> pool_;
    void* handle_ = nullptr;
};

class CConnectionPool : public std::enable_shared_from_this<CConnectionPool> {
public:
    // Idle handles kept: the eight transfers a run holds at most, plus the manifest's.
    static constexpr size_t kMaxIdle = 9;

    CConnectionPool() = default;
    // Frees the idle handles, which closes their connections. Every taken handle holds the pool, so none is out.
    ~CConnectionPool();
    CConnectionPool(const CConnectionPool&) = delete;
    CConnectionPool& operator=(const CConnectionPool&) = delete;

    // A handle with every option at libcurl's default but the HTTP version (1.1), and its open connections kept:
    // the one given back last, or a new one when none is idle (an empty transfer when libcurl cannot make one).
    // Thread-safe.
    CPooledTransfer Take();
    // Handles waiting to be taken again. Thread-safe.
    size_t IdleCount() const;

private:
    friend class CPooledTransfer;
    // Keeps the handle for the next Take(); beyond kMaxIdle the handle and its connections are freed.
    void GiveBack(void* handle);

    mutable std::mutex lock_;
    std::vector<void*> idle_;
};
