/*
 * Checks and writes signatures that are appended to a file: the content, a DER-encoded CMS
 * signature, a trailer with its length and a closing marker. VerifySignedBytes takes these apart
 * from the end backwards, matches the signature to the content, and only then judges the signers'
 * certificates against a trust store built for that call. SignFile writes the same layout in place
 * of an intact earlier signature, and CheckSigningPair tests a key and certificate without
 * signing. The calls share no state of their own, but OpenSSL's error queue outlives a call, hence
 * the clearing of it along the way.
 */
#include "platform/CodeSignature.h"

#include "common/TextHelpers.h"
#include "platform/RegularFile.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These 28 bytes, line feed included, must be the very last of the file; the same text anywhere
// else counts as content.
const std::string kMarker = "~Module signature appended~\n";
// Byte 2 holds the signature type and bytes 8 to 11 the signature's length, high byte first. The
// rest is written as zero and not looked at when reading.
constexpr size_t kTrailerSize = 12;
constexpr uint8_t kIdPkcs7 = 2;

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

// Releases the certificates along with the stack, so it fits only a stack that owns a reference to
// each of them.
void FreeX509Stack(STACK_OF(X509)* stack) { sk_X509_pop_free(stack, X509_free); }
using X509StackPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeX509Stack>>;

// Installers are read whole; the OpenSSL calls below take lengths as int.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& error)
{
    return ReadRegularFile(path, static_cast<size_t>(INT_MAX), bytes, error) == READ_OK;
}

// A file of trust anchors holds a few PEM certificates.
constexpr size_t kMaxAnchorFileBytes = 1 << 20;

// Adds the certificates and revocation lists of the PEM file `path` to `store`; a file that is missing, no
// regular file or too large adds nothing.
void AddAnchorFile(X509_STORE* store, const std::string& path)
{
    std::string pem;
    std::string error;
    if (path.empty() || ReadRegularFile(path, kMaxAnchorFileBytes, pem, error) != READ_OK)
        return;
    BioPtr in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    STACK_OF(X509_INFO)* infos = in ? PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!infos)
        return;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        // An entry may hold a certificate, a revocation list or neither (a lone key), hence two
        // separate tests. The store takes its own references, so the list can be freed whole
        // afterwards.
        if (info->x509)
            X509_STORE_add_cert(store, info->x509);
        if (info->crl)
            X509_STORE_add_crl(store, info->crl);
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
}

std::string OpenSslError()
{
    // Takes the oldest queued error, then empties the queue so that the remaining entries are not
    // blamed for a later failure.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

_tagTrustResult Verdict(E_TRUST_VERDICT verdict, const std::string& reason)
{
    _tagTrustResult result;
    result.verdict = verdict;
    result.reason = reason;
    return result;
}

// The length of the file's own bytes and the signature's position; false when no signature is appended.
// `malformed` is set when a marker is there but the trailer does not describe a PKCS#7 signature inside the file.
bool LocateSignature(const std::string& bytes, size_t& contentSize, size_t& signatureSize, bool& malformed)
{
    malformed = false;
    if (bytes.size() < kMarker.size() || bytes.compare(bytes.size() - kMarker.size(), kMarker.size(), kMarker) != 0)
        return false;
    // The marker is there, so from here on each early return means damage, not a missing
    // signature; only passing every check clears the flag again.
    malformed = true;
    if (bytes.size() < kMarker.size() + kTrailerSize)
        return false;
    const auto* trailer = reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size() - kMarker.size() - kTrailerSize);
    if (trailer[2] != kIdPkcs7)
        return false;
    uint32_t length = (uint32_t(trailer[8]) << 24) | (uint32_t(trailer[9]) << 16) | (uint32_t(trailer[10]) << 8) |
                      uint32_t(trailer[11]);
    // The size test above keeps this from wrapping below zero. A file of 10000 bytes leaves 10000
    // - 28 - 12 = 9960; with a length of 1500 the content is the first 8460 bytes.
    size_t available = bytes.size() - kMarker.size() - kTrailerSize;
    if (length == 0 || length > available)
        return false;
    signatureSize = length;
    contentSize = available - length;
    malformed = false;
    return true;
}

// A certificate that limits its key's purposes must allow code signing (or any purpose).
bool AllowsCodeSigning(X509* cert)
{
    if (!(X509_get_extension_flags(cert) & EXFLAG_XKUSAGE))
        return true;
    return (X509_get_extended_key_usage(cert) & (XKU_CODE_SIGN | XKU_ANYEKU)) != 0;
}

// Stricter than AllowsCodeSigning, which judges issuers: a signer must name code signing outright,
// so a certificate without extended key usage, or with "any purpose" alone, is turned down. Plain
// key usage may be absent, but when present it must include digital signatures.
bool IsCodeSigningCertificate(X509* cert)
{
    uint32_t flags = X509_get_extension_flags(cert);
    if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN))
        return false;
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE))
        return false;
    return true;
}

} // namespace

