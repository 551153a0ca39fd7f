/*
 * Fills the context from the "Config" section of a settings file: known keys go to their own
 * fields, and the others become driver specs that GetConfigValue looks up later.
 */
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "platform/Folders.h"
#include "settings/ProfileSection.h"

namespace {

// The system function's buffer: a longer section loses its tail.
constexpr size_t kSectionBufferChars = 1024;

} // namespace

bool CInstallPublic::LoadConfig(const std::wstring& exeFolder)
{
    return LoadConfigFile(SkinFolderBelow(exeFolder) + L"Config.ini");
}

bool CInstallPublic::LoadConfigFile(const std::wstring& path)
{
    configPath = path;
    configError.clear();
    std::string readError;
    for (const std::wstring& line : ReadProfileSection(configPath, L"Config", kSectionBufferChars, &readError)) {
        size_t eq = line.find(L'=');
        // Lines without "=" or with an empty key are skipped. Only the first "=" splits, so
        // "a=b=c" gives key "a" and value "b=c".
        if (eq == std::wstring::npos || eq == 0)
            continue;
        // A repeated known key takes its last value, whereas emplace leaves a driver spec that is
        // already present unchanged.
        std::wstring key = line.substr(0, eq);
        std::wstring value = line.substr(eq + 1);
        if (key == L"install_software_defaultdir_name")
            defaultDirName = value;
        else if (key == L"install_software_defaultexe_name")
            defaultExeName = value;
        else if (key == L"license_link_http")
            licenseLink = value;
        else if (key == L"privacy_link_http")
            privacyLink = value;
        else if (key == L"install_netframe")
            installNetframe = value;
        else
            configExtras.emplace(key, value);
    }
    ResetInstallDir();
    // A read error counts only when something exists at the path; a missing file leaves the
    // defaults and succeeds.
    if (!readError.empty() && (IsExistingFile(path) || IsExistingFolder(path))) {
        configError = readError;
        return false;
    }
    return true;
}
