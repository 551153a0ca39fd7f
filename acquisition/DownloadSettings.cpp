#include "acquisition/DownloadSettings.h"

#include "common/PathHelpers.h"
#include "common/Singleton.h"
#include "common/TextHelpers.h"
#include "settings/ProfileSection.h"

namespace {

using Holder = CSingletonHolder<CDownloadSettings>;

constexpr size_t kSectionBufferChars = 1024;

// Drops a " ; comment" after the value; a ";" inside a value without white space before it stays.
std::wstring StripInlineComment(const std::wstring& value)
{
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] == L';' && (value[i - 1] == L' ' || value[i - 1] == L'\t'))
            return TrimWhitespace(value.substr(0, i));
    }
    return TrimWhitespace(value);
}

} // namespace

CDownloadSettings* CDownloadSettings::Instance() { return Holder::Instance(); }
void CDownloadSettings::DestroyInstance() { Holder::Destroy(); }

bool IsPlainHost(const std::string& host)
{
    if (host.empty() || host.size() > 253 + 6)
        return false;
    size_t colon = host.find(':');
    std::string name = host.substr(0, colon);
    if (name.empty() || name.front() == '.' || name.front() == '-')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    if (colon == std::string::npos)
        return true;
    std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long value = std::stoul(port);
    return value > 0 && value < 65536;
}

bool CDownloadSettings::Load(const std::wstring& configPath)
{
    std::wstring skinFolder = ParentFolder(configPath);
    for (const std::wstring& line : ReadProfileSection(configPath, L"Download", kSectionBufferChars)) {
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos || eq == 0)
            continue;
        std::wstring key = TrimWhitespace(line.substr(0, eq));
        std::wstring value = StripInlineComment(line.substr(eq + 1));
        if (key == L"server_host") {
            std::string host = WideToUtf8(value);
            if (IsPlainHost(host))
                SetServerHost(host);
        } else if (key == L"ca_bundle") {
            if (value.empty())
                SetCaBundle({});
            else if (value.front() == L'/')
                SetCaBundle(WideToUtf8(value));
            else
                SetCaBundle(WideToUtf8(skinFolder + L"/" + value));
        }
    }
    return true;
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
    std::lock_guard<std::mutex> guard(lock_);
    caBundle_ = path;
}
