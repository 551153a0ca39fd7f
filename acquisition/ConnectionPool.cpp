#include "acquisition/ConnectionPool.h"

#include <curl/curl.h>

#include <utility>

CPooledTransfer::CPooledTransfer(CPooledTransfer&& other) noexcept
    : pool_(std::move(other.pool_)), handle_(std::exchange(other.handle_, nullptr))
{
}

CPooledTransfer& CPooledTransfer::operator=(CPooledTransfer&& other) noexcept
{
    if (this != &other) {
        Release();
        pool_ = std::move(other.pool_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void CPooledTransfer::Release()
{
    if (handle_ && pool_)
        pool_->GiveBack(handle_);
    else if (handle_)
        curl_easy_cleanup(handle_);
    handle_ = nullptr;
    pool_.reset();
}

CConnectionPool::~CConnectionPool()
{
    for (void* handle : idle_)
        curl_easy_cleanup(handle);
}

CPooledTransfer CConnectionPool::Take()
{
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!idle_.empty()) {
            handle = idle_.back();
            idle_.pop_back();
        }
    }
    // A reset clears the options of the handle's last request and keeps its connections, TLS sessions and
    // resolved names.
    if (handle)
        curl_easy_reset(handle);
    else
        handle = curl_easy_init();
    if (!handle)
        return {};
    // HTTP/1.1 also where a server offers HTTP/2: each handle holds its own connection, so HTTP/2 would multiplex
    // nothing here and only add its framing (measured no faster behind latency, slower on loopback).
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    return CPooledTransfer(shared_from_this(), handle);
}

size_t CConnectionPool::IdleCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return idle_.size();
}

void CConnectionPool::GiveBack(void* handle)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (idle_.size() < kMaxIdle) {
            idle_.push_back(handle);
            return;
        }
    }
    curl_easy_cleanup(handle);
}
