// render: draws a skin layout offscreen into a PNG file, for reviewing a skin without running the program.
#include "common/TextHelpers.h"
#include "download_window/DownloadCarousel.h"
#include "download_window/DownloadFrame.h"
#include "download_window/DownloadPages.h"
#include "download_window/DownloadUI.h"
#include "settings/LanguageTable.h"
#include "window_common/MessageDialogs.h"
#include "window_common/WindowFrame.h"
#include "tools/ToolCommand.h"
#include "toolkit/UIlib.h"

#include <filesystem>
#include <optional>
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

// The download window's layout drawn as the window shows it: the progress panel filled and the first slide
// up, then the page's controls. False when the layout has no progress panel.
bool PrepareDownloadLayout(CPaintManagerUI& pm, const E_DOWNLOAD_PAGE* page)
{
    auto* panel = dynamic_cast<CDownloadUI*>(pm.FindControl(L"DownloadCtrl"));
    if (!panel)
        return false;
    panel->BuildPanel(CToolkitContext::Current().Controls());
    ShowSlideOn(pm, 1);
    if (page)
        ShowPageControls(pm, *page);
    return true;
}

int RunRender(_tagToolRun& run, const std::vector<std::string>& args)
{
    const char* usage = "usage: restorix-tool render SKIN_DIR LAYOUT OUT.png [--lang CODE] "
                        "[--page downloading|offline|complete|installfailed]";
    if (args.size() < 3 || args.size() % 2 == 0)
        return ToolFail(usage, 2);
    std::string lang;
    std::optional<E_DOWNLOAD_PAGE> page;
    for (size_t i = 3; i < args.size(); i += 2) {
        E_DOWNLOAD_PAGE parsed;
        if (args[i] == "--lang" && lang.empty())
            lang = args[i + 1];
        else if (args[i] == "--page" && !page && ParseDownloadPage(args[i + 1], parsed))
            page = parsed;
        else
            return ToolFail(usage, 2);
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(args[0], ec))
        return ToolFail("'" + args[0] + "' is not a folder");
    std::wstring skin = Utf8ToWide(std::filesystem::absolute(args[0], ec).string());
    std::wstring layout = Utf8ToWide(args[1]);
    if (skin.empty() || layout.empty())
        return ToolFail("the skin folder and the layout name must be valid UTF-8");
    CPaintManagerUI::SetResourcePath(skin);
    if (!lang.empty()) {
        std::wstring catalogs = skin + L"/lang";
        if (std::filesystem::is_directory(WideToUtf8(catalogs) + "/" + lang, ec))
            run.languages.SelectCatalog(lang, catalogs);
        else if (!SkinListsLanguage(skin, lang))
            return ToolFail("the skin has no compiled catalogue for '" + lang + "' below " + WideToUtf8(catalogs) +
                            ", and its Language.ini does not list it");
        // A listed language without a catalogue shows the message ids, as the program does.
    }
    // The layout builds as in the program (the download window's callback first, then the control
    // registry), so an element the program would not know fails here too.
    CPaintManagerUI pm;
    CDialogBuilder builder(CToolkitContext::Current().Controls());
    CDownload callback;
    std::unique_ptr<CControlUI> root = builder.Create(layout, nullptr, &callback, &pm);
    if (!root)
        return ToolFail(builder.GetLastErrorText());
    pm.AttachDialog(std::move(root));
    SIZE size = pm.GetInitSize();
    if (size.cx <= 0 || size.cy <= 0)
        return ToolFail("'" + args[1] + "' gives no window size (a layout without <Window size=...>)");
    if (!lang.empty())
        Retext(pm.GetRoot());
    if (!PrepareDownloadLayout(pm, page ? &*page : nullptr) && page)
        return ToolFail("'" + args[1] + "' is no download window layout (it has no \"DownloadCtrl\"), so it has no pages");
    // What the program adds at run time: the licence line placed for its texts, the dialogs' icons.
    pm.UpdateLayout();
    LayoutLicenseLine(pm);
    if (const wchar_t* image = DialogImageForLayout(layout))
        if (CControlUI* icon = pm.FindControl(L"msg_img"))
            icon->SetBkImage(image);
    if (!pm.SaveToPng(args[2]))
        return ToolFail("cannot write '" + args[2] + "'");
    // The program leaves out a picture it cannot load; the review says which and why.
    for (const auto& [file, why] : pm.GetImageFaults())
        std::cerr << "restorix-tool: warning: picture not drawn: " << why << '\n';
    std::cout << args[2] << ": " << size.cx << " x " << size.cy << '\n';
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(render, "render", "SKIN_DIR LAYOUT OUT.png [--lang CODE] [--page downloading|offline|complete|installfailed]",
                 "draw a layout of the skin offscreen into a PNG file (a page of the download window)", RunRender);
