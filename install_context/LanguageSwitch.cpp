#include "install_context/LanguageSwitch.h"

#include "install_context/InstallPublic.h"
#include "settings/LanguageTable.h"

bool SwitchLanguage(const std::string& code, const std::wstring& exeFolder, const std::function<void()>& applyLanguage)
{
    if (code == "zh")
        return false;
    CLanguageTable* table = CLanguageTable::Instance();
    table->SelectCatalog(code, CatalogFolder(exeFolder));
    if (applyLanguage)
        applyLanguage();
    std::wstring installerLanguage = table->GetInstallerLanguage(code);
    if (!installerLanguage.empty())
        CInstallPublic::Instance()->installerLanguage = installerLanguage;
    return true;
}
