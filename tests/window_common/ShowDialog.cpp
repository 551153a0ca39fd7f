// rsx-show-dialog CLASS: shows one message dialog of the skin beside this program, centred on the screen,
// in the user's language, until it is answered; exits with the answer (the install context's choice).
// The screenshot test uses it for the close dialog, which the real program shows only from the download window.
#include "install_context/InstallPublic.h"
#include "install_context/LanguageSwitch.h"
#include "settings/LanguageTable.h"
#include "window_common/MessageDialogs.h"

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    using namespace DuiLib;
    if (argc != 2)
        return 2;
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + L"skin_anima/");
    CInstallPublic context;
    CLanguageTable languages;
    SwitchLanguage(context, languages, GetUserLanguageCode(), CPaintManagerUI::GetInstancePath(), {});
    std::unique_ptr<CMessageDialog> dialog;
    const wchar_t* title = nullptr;
    if (std::strcmp(argv[1], "close") == 0)
        dialog = std::make_unique<CCloseDialog>(context), title = L"CCloseDialog";
    else if (std::strcmp(argv[1], "quit") == 0)
        dialog = std::make_unique<CQuitDialog>(context), title = L"CQuitDialog";
    else
        return 2;
    context.SetChoice(0);
    if (!dialog->CreateOwned(nullptr, title, kDialogWidth, kDialogHeight))
        return 3;
    dialog->CenterWindow();
    dialog->ShowModal();
    return context.GetChoice();
}
