#pragma once
// Section "Download" of the skin folder's "Config.ini": where the setup downloads from and whom it trusts.
//   server_host=download.brindlex.example   host of the manifest addresses: a host name, an IPv4 address or an
//                                           IPv6 address in brackets, each optionally followed by ":port"
//   ca_bundle=                              PEM CA bundle, relative to the skin folder, added to the system store
// A value may be followed by " ; comment".
#include <string>

// The host the setup downloads from when the settings file names none it can use.
inline constexpr const char* kDefaultServerHost = "download.brindlex.example";

struct _tagDownloadSection {
    std::string serverHost;  // the last usable server_host of the section (UTF-8); empty when none
    // Why a server_host line of the section cannot be used ("server_host \"…\" cannot be used: the port 70000 is
    // not from 1 to 65535"); empty when every one can, or the section has none.
    std::string hostFault;
    std::string readError;       // the file exists but cannot be read: one line naming it and the fault
    bool caBundleGiven = false;  // a ca_bundle line was read
    std::string caBundle;        // its full path (relative values below the skin folder); empty for none
};

// Reads section "Download" of the settings file at `configPath` through the same section reader as section
// "Config" (a regular file of at most kMaxProfileFileBytes, a buffer of 1,024 characters). A missing file
// or section gives an empty result without a fault. Any thread.
_tagDownloadSection ReadDownloadSection(const std::wstring& configPath);

// Why `host` cannot stand between "https://" and the path of the download addresses; empty when it can. It
// can when it is a host name (letters, digits, "-" and "." in labels of 1 to 63 characters, at most 253 in
// all), an IPv4 address or an IPv6 address in brackets without a zone, optionally followed by ":" and a port
// from 1 to 65535, and nothing else: no scheme, user, path, query or white space.
std::string ServerHostFault(const std::string& host);

// The line a program prints when the section read from `configPath` gives no usable server host although
// the file names one or cannot be read: the file, the fault, and the host the program uses in its place
// ("PATH: server_host \"…\" cannot be used: …; using download.brindlex.example instead"). Empty when there is
// no such fault.
std::string HostFallbackNote(const _tagDownloadSection& section, const std::wstring& configPath,
                             const std::string& hostUsed);
