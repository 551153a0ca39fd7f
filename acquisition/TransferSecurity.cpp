#include "acquisition/TransferSecurity.h"

#include "acquisition/DownloadSettings.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>

namespace {

// Called by libcurl with the OpenSSL context after it loaded the system store; adds the extra anchors.
// An unreadable bundle adds nothing, so only the system store then counts.
CURLcode AddBundleToStore(CURL*, void* sslContext, void*)
{
    std::string bundle = CDownloadSettings::Instance()->GetCaBundle();
    if (bundle.empty())
        return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    BIO* in = BIO_new_file(bundle.c_str(), "r");
    if (!store || !in) {
        BIO_free(in);
        return CURLE_OK;
    }
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    if (!infos)
        return CURLE_OK;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509)
            X509_STORE_add_cert(store, info->x509);  // a duplicate of a system anchor is refused harmlessly
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    return CURLE_OK;
}

} // namespace

CURLcode ApplyTransferSecurity(CURL* handle)
{
    CURLcode rc = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &AddBundleToStore);
    return rc;
}
