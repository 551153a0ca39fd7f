#pragma once
// Where the setup downloads from and whom it trusts: section "Download" of the skin folder's "Config.ini"
// (settings/DownloadSection.h).
#include "settings/DownloadSection.h"

#include <mutex>
#include <string>

class CDownloadSettings {
public:
    // Settings with the defaults (the built-in server host, no extra CA bundle).
    CDownloadSettings() = default;
    // The process-wide settings: the run's while it is under way, else created on first use with the defaults.
    // Never null.
    static CDownloadSettings* Instance();
    // Deletes the shared settings; a later Instance() starts from the defaults again.
    static void DestroyInstance();

    // Reads section "Download" of the settings file at `configPath` (ReadDownloadSection). Keys that are
    // missing keep their values. A server host that cannot be used, or a file that exists but cannot be read,
    // leaves the host as it was: false then, with `fallbackNote` (if given) set to the line that says so
    // (HostFallbackNote); true otherwise.
    bool Load(const std::wstring& configPath, std::string* fallbackNote = nullptr);
    // The manifest address for this machine's architecture, as UTF-8.
    std::string GetManifestUrl(bool x64) const;

    std::string GetServerHost() const;
    void SetServerHost(const std::string& host);
    // Full path of the extra CA bundle, empty when none is configured. Setting it (here or through Load) also
    // makes it the bundle every transfer trusts (SetTrustedCaBundle).
    std::string GetCaBundle() const;
    void SetCaBundle(const std::string& path);

private:
    mutable std::mutex lock_;
    std::string serverHost_ = kDefaultServerHost;
    std::string caBundle_;
};

// True when `host` can be the server host (ServerHostFault gives no reason).
bool IsPlainHost(const std::string& host);
