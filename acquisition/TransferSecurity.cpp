#include "acquisition/TransferSecurity.h"

#include "platform/RegularFile.h"

#include <curl/curl.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// The system's own bundle of every public root is about 200 KiB.
constexpr size_t kMaxBundleBytes = 8 << 20;

// The trust store shared by every transfer: the system's anchors plus the configured bundle, read once per
// bundle setting instead of once per connection.
class CSharedTrustStore {
public:
    ~CSharedTrustStore()
    {
        if (store_)
            X509_STORE_free(store_);
    }
    // A new reference to the store for `bundle` (the caller frees it); null when no store can be made.
    X509_STORE* Acquire(const std::string& bundle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!store_ || bundle != bundle_) {
            X509_STORE* fresh = X509_STORE_new();
            if (!fresh)
                return nullptr;
            AddSystemAnchors(fresh);
            if (!bundle.empty())
                AddBundle(fresh, bundle);
            if (store_)
                X509_STORE_free(store_);
            store_ = fresh;
            bundle_ = bundle;
        }
        X509_STORE_up_ref(store_);
        return store_;
    }

private:
    // The system's anchors through the hashed certificate folder, looked up when a chain needs one: parsing
    // the whole system bundle up front costs every run tens of milliseconds before its first request. A
    // bundle file named by SSL_CERT_FILE is still read whole, as OpenSSL's defaults would.
    static void AddSystemAnchors(X509_STORE* store)
    {
        const char* folder = std::getenv(X509_get_default_cert_dir_env());
        X509_STORE_load_path(store, folder && *folder ? folder : X509_get_default_cert_dir());
        if (const char* file = std::getenv(X509_get_default_cert_file_env()); file && *file)
            X509_STORE_load_file(store, file);
        ERR_clear_error();
    }

    // An unreadable bundle adds nothing, so only the system's anchors then count. It is read only as a
    // regular file of a bundle's size, so a FIFO or a device named by the settings stalls no transfer.
    static void AddBundle(X509_STORE* store, const std::string& bundle)
    {
        std::string pem;
        std::string error;
        if (ReadRegularFile(bundle, kMaxBundleBytes, pem, error) != READ_OK)
            return;
        BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        if (!in)
            return;
        STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr);
        BIO_free(in);
        if (!infos)
            return;
        for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
            X509_INFO* info = sk_X509_INFO_value(infos, i);
            if (info->x509)
                X509_STORE_add_cert(store, info->x509);  // a duplicate of a system anchor is refused harmlessly
        }
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
    }

    std::mutex lock_;
    X509_STORE* store_ = nullptr;
    std::string bundle_;
};

CSharedTrustStore& TrustStore()
{
    static CSharedTrustStore store;
    return store;
}

std::mutex& TrustedBundleLock()
{
    static std::mutex lock;
    return lock;
}

std::string& TrustedBundle()
{
    static std::string bundle;
    return bundle;
}

// OpenSSL fills caches inside the store's certificates (key identifiers, purposes, anchors the hashed folder
// supplies) the first time a chain needs them, and readers of those caches take no lock. Chains are therefore
// verified one at a time; a verification costs well under a millisecond, and a run makes a handful.
int VerifyOneChainAtATime(X509_STORE_CTX* chain, void*)
{
    static std::mutex verifying;
    std::lock_guard<std::mutex> guard(verifying);
    return X509_verify_cert(chain);
}

// Called by libcurl with the connection's OpenSSL context: verification uses the shared store.
CURLcode UseSharedStore(CURL*, void* sslContext, void*)
{
    X509_STORE* store = TrustStore().Acquire(GetTrustedCaBundle());
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX* context = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set1_cert_store(context, store);
    X509_STORE_free(store);
    SSL_CTX_set_cert_verify_callback(context, &VerifyOneChainAtATime, nullptr);
    return CURLE_OK;
}

} // namespace

void SetTrustedCaBundle(const std::string& path)
{
    std::lock_guard<std::mutex> guard(TrustedBundleLock());
    TrustedBundle() = path;
}

std::string GetTrustedCaBundle()
{
    std::lock_guard<std::mutex> guard(TrustedBundleLock());
    return TrustedBundle();
}

int ApplyTransferSecurity(void* handle)
{
    // A redirect to plain HTTP would carry the bytes unprotected and unchecked.
    CURLcode rc = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl need not read the system bundle for every connection: the hook supplies the shared store.
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseSharedStore);
    return rc;
}
