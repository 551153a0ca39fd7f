#include "acquisition/TransferShare.h"

#include "acquisition/DownloadSettings.h"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <string>

namespace {

// One libcurl share handle with a lock per kind of shared data. Only TLS sessions are shared: libcurl does not
// support sharing its connection cache between threads that transfer at once, and host lookups are a handful
// per run that the loopback benchmark (an address, no lookup) gives nothing to measure against.
class CTransferShare {
public:
    explicit CTransferShare(std::string bundle) : bundle_(std::move(bundle)), share_(curl_share_init())
    {
        if (!share_)
            return;
        bool ready = curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CTransferShare::Lock) == CURLSHE_OK &&
                     curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CTransferShare::Unlock) == CURLSHE_OK &&
                     curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
                     curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
        if (!ready) {
            curl_share_cleanup(share_);
            share_ = nullptr;
        }
    }
    // Every handle that used the share has been freed by now: each held a lease on this object.
    ~CTransferShare()
    {
        if (share_)
            curl_share_cleanup(share_);
    }
    CTransferShare(const CTransferShare&) = delete;
    CTransferShare& operator=(const CTransferShare&) = delete;

    CURLSH* Get() const { return share_; }
    const std::string& Bundle() const { return bundle_; }

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<CTransferShare*>(self)->LockOf(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self) { static_cast<CTransferShare*>(self)->LockOf(data).unlock(); }
    std::mutex& LockOf(curl_lock_data data)
    {
        size_t index = static_cast<size_t>(data);
        return locks_[index < locks_.size() ? index : 0];
    }

    std::string bundle_;
    CURLSH* share_;
    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> locks_;
};

// The share that new handles get. Made on first use, after the network library's start-up, so that at exit
// it is freed before the TLS library's own clean-up runs.
struct _tagCurrentShare {
    std::mutex lock;
    std::shared_ptr<CTransferShare> share;
};

_tagCurrentShare& Current()
{
    static _tagCurrentShare current;
    return current;
}

std::shared_ptr<CTransferShare> CurrentShare(const std::string& bundle)
{
    _tagCurrentShare& current = Current();
    std::lock_guard<std::mutex> guard(current.lock);
    // A session verified against one set of anchors must not stand in for a check against another.
    if (!current.share || current.share->Bundle() != bundle) {
        auto fresh = std::make_shared<CTransferShare>(bundle);
        current.share = fresh->Get() ? fresh : nullptr;
    }
    return current.share;
}

} // namespace

TransferShareLease ShareTransferState(void* handle)
{
    std::shared_ptr<CTransferShare> share = CurrentShare(CDownloadSettings::Instance()->GetCaBundle());
    if (!share || curl_easy_setopt(handle, CURLOPT_SHARE, share->Get()) != CURLE_OK)
        return nullptr;
    return share;
}

void EndTransferShare()
{
    _tagCurrentShare& current = Current();
    std::shared_ptr<CTransferShare> ended;  // freed after the lock is given back
    std::lock_guard<std::mutex> guard(current.lock);
    ended.swap(current.share);
}
