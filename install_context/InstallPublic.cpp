/*
 * Keeps the state of one setup run in a single shared object and guards the parts that several
 * threads touch. The static accessors pass straight to the singleton holder, which manages
 * creation, leases and destruction. Folders flow from the system into the object: the program
 * folder or the registered install location becomes installDir, while the work folder is settled
 * on first request. The offline link, the remote file times and the work folder each have their
 * own mutex, and no method here locks two of them.
 */
#include "install_context/InstallPublic.h"

#include "common/PathHelpers.h"
#include "common/Singleton.h"
#include "common/TextHelpers.h"
#include "platform/FileAccess.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

namespace {

using Holder = CSingletonHolder<CInstallPublic>;

// The longest installed location taken from the uninstall entry, in bytes of UTF-16 with its terminator;
// a longer value counts as absent.
constexpr size_t kInstallLocationMaxBytes = 255;

} // namespace

CInstallPublic::CInstallPublic() = default;

CInstallPublic::~CInstallPublic()
{
    // Descriptor 0 is valid, hence the test for 0 or above; a view or a handle alone is enough to
    // need closing.
    if (sharedView || namedObject_.handle >= 0) {
        CloseNamedObject(namedObject_);
        sharedView = nullptr;
        sharedMapping = -1;
    }
}

CInstallPublic* CInstallPublic::Instance() { return Holder::Instance(); }
std::shared_ptr<CInstallPublic> CInstallPublic::Existing() { return Holder::Existing(); }
CInstallPublic* CInstallPublic::PeekForCrashHandler() { return Holder::PeekForCrashHandler(); }
void CInstallPublic::DestroyInstance() { Holder::Destroy(); }

bool CInstallPublic::OpenSingleInstanceMapping(const std::wstring& name)
{
    // The length of "ShareMemory" plus one; nothing is ever written into it.
    constexpr size_t kMappingSize = 12;
    if (OpenOrCreateNamedObject(name, kMappingSize, namedObject_))
        return true;
    sharedMapping = namedObject_.handle;
    sharedView = namedObject_.view;
    return false;
}

std::wstring CInstallPublic::GetConfigValue(const std::wstring& fileName) const
{
    auto it = configExtras.find(fileName);
    // The match is exact and case-sensitive, and a name's own entry wins even when its text is
    // empty. With "exe" holding A and "setup.exe" holding B, "setup.exe" gives B and "other.exe"
    // gives A.
    if (it != configExtras.end())
        return it->second;
    it = configExtras.find(L"exe");
    return it != configExtras.end() ? it->second : std::wstring();
}

void CInstallPublic::SetRemoteFileTime(const std::string& fileName, int64_t time)
{
    std::lock_guard<std::mutex> guard(remoteTimesLock_);
    remoteFileTimes[fileName] = time;
}

int64_t CInstallPublic::GetRemoteFileTime(const std::string& fileName) const
{
    std::lock_guard<std::mutex> guard(remoteTimesLock_);
    auto it = remoteFileTimes.find(fileName);
    // A stored 0 looks the same as no entry; HasRemoteFileTime tells the two apart.
    return it == remoteFileTimes.end() ? 0 : it->second;
}

void CInstallPublic::ForgetRemoteFileTime(const std::string& fileName)
{
    std::lock_guard<std::mutex> guard(remoteTimesLock_);
    remoteFileTimes.erase(fileName);
}

bool CInstallPublic::HasRemoteFileTime(const std::string& fileName) const
{
    std::lock_guard<std::mutex> guard(remoteTimesLock_);
    return remoteFileTimes.count(fileName) != 0;
}

void CInstallPublic::ResetInstallDir()
{
    std::wstring folder;
    // When the program folder is unknown, installDir keeps its value ("/opt" on a fresh context)
    // and programFilesDir still follows it.
    if (GetProgramFolder(folder))
        installDir = folder;
    programFilesDir = installDir;
}

std::wstring CInstallPublic::GetOfflineLink() const
{
    std::lock_guard<std::mutex> guard(offlineLinkLock_);
    return offlineLink;
}

void CInstallPublic::SetOfflineLink(const std::wstring& link)
{
    std::lock_guard<std::mutex> guard(offlineLinkLock_);
    offlineLink = link;
}

void CInstallPublic::SetWorkDir(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(workDirLock_);
    workDir = folder;
}

const std::wstring& CInstallPublic::GetWorkDir()
{
    std::lock_guard<std::mutex> guard(workDirLock_);
    if (workDir.empty()) {
        // The temporary folder is shared between users here, so the progress files of two users' setups
        // must not meet there.
        std::wstring mine;
        if (GetPrivateWorkFolder(mine))
            workDir = mine;
        if (workDir.empty())
            workDir = GetDownloadsDir();
    }
    // Callers use this reference after the lock is released, so it relies on a filled workDir
    // staying unchanged once workers run.
    return workDir;
}

bool CInstallPublic::ProbeInstalledLocation()
{
    std::wstring location = ReadInstalledLocation();
    if (location.empty())
        return false;
    installDir = location;
    return true;
}

std::wstring ReadInstalledLocation()
{
    auto location = CRegistry::QueryString(HKEY_LOCAL_MACHINE, kUninstallKey, kInstallLocationValue,
                                           kInstallLocationMaxBytes);
    if (!location)
        return {};
    // Drops everything from the first NUL on, such as a stored terminator; without a NUL, find
    // returns npos and substr keeps the whole text.
    return location->substr(0, location->find(L'\0'));
}

std::wstring GetDownloadsDir()
{
    std::wstring folder = GetUserDownloadsFolder();
    if (folder.empty()) {
        // No home folder: fall back to the temporary folder rather than the file system's root.
        GetTempFolder(folder);
    }
    return folder;
}