_tagTrustResult VerifyFileSignature(const std::wstring& path, const std::vector<std::wstring>& anchorFiles,
                                    bool useSystemStore)
{
    std::string bytes;
    std::string error;
    if (!ReadWhole(WideToUtf8(path), bytes, error))
        return Verdict(TRUST_UNREADABLE, "the file cannot be read (" + error + ")");
    return VerifySignedBytes(bytes, anchorFiles, useSystemStore);
}

_tagTrustResult VerifySignedBytes(const std::string& bytes, const std::vector<std::wstring>& anchorFiles,
                                  bool useSystemStore)
{
    // Sizes are cast to int below, and these bytes need not have come through ReadWhole with its
    // bound.
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        return Verdict(TRUST_UNREADABLE, "the file is too large to check");
    size_t contentSize = 0;
    size_t signatureSize = 0;
    bool malformed = false;
    if (!LocateSignature(bytes, contentSize, signatureSize, malformed))
        return malformed ? Verdict(TRUST_MALFORMED, "the signature trailer is damaged")
                         : Verdict(TRUST_UNSIGNED, "the file carries no signature");

    // A memory BIO reads straight from `bytes` without copying, so `bytes` must outlive it.
    BioPtr signatureBio(BIO_new_mem_buf(bytes.data() + contentSize, static_cast<int>(signatureSize)));
    CmsPtr cms(signatureBio ? d2i_CMS_bio(signatureBio.get(), nullptr) : nullptr);
    if (!cms) {
        ERR_clear_error();
        return Verdict(TRUST_MALFORMED, "the signature cannot be parsed");
    }
    BioPtr content(BIO_new_mem_buf(bytes.data(), static_cast<int>(contentSize)));
    // Proves only that the signers' keys signed exactly this content; the certificates are left to
    // the loop below, which can then give expiry, purpose and trust separate verdicts. CMS_BINARY
    // prevents line-ending translation, which would change the digest.
    if (!content || CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
                               CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return Verdict(TRUST_BAD_SIGNATURE, "the signature does not match the file: " + OpenSslError());

    StorePtr store(X509_STORE_new());
    if (!store)
        return Verdict(TRUST_UNTRUSTED, "no trust store: " + OpenSslError());
    for (const std::wstring& anchor : anchorFiles)
        AddAnchorFile(store.get(), WideToUtf8(anchor));
    if (useSystemStore)
        X509_STORE_set_default_paths(store.get());
    // Loading anchors may leave errors behind that have no bearing on the chain checks.
    ERR_clear_error();

    X509StackPtr chainCerts(CMS_get1_certs(cms.get()));
    // Valid only after CMS_verify has succeeded. The stack is ours but its certificates still
    // belong to `cms`, so it is freed below with sk_X509_free, not through X509StackPtr.
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    int count = signers ? sk_X509_num(signers) : 0;
    _tagTrustResult result = Verdict(TRUST_UNTRUSTED, "the signature names no signer");
    // Every signer must pass: a failure ends the loop with its verdict, a success moves on. If the
    // first signer is trusted and the second has expired, the result is TRUST_EXPIRED.
    for (int i = 0; i < count; ++i) {
        X509* signer = sk_X509_value(signers, i);
        if (!IsCodeSigningCertificate(signer)) {
            result = Verdict(TRUST_WRONG_PURPOSE, "the signer's certificate is not for code signing");
            break;
        }
        StoreCtxPtr ctx(X509_STORE_CTX_new());
        // Certificates carried in the signature are passed as untrusted: they can help to build a
        // chain, but only the store can anchor it.
        if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), signer, chainCerts.get()) != 1) {
            result = Verdict(TRUST_UNTRUSTED, "cannot check the certificate chain");
            break;
        }
        if (X509_verify_cert(ctx.get()) == 1) {
            // An issuer whose own key usage excludes code signing cannot vouch for a code-signing certificate
            // below it, whatever the leaf itself claims.
            STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
            bool chainAllows = true;
            // Entry 0 is the signer, already tested above; the issuers up to the root follow.
            for (int k = 1; chain && k < sk_X509_num(chain); ++k)
                chainAllows = chainAllows && AllowsCodeSigning(sk_X509_value(chain, k));
            if (!chainAllows) {
                result = Verdict(TRUST_UNTRUSTED, "a certificate above the signer's is not for code signing");
                break;
            }
            result = Verdict(TRUST_TRUSTED, "signed by a trusted code-signing certificate");
            continue;
        }
        int error = X509_STORE_CTX_get_error(ctx.get());
        std::string text = X509_verify_cert_error_string(error);
        if (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID)
            result = Verdict(TRUST_EXPIRED, "a certificate of the signer's chain is not valid now: " + text);
        else
            result = Verdict(TRUST_UNTRUSTED, "the signer's certificate is not trusted: " + text);
        break;
    }
    sk_X509_free(signers);
    ERR_clear_error();
    return result;
}

