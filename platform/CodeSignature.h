#pragma once
// Signatures of downloaded programs, in place of Authenticode: a detached CMS (PKCS#7) signature over the
// file's bytes is appended to the file in the layout of signed kernel modules: the file's own bytes, the
// DER signature, a 12-byte trailer (algorithm, hash, key-id type 2 = PKCS#7, signer and key-id lengths, three
// pad bytes, the signature's length as a big-endian 32-bit number), then the marker
// "~Module signature appended~\n".
#include <string>
#include <vector>

enum E_TRUST_VERDICT {
    TRUST_TRUSTED,        // valid signature by a code-signing certificate that chains to a trust anchor
    TRUST_UNREADABLE,     // the file cannot be read
    TRUST_UNSIGNED,       // no appended signature
    TRUST_MALFORMED,      // the trailer or the signature cannot be parsed
    TRUST_BAD_SIGNATURE,  // the signature does not match the bytes (tampered file) or is broken
    TRUST_WRONG_PURPOSE,  // the signer's certificate is not for code signing
    TRUST_EXPIRED,        // a certificate of the chain is outside its validity period
    TRUST_UNTRUSTED,      // no chain to a trust anchor, or another chain fault
};

struct _tagTrustResult {
    E_TRUST_VERDICT verdict = TRUST_UNREADABLE;
    std::string reason;  // one line for people, never empty
    bool Trusted() const { return verdict == TRUST_TRUSTED; }
};

// Checks the appended signature of the file at `path`, which must be a regular file (a FIFO or a device there is
// TRUST_UNREADABLE, never waited on). Trust anchors: the certificates in the PEM files `anchorFiles` (missing,
// unreadable, non-regular or oversized files are skipped), and the system's certificate store when
// `useSystemStore` is set. The signer must be a code-signing certificate, and every certificate of its chain
// that names extended key usages must allow code signing (else TRUST_UNTRUSTED). Never throws; every fault is
// a verdict other than TRUST_TRUSTED. Thread-safe.
_tagTrustResult VerifyFileSignature(const std::wstring& path, const std::vector<std::wstring>& anchorFiles,
                                    bool useSystemStore = true);
// The same check for a file's bytes `bytes` already in memory (TRUST_UNREADABLE beyond 2 GiB - 1).
_tagTrustResult VerifySignedBytes(const std::string& bytes, const std::vector<std::wstring>& anchorFiles,
                                  bool useSystemStore = true);
// Signs the file at `path` with the PEM private key `keyFile` and the PEM certificate `certFile` (further
// certificates in that file travel as the chain) and appends the signature; an earlier appended signature is
// replaced. The file is replaced whole (written beside it, then renamed), keeping its mode. False with
// `error` set when anything fails; the file is unchanged then.
bool SignFile(const std::wstring& path, const std::wstring& keyFile, const std::wstring& certFile,
              std::string& error);
// Checks a signer before anything is signed: the PEM private key in `keyFile` belongs to the first PEM
// certificate in `certFile`, and that certificate allows code signing when it names extended key usages. False
// with `error` set to one line for people naming the file at fault (unreadable, no key or certificate in it, a
// key of another certificate, a certificate not for code signing). Thread-safe.
bool CheckSigningPair(const std::wstring& keyFile, const std::wstring& certFile, std::string& error);
