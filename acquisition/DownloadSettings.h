#pragma once
// Where the setup downloads from and whom it trusts: section "Download" of the skin folder's "Config.ini".
//   server_host=download.brindlex.example   host (optionally ":port") of the manifest addresses
//   ca_bundle=                              PEM CA bundle, relative to the skin folder, added to the system store
#include <mutex>
#include <string>

inline constexpr const char* kDefaultServerHost = "download.brindlex.example";

class CDownloadSettings {
public:
    // The process-wide settings, created on first use with the defaults. Never null.
    static CDownloadSettings* Instance();
    // Deletes the shared settings; a later Instance() starts from the defaults again.
    static void DestroyInstance();

    // Reads section "Download" of the settings file at `configPath`. Keys that are missing keep their defaults;
    // a host that is not a plain host name (with optional port) is ignored. Always true.
    bool Load(const std::wstring& configPath);
    // The manifest address for this machine's architecture, as UTF-8.
    std::string GetManifestUrl(bool x64) const;

    std::string GetServerHost() const;
    void SetServerHost(const std::string& host);
    // Full path of the extra CA bundle, empty when none is configured.
    std::string GetCaBundle() const;
    void SetCaBundle(const std::string& path);

private:
    template <typename T> friend class CSingletonHolder;
    CDownloadSettings() = default;

    mutable std::mutex lock_;
    std::string serverHost_ = kDefaultServerHost;
    std::string caBundle_;
};

// True when `host` is a host name or IPv4 address with an optional ":port", and nothing else.
bool IsPlainHost(const std::string& host);
