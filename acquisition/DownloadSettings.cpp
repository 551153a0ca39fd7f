/*
 * Keeps the server host and the extra CA bundle behind one lock, so any thread can read or change
 * them. Load passes what the settings file gives through the setters, and GetManifestUrl builds
 * its address from the host in force at that moment.
 */
#include "acquisition/DownloadSettings.h"

#include "acquisition/TransferSecurity.h"
#include "common/Singleton.h"

namespace {

using Holder = CSingletonHolder<CDownloadSettings>;

} // namespace

CDownloadSettings* CDownloadSettings::Instance() { return Holder::Instance(); }
void CDownloadSettings::DestroyInstance() { Holder::Destroy(); }

bool IsPlainHost(const std::string& host) { return ServerHostFault(host).empty(); }

bool CDownloadSettings::Load(const std::wstring& configPath, std::string* fallbackNote)
{
    _tagDownloadSection section = ReadDownloadSection(configPath);
    if (!section.serverHost.empty())
        SetServerHost(section.serverHost);
    // Goes by a flag, not by emptiness: an empty path that counts as given replaces the earlier
    // bundle.
    if (section.caBundleGiven)
        SetCaBundle(section.caBundle);
    // Takes the host as it stands after the update above.
    std::string note = HostFallbackNote(section, configPath, GetServerHost());
    if (fallbackNote)
        *fallbackNote = note;
    return note.empty();
}

std::string CDownloadSettings::GetManifestUrl(bool x64) const
{
    return "https://" + GetServerHost() +
           (x64 ? "/download/rsx8/rsx_setup_trial_x64.ini" : "/download/rsx8/rsx_setup_trial_x86.ini");
}

std::string CDownloadSettings::GetServerHost() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return serverHost_;
}

void CDownloadSettings::SetServerHost(const std::string& host)
{
    std::lock_guard<std::mutex> guard(lock_);
    serverHost_ = host;
}

std::string CDownloadSettings::GetCaBundle() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return caBundle_;
}

void CDownloadSettings::SetCaBundle(const std::string& path)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        caBundle_ = path;
    }
    // Called after the block has released lock_, which is therefore not held while code outside
    // this class runs.
    SetTrustedCaBundle(path);
}
