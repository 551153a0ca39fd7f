#include "window_common/BaseImpi.h"

#include "settings/LanguageTable.h"
#include "toolkit/UIControl.h"

void ApplyLanguageTo(DuiLib::CPaintManagerUI* manager, const std::vector<std::wstring>& names)
{
    if (!manager)
        return;
    for (const auto& name : names) {
        DuiLib::CControlUI* control = manager->FindControl(name);
        // An empty id would look up the catalogue's header entry; such a control keeps its text.
        if (control && !control->GetUserData().empty())
            control->SetText(Translate(control->GetUserData()));
    }
}
