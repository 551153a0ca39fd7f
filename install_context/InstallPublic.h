#pragma once
// The one process-wide record of a setup run: choices, folders, links, skin settings and the
// single-instance object. Fields are plain data and no lock guards them: start-up and the setup window write
// them before any worker thread exists, and during the run a field is written by one worker before it reports
// (the remote file times have a lock of their own beside the manifest reader).
#include "platform/SingleInstance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct _tagWindowPos {
    int32_t left = 0;
    int32_t top = 0;
};

class CInstallPublic {
public:
    CInstallPublic();
    virtual ~CInstallPublic();
    CInstallPublic(const CInstallPublic&) = delete;
    CInstallPublic& operator=(const CInstallPublic&) = delete;

    // The shared context, created on first use. Never null.
    static CInstallPublic* Instance();
    // A lease on the shared context when it exists, else null (never creates it); the context outlives it.
    static std::shared_ptr<CInstallPublic> Existing();
    // The shared context without a lease, for the fatal-signal handler only; null when there is none.
    static CInstallPublic* PeekForCrashHandler();
    // Unpublishes the shared context, waits for its leases to be given back and deletes it.
    static void DestroyInstance();

    // True when another running process holds the named object; otherwise claims it (or fails to, which
    // also returns false) and keeps it until this object is destroyed.
    bool OpenSingleInstanceMapping(const std::wstring& name);
    // Reads "Config.ini" of the skin folder below `exeFolder` (ending with "/"; SkinFolderBelow) into the
    // context. Ends with ResetInstallDir. True also when the file is missing (the defaults hold then); false
    // when something other than a regular file of a settings file's size is there, with `configError` naming
    // the file.
    bool LoadConfig(const std::wstring& exeFolder);
    // The same for a settings file at any path (the companion tool reads skins that are not installed).
    bool LoadConfigFile(const std::wstring& path);

    std::wstring GetDefaultDirName() const { return defaultDirName; }
    std::wstring GetDefaultExeName() const { return defaultExeName; }
    std::wstring GetLicenseLink() const { return licenseLink; }
    std::wstring GetPrivacyLink() const { return privacyLink; }
    std::wstring GetOfflineLink() const { return offlineLink; }
    std::wstring GetProgramFilesDir() const { return programFilesDir; }
    // The driver spec for a downloaded file name: its own entry, else the "exe" entry, else empty.
    std::wstring GetConfigValue(const std::wstring& fileName) const;
    // installDir becomes the program folder when it is known; programFilesDir then copies installDir.
    void ResetInstallDir();
    // The per-user work folder (ends with "/"), filled on first use and kept from then on. Thread-safe: the
    // first callers on any threads share one fill, and the folder does not change afterwards (unless workDir
    // is written directly, which only start-up and tests do, before any worker runs).
    std::wstring& GetWorkDir();
    // Reads the product's registered install location into installDir; false (installDir untouched) when absent.
    bool ProbeInstalledLocation();

    // The server's modification time per downloaded file name (remoteFileTimes). Any thread: every segment's
    // size probe may store one from its own worker, so these take the map's own lock.
    void SetRemoteFileTime(const std::string& fileName, int64_t time);
    // The stored time for `fileName`; 0 when none is stored.
    int64_t GetRemoteFileTime(const std::string& fileName) const;
    void ForgetRemoteFileTime(const std::string& fileName);
    bool HasRemoteFileTime(const std::string& fileName) const;

    int32_t choice = 0;
    int32_t runPhase = 1;
    _tagWindowPos windowPos;
    std::wstring programFilesDir;
    std::wstring installDir = L"/opt";
    std::map<std::string, int64_t> remoteFileTimes;
    std::map<std::wstring, std::wstring> configExtras;
    bool agreeImprove = true;
    std::wstring installerLanguage = L"english";
    std::wstring defaultDirName;
    std::wstring defaultExeName;
    std::wstring licenseLink;
    std::wstring privacyLink;
    std::wstring offlineLink;
    std::wstring installNetframe;
    std::wstring configPath;
    std::string configError;  // why the settings file could not be read; empty when it was read or is missing
    std::wstring workDir;
    void* sharedView = nullptr;
    int sharedMapping = -1;

private:
    _tagNamedObject namedObject_;
    std::mutex workDirLock_;  // the first fill of workDir
    mutable std::mutex remoteTimesLock_;  // remoteFileTimes
};

// The single-instance owner, a subclass and no pointer despite its name: a static object of this class holds
// the named object until process exit.
class CInstallPublicPtr : public CInstallPublic {};

// The product installer's uninstall key under HKEY_LOCAL_MACHINE and its location value.
inline constexpr const wchar_t* kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7A3D5B90-C16E-4F27-9B58-2D0E4C6A81F7}_is1";
inline constexpr const wchar_t* kInstallLocationValue = L"InstallLocation";

// The registered install location, or the empty text when the product is not installed.
std::wstring ReadInstalledLocation();
// The user's Downloads folder, ending with "/", created when missing.
std::wstring GetDownloadsDir();
