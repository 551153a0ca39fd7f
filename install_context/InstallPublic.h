#pragma once
// The one record of a setup run: choices, folders, links, skin settings and the single-instance object. The
// fields are reached through accessors, each group under the thread rule stated where it is declared: most are
// written by one thread at a known time and need no lock; the two that workers write (the offline link and the
// servers' file times) and the work folder's first fill take a lock of their own.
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

    // The shared context: the one the run published while the run lasts, else one created on first
    // use. Never null.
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

    // ---- The skin's settings. Written on the main thread by LoadConfig (and by start-up code and tests)
    // before any window or worker runs; read on any thread afterwards, without a lock.
    std::wstring GetDefaultDirName() const { return defaultDirName; }
    void SetDefaultDirName(const std::wstring& name) { defaultDirName = name; }
    std::wstring GetDefaultExeName() const { return defaultExeName; }
    void SetDefaultExeName(const std::wstring& name) { defaultExeName = name; }
    std::wstring GetLicenseLink() const { return licenseLink; }
    std::wstring GetPrivacyLink() const { return privacyLink; }
    std::wstring GetInstallNetframe() const { return installNetframe; }
    void SetInstallNetframe(const std::wstring& value) { installNetframe = value; }
    // The settings file read ("Config.ini" of the skin folder); empty when none was.
    std::wstring GetConfigPath() const { return configPath; }
    void SetConfigPath(const std::wstring& path) { configPath = path; }
    // Why the settings file could not be read; empty when it was read or is missing.
    std::string GetConfigError() const { return configError; }
    // The driver specs per downloaded file name ("exe": the default one).
    const std::map<std::wstring, std::wstring>& GetConfigExtras() const { return configExtras; }
    void SetConfigExtra(const std::wstring& fileName, const std::wstring& spec) { configExtras[fileName] = spec; }
    void ClearConfigExtras() { configExtras.clear(); }
    // The driver spec for a downloaded file name: its own entry, else the "exe" entry, else empty.
    std::wstring GetConfigValue(const std::wstring& fileName) const;

    // ---- The folders. programFilesDir: written at start-up (ResetInstallDir). installDir: written at start-up
    // and by the setup window on the main thread; workers read it only after they were started, which orders
    // the write before. Neither takes a lock.
    std::wstring GetProgramFilesDir() const { return programFilesDir; }
    void SetProgramFilesDir(const std::wstring& folder) { programFilesDir = folder; }
    std::wstring GetInstallDir() const { return installDir; }
    void SetInstallDir(const std::wstring& folder) { installDir = folder; }
    // installDir in place, for the fatal-signal handler only (it may not allocate).
    const std::wstring& InstallDirInPlace() const { return installDir; }
    // installDir becomes the program folder when it is known; programFilesDir then copies installDir.
    void ResetInstallDir();
    // Reads the product's registered install location into installDir; false (installDir untouched) when absent.
    bool ProbeInstalledLocation();
    // The per-user work folder (ends with "/"), filled on first use and kept from then on. Thread-safe: the
    // first callers on any threads share one fill, under the folder's own lock.
    const std::wstring& GetWorkDir();
    // Sets the work folder: start-up code and tests only, before any worker runs.
    void SetWorkDir(const std::wstring& folder);

    // ---- The user's choices and the windows' hand-over. Written and read on the main thread, where both
    // windows and their dialogs run; workers started afterwards read installerLanguage and agreeImprove
    // without a lock (their start orders the writes before).
    // The outcome of the last window or dialog: 0 closed, 1 the first answer ("Install Now" for the setup
    // window), 2 the second.
    int32_t GetChoice() const { return choice; }
    void SetChoice(int32_t value) { choice = value; }
    // The download window's phase: 1 working, 3 failed.
    int32_t GetRunPhase() const { return runPhase; }
    void SetRunPhase(int32_t value) { runPhase = value; }
    _tagWindowPos GetWindowPos() const { return windowPos; }
    void SetWindowPos(const _tagWindowPos& pos) { windowPos = pos; }
    bool GetAgreeImprove() const { return agreeImprove; }
    void SetAgreeImprove(bool agree) { agreeImprove = agree; }
    std::wstring GetInstallerLanguage() const { return installerLanguage; }
    void SetInstallerLanguage(const std::wstring& language) { installerLanguage = language; }

    // ---- Written by workers. The offline link: the manifest thread writes it, the window thread reads it;
    // both take the link's own lock.
    std::wstring GetOfflineLink() const;
    void SetOfflineLink(const std::wstring& link);

    // The server's modification time per downloaded file name (remoteFileTimes). Any thread: every segment's
    // size probe may store one from its own worker, so these take the map's own lock.
    void SetRemoteFileTime(const std::string& fileName, int64_t time);
    // The stored time for `fileName`; 0 when none is stored.
    int64_t GetRemoteFileTime(const std::string& fileName) const;
    void ForgetRemoteFileTime(const std::string& fileName);
    bool HasRemoteFileTime(const std::string& fileName) const;

    // The single-instance mapping's view, null until OpenSingleInstanceMapping found another instance.
    void* GetSharedView() const { return sharedView; }

private:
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
    std::string configError;
    std::wstring workDir;
    void* sharedView = nullptr;
    int sharedMapping = -1;

    _tagNamedObject namedObject_;
    mutable std::mutex offlineLinkLock_;  // offlineLink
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