bool SignFile(const std::wstring& path, const std::wstring& keyFile, const std::wstring& certFile, std::string& error)
{
    std::string native = WideToUtf8(path);
    std::string bytes;
    if (!ReadWhole(native, bytes, error)) {
        error = "cannot read " + error;
        return false;
    }
    size_t contentSize = bytes.size();
    size_t signatureSize = 0;
    bool malformed = false;
    // Signing again replaces the old signature instead of stacking a second one. With a damaged
    // trailer the end of the content is unknown, so nothing is signed.
    if (LocateSignature(bytes, contentSize, signatureSize, malformed))
        bytes.resize(contentSize);
    else if (malformed) {
        error = "the file ends with a damaged signature trailer";
        return false;
    }

    BioPtr keyBio(BIO_new_file(WideToUtf8(keyFile).c_str(), "r"));
    KeyPtr key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        error = "cannot read the private key: " + OpenSslError();
        return false;
    }
    BioPtr certBio(BIO_new_file(WideToUtf8(certFile).c_str(), "r"));
    X509Ptr cert(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert) {
        error = "cannot read the certificate: " + OpenSslError();
        return false;
    }
    // Certificates after the first in the file are embedded to help verification build the chain.
    // Reading past the last one queues an error, which is cleared after the loop.
    X509StackPtr chain(sk_X509_new_null());
    while (X509* extra = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr))
        sk_X509_push(chain.get(), extra);
    ERR_clear_error();

    BioPtr content(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    // CMS_DETACHED keeps the content out of the signature, as it already stands in front of it in
    // the file.
    CmsPtr cms(CMS_sign(cert.get(), key.get(), chain.get(), content.get(), CMS_BINARY | CMS_DETACHED | CMS_NOSMIMECAP));
    if (!cms) {
        error = "cannot sign: " + OpenSslError();
        return false;
    }
    // A null pointer makes OpenSSL allocate the buffer, which is therefore released with
    // OPENSSL_free once copied.
    unsigned char* der = nullptr;
    int derSize = i2d_CMS_ContentInfo(cms.get(), &der);
    if (derSize <= 0) {
        error = "cannot encode the signature: " + OpenSslError();
        return false;
    }
    bytes.append(reinterpret_cast<const char*>(der), static_cast<size_t>(derSize));
    OPENSSL_free(der);
    uint8_t trailer[kTrailerSize] = {0, 0, kIdPkcs7, 0, 0, 0, 0, 0};
    uint32_t length = static_cast<uint32_t>(derSize);
    trailer[8] = static_cast<uint8_t>(length >> 24);
    trailer[9] = static_cast<uint8_t>(length >> 16);
    trailer[10] = static_cast<uint8_t>(length >> 8);
    trailer[11] = static_cast<uint8_t>(length);
    bytes.append(reinterpret_cast<const char*>(trailer), kTrailerSize);
    bytes += kMarker;

    struct stat st {};
    mode_t mode = stat(native.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and swaps the file in one step; until then the original is untouched.
    std::string temp = native + ".signing";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = "cannot write " + temp;
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The umask may have narrowed the mode given to open, so it is set again. Data is flushed
    // before the rename, lest a crash leave the final name on incomplete contents.
    bool ok = written == bytes.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // close comes first in the expression so that it runs even after an earlier failure.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), native.c_str()) != 0) {
        unlink(temp.c_str());
        error = "cannot replace " + native;
        return false;
    }
    return true;
}

bool CheckSigningPair(const std::wstring& keyFile, const std::wstring& certFile, std::string& error)
{
    std::string keyName = WideToUtf8(keyFile), certName = WideToUtf8(certFile);
    // Both files are opened before either is parsed, so that a file that cannot be opened and one
    // with the wrong contents get different messages.
    BioPtr keyBio(BIO_new_file(keyName.c_str(), "r"));
    if (!keyBio) {
        error = "cannot read the key '" + keyName + "'";
        return false;
    }
    BioPtr certBio(BIO_new_file(certName.c_str(), "r"));
    if (!certBio) {
        error = "cannot read the certificate '" + certName + "'";
        return false;
    }
    KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        error = "'" + keyName + "' holds no PEM private key";
        return false;
    }
    X509Ptr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    if (!cert) {
        error = "'" + certName + "' holds no PEM certificate";
        return false;
    }
    if (X509_check_private_key(cert.get(), key.get()) != 1) {
        error = "the key '" + keyName + "' does not match the certificate '" + certName + "'";
        return false;
    }
    if ((X509_get_extension_flags(cert.get()) & EXFLAG_XKUSAGE) &&
        !(X509_get_extended_key_usage(cert.get()) & XKU_CODE_SIGN)) {
        error = "the certificate '" + certName + "' is not for code signing";
        return false;
    }
    return true;
}
