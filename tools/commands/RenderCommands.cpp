// render: draws a skin layout offscreen into a PNG file, for reviewing a skin without running the program.
#include "common/TextHelpers.h"
#include "settings/LanguageTable.h"
#include "setup_window/MessageDialogs.h"
#include "setup_window/WindowFrame.h"
#include "tools/ToolCommand.h"
#include "toolkit/UIlib.h"

#include <filesystem>
#include <iostream>

namespace {

using namespace DuiLib;

// Every control with a message id in its user data shows that id's translation.
void Retext(CControlUI* root)
{
    root->FindControl(
        [](CControlUI* control, void*) -> CControlUI* {
            if (!control->GetUserData().empty() && !control->GetInterface(L"ListLabelElement"))
                control->SetText(Translate(control->GetUserData()));
            return nullptr;
        },
        nullptr, UIFIND_ALL);
}

int RunRender(const std::vector<std::string>& args)
{
    const char* usage = "usage: restorix-tool render SKIN_DIR LAYOUT OUT.png [--lang CODE]";
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--lang"))
        return ToolFail(usage, 2);
    std::error_code ec;
    if (!std::filesystem::is_directory(args[0], ec))
        return ToolFail("'" + args[0] + "' is not a folder");
    std::wstring skin = Utf8ToWide(std::filesystem::absolute(args[0], ec).string());
    std::wstring layout = Utf8ToWide(args[1]);
    if (skin.empty() || layout.empty())
        return ToolFail("the skin folder and the layout name must be valid UTF-8");
    CPaintManagerUI::SetResourcePath(skin);
    if (args.size() == 5) {
        std::wstring catalogs = skin + L"/lang";
        if (std::filesystem::is_directory(WideToUtf8(catalogs) + "/" + args[4], ec))
            CLanguageTable::Instance()->SelectCatalog(args[4], catalogs);
        else if (!SkinListsLanguage(skin, args[4]))
            return ToolFail("the skin has no compiled catalogue for '" + args[4] + "' below " + WideToUtf8(catalogs) +
                            ", and its Language.ini does not list it");
        // A listed language without a catalogue shows the message ids, as the program does.
    }
    // The layout builds from the control registry as in the program, so an element the program would not
    // know fails here too.
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(layout, nullptr, nullptr, &pm);
    if (!root)
        return ToolFail(builder.GetLastErrorText());
    pm.AttachDialog(root);
    SIZE size = pm.GetInitSize();
    if (size.cx <= 0 || size.cy <= 0)
        return ToolFail("'" + args[1] + "' gives no window size (a layout without <Window size=...>)");
    if (args.size() == 5)
        Retext(root);
    // What the program adds at run time: the licence line placed for its texts, the dialogs' icons.
    pm.UpdateLayout();
    LayoutLicenseLine(pm);
    if (const wchar_t* image = DialogImageForLayout(layout))
        if (CControlUI* icon = pm.FindControl(L"msg_img"))
            icon->SetBkImage(image);
    if (!pm.SaveToPng(args[2]))
        return ToolFail("cannot write '" + args[2] + "'");
    std::cout << args[2] << ": " << size.cx << " x " << size.cy << '\n';
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(render, "render", "SKIN_DIR LAYOUT OUT.png [--lang CODE]",
                 "draw a layout of the skin offscreen into a PNG file", RunRender);
