/*
 * Makes a P-256 CA on construction and issues leaf certificates on request, directly below it,
 * below an intermediate or self-signed. MakeCert builds and signs every certificate; the public
 * methods write the results as PEM and free their own keys, so callers get only file paths. The
 * CA's private key stays in memory and is not written. The folder is put before file names as
 * plain text, so it has to end with a slash for files to land inside it.
 */
#pragma once
// A throw-away publisher PKI for tests: a CA and signing certificates made with OpenSSL, written as PEM files.
#include <cstdio>
#include <ctime>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <string>

namespace rsxtest {

// Plain pointers without a destructor: whoever fills one hands it to CTestPki::Free once, and a
// copy shares the same objects.
struct _tagTestIdentity {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

class CTestPki {
public:
    // Leaf kinds: a code-signing certificate, one valid only in the past, one for e-mail only, one self-signed.
    enum E_LEAF { LEAF_CODE_SIGNING, LEAF_EXPIRED, LEAF_EMAIL_ONLY };

    explicit CTestPki(const std::string& folder) : folder_(folder)
    {
        ca_.key = EVP_EC_gen("P-256");
        // The null issuer makes this certificate self-signed. Its validity starts 60 seconds back,
        // so it already holds when a test first checks it.
        ca_.cert = MakeCert(ca_.key, nullptr, nullptr, "Restorix Test Publisher CA", true, -60, 3600 * 24 * 365,
                            nullptr);
        WritePem(folder_ + "publisher-ca.pem", nullptr, ca_.cert);
    }
    ~CTestPki()
    {
        Free(ca_);
    }
    // A copy would free the same CA key and certificate a second time.
    CTestPki(const CTestPki&) = delete;
    CTestPki& operator=(const CTestPki&) = delete;

    // The CA certificate's PEM file.
    std::string CaFile() const { return folder_ + "publisher-ca.pem"; }

    // Writes "<name>.key" and "<name>.crt" for a leaf of `kind` issued by the CA (or by itself when
    // `selfSigned`); returns the base path "<folder><name>".
    std::string MakeLeaf(const std::string& name, E_LEAF kind, bool selfSigned = false)
    {
        _tagTestIdentity leaf;
        leaf.key = EVP_EC_gen("P-256");
        // Both limits are seconds from now. An expired leaf runs from 30 days ago (-2592000) to
        // one day ago (-86400), so its period is well formed but over.
        long from = kind == LEAF_EXPIRED ? -3600L * 24 * 30 : -60;
        long to = kind == LEAF_EXPIRED ? -3600L * 24 : 3600L * 24 * 30;
        // An expired leaf still gets codeSigning, so only its dates set it apart from a good one.
        const char* eku = kind == LEAF_EMAIL_ONLY ? "emailProtection" : "codeSigning";
        leaf.cert = selfSigned ? MakeCert(leaf.key, nullptr, nullptr, name, false, from, to, eku)
                               : MakeCert(leaf.key, ca_.key, ca_.cert, name, false, from, to, eku);
        std::string base = folder_ + name;
        WritePem(base + ".key", leaf.key, nullptr);
        WritePem(base + ".crt", nullptr, leaf.cert);
        Free(leaf);
        return base;
    }

    // Writes "<name>.key" and "<name>.crt" for a code-signing leaf issued by an intermediate CA that the CA
    // issued; the intermediate carries the extended key usages `caEku` (none when null) and travels in
    // "<name>.crt" after the leaf. Returns the base path "<folder><name>".
    std::string MakeLeafBelowIntermediate(const std::string& name, const char* caEku)
    {
        _tagTestIdentity middle;
        middle.key = EVP_EC_gen("P-256");
        middle.cert = MakeCert(middle.key, ca_.key, ca_.cert, name + " Intermediate CA", true, -60, 3600L * 24 * 30,
                               caEku);
        _tagTestIdentity leaf;
        leaf.key = EVP_EC_gen("P-256");
        leaf.cert = MakeCert(leaf.key, middle.key, middle.cert, name, false, -60, 3600L * 24 * 30, "codeSigning");
        std::string base = folder_ + name;
        WritePem(base + ".key", leaf.key, nullptr);
        WritePem(base + ".crt", nullptr, leaf.cert);
        // Has to follow WritePem, which opens the file with "w" and would erase what is there. The
        // leaf stays first, where readers of a PEM chain expect it.
        AppendPem(base + ".crt", middle.cert);
        Free(leaf);
        Free(middle);
        return base;
    }

private:
    static void AppendPem(const std::string& path, X509* cert)
    {
        FILE* file = std::fopen(path.c_str(), "a");
        if (!file)
            return;
        PEM_write_X509(file, cert);
        std::fclose(file);
    }

    // OpenSSL's free functions accept null, and clearing the struct afterwards leaves no dangling
    // pointers behind.
    static void Free(_tagTestIdentity& id)
    {
        X509_free(id.cert);
        EVP_PKEY_free(id.key);
        id = {};
    }

    static void AddExt(X509* cert, X509* issuer, int nid, const char* value)
    {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // Without an issuer the certificate stands in as its own, which is what self-signed ones
        // need.
        X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // -1 appends at the end. The certificate takes a copy, so the extension is still ours to
        // free.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }

    static X509* MakeCert(EVP_PKEY* key, EVP_PKEY* issuerKey, X509* issuer, const std::string& cn, bool isCa,
                          long notBefore, long notAfter, const char* eku)
    {
        static long serial = 1;
        X509* cert = X509_new();
        // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
        X509_set_version(cert, 2);
        // The counter separates certificates of one run, the clock those of different runs: at
        // time 1700012345 with serial 3 the number is 12345 * 100 + 3 = 1234503.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++ + static_cast<long>(std::time(nullptr) % 100000) * 100);
        X509_gmtime_adj(X509_getm_notBefore(cert), notBefore);
        X509_gmtime_adj(X509_getm_notAfter(cert), notAfter);
        // Must come before the extensions, because the subject key identifier is a hash of this
        // key.
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
        AddExt(cert, issuer, NID_subject_key_identifier, "hash");
        if (isCa) {
            AddExt(cert, issuer, NID_basic_constraints, "critical,CA:TRUE");
            AddExt(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
            if (eku)
                AddExt(cert, issuer, NID_ext_key_usage, eku);
            // "keyid" copies the issuer's subject key identifier, which is why every certificate
            // gets one above.
            if (issuer)
                AddExt(cert, issuer, NID_authority_key_identifier, "keyid");
        } else {
            AddExt(cert, issuer, NID_basic_constraints, "CA:FALSE");
            AddExt(cert, issuer, NID_key_usage, "critical,digitalSignature");
            AddExt(cert, issuer, NID_ext_key_usage, eku);
            if (issuer)
                AddExt(cert, issuer, NID_authority_key_identifier, "keyid");
        }
        // Signing comes last, since the signature covers all fields and extensions set before it.
        X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
        return cert;
    }

    // Writes whichever of key and certificate is not null. The key goes out unencrypted, so it can
    // be read without a passphrase.
    static void WritePem(const std::string& path, EVP_PKEY* key, X509* cert)
    {
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file)
            return;
        if (key)
            PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
        if (cert)
            PEM_write_X509(file, cert);
        std::fclose(file);
    }

    std::string folder_;
    _tagTestIdentity ca_;
};

} // namespace rsxtest
