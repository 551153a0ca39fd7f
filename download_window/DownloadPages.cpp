/*
 * Page switching is driven by a table: RuleOf picks a fixed rule for the requested page, and
 * ShowPageControls applies it to the control tree by name. No record of the current page is kept,
 * so a switch depends only on the page asked for. ParseDownloadPage turns text into the page value
 * that selects a rule.
 */
#include "download_window/DownloadPages.h"

#include "toolkit/UIControl.h"

#include <vector>

using namespace DuiLib;

namespace {

struct _tagPageRule {
    std::vector<const wchar_t*> shown;
    std::vector<const wchar_t*> hidden;
    const wchar_t* background;
};

// The rules are function statics, all built on the first call, so the returned reference stays
// valid between calls.
const _tagPageRule& RuleOf(E_DOWNLOAD_PAGE page)
{
    static const _tagPageRule downloading{
        {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"AnimLayout", L"minbtn"},
        {L"HorzontalLayout_Download_Offline", L"Title", L"Download_Page_Offline", L"closebtn"},
        L""};
    // Exact mirror of the downloading rule: the same eight names with the lists swapped, so going
    // there and back restores each of them.
    static const _tagPageRule offline{
        {L"HorzontalLayout_Download_Offline", L"Title", L"Download_Page_Offline", L"closebtn"},
        {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"AnimLayout", L"minbtn"},
        L"file='NetFaild.png'"};
    static const _tagPageRule finished{
        {L"Title", L"Download_Page_Over", L"StartNow", L"closebtn"},
        {L"DownloadCtrl", L"AnimLayout", L"Download_Page_Offline", L"minbtn"},
        L"file='Download.png'"};
    static const _tagPageRule installError{
        {L"HorzontalLayout_Install_Error", L"Title", L"Download_Page_Error", L"closebtn"},
        {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"HorzontalLayout_Download_Offline", L"AnimLayout",
         L"Download_Page_Nomal", L"Download_Page_Offline", L"Download_Page_Over", L"minbtn"},
        L"file='InstallFaild.png'"};
    switch (page) {
    case PAGE_OFFLINE: return offline;
    case PAGE_FINISHED: return finished;
    case PAGE_INSTALL_ERROR: return installError;
    case PAGE_DOWNLOADING: break;
    }
    // Reached for PAGE_DOWNLOADING and for a value outside the enum.
    return downloading;
}

} // namespace

void ShowPageControls(CPaintManagerUI& manager, E_DOWNLOAD_PAGE page)
{
    const _tagPageRule& rule = RuleOf(page);
    for (const wchar_t* name : rule.shown)
        if (CControlUI* control = manager.FindControl(name))
            control->SetVisible(true);
    for (const wchar_t* name : rule.hidden)
        if (CControlUI* control = manager.FindControl(name))
            control->SetVisible(false);
    if (CControlUI* background = manager.FindControl(L"VerticalLayout_background"))
        background->SetBkImage(rule.background);
}

// Matching is case-sensitive: "offline" gives PAGE_OFFLINE, while "Offline" returns false and
// leaves `page` untouched.
bool ParseDownloadPage(const std::string& name, E_DOWNLOAD_PAGE& page)
{
    if (name == "downloading")
        page = PAGE_DOWNLOADING;
    else if (name == "offline")
        page = PAGE_OFFLINE;
    else if (name == "complete")
        page = PAGE_FINISHED;
    else if (name == "installfailed")
        page = PAGE_INSTALL_ERROR;
    else
        return false;
    return true;
}
