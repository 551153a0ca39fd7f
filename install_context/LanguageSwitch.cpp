/*
 * Switches a window's language in a fixed order: the catalogue is selected first, so that the
 * re-text callback runs with the new one in place.
 */
#include "install_context/LanguageSwitch.h"

#include "install_context/InstallPublic.h"
#include "settings/LanguageTable.h"

bool SwitchLanguage(CInstallPublic& context, CLanguageTable& table, const std::string& code,
                    const std::wstring& exeFolder, const std::function<void()>& applyLanguage)
{
    if (code == "zh")
        return false;
    table.SelectCatalog(code, CatalogFolder(exeFolder));
    if (applyLanguage)
        applyLanguage();
    // A code without a listed installer language leaves the context's previous one standing.
    std::wstring installerLanguage = table.GetInstallerLanguage(code);
    if (!installerLanguage.empty())
        context.SetInstallerLanguage(installerLanguage);
    return true;
}
