/*
 * Builds the progress panel and keeps its items current. BuildPanel makes the loaded layout child
 * 0 of the control; later calls find it there again through GetPanelItem on each use, so no item
 * pointer is kept. UpdatePanel, ResetPanel and SetStatusText do nothing until that child exists.
 */
#include "download_window/DownloadUI.h"

#include "common/TextHelpers.h"
#include "settings/LanguageTable.h"
#include "toolkit/UIControlRegistry.h"
#include "toolkit/UIDlgBuilder.h"
#include "toolkit/UIProgress.h"

using namespace DuiLib;

namespace {

// The cast drops the fraction, so 99.9 gives "99%" and "100%" appears only once 100 is reached.
std::wstring PercentText(double percent)
{
    return std::to_wstring(static_cast<int>(percent)) + L"%";
}

void SetItemText(CControlUI* item, const std::wstring& text)
{
    if (item)
        item->SetText(text);
}

void SetProgressValue(CControlUI* item, int value)
{
    // GetInterface yields null for an item that is not a progress bar, which is then skipped like
    // a missing one.
    if (auto* progress = item ? static_cast<CProgressUI*>(item->GetInterface(L"Progress")) : nullptr)
        progress->SetValue(value);
}

} // namespace

bool CDownloadUI::BuildPanel(const CControlRegistry& controls)
{
    // Lookups read child 0 only, so a second layout would never be updated.
    if (GetCount() != 0)
        return false;
    CDialogBuilder builder(controls);
    std::unique_ptr<CControlUI> root(builder.Create(L"Download_SubUI.xml"));
    if (!root)
        return false;
    root->SetName(L"");
    auto* sub = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
    if (!sub)
        return false;
    SetItemText(sub->GetItemAt(ITEM_STATUS), Translate(L"Downloading..."));
    SetProgressValue(sub->GetItemAt(ITEM_PROGRESS), 0);
    SetItemText(sub->GetItemAt(ITEM_TIME_LEFT), L"00:00:00");
    SetItemText(sub->GetItemAt(ITEM_SPEED), L"0KB/s");
    SetItemText(sub->GetItemAt(ITEM_PERCENT), L"0%");
    // Ownership passes to the panel here; on the earlier returns the unique_ptr destroys the root.
    return Add(std::move(root));
}

bool CDownloadUI::HasSubLayout() const
{
    CControlUI* root = GetItemAt(0);
    return root && root->GetInterface(L"Container");
}

CControlUI* CDownloadUI::GetPanelItem(int index) const
{
    CControlUI* root = GetItemAt(0);
    auto* sub = root ? static_cast<CContainerUI*>(root->GetInterface(L"Container")) : nullptr;
    return sub ? sub->GetItemAt(index) : nullptr;
}

void CDownloadUI::UpdatePanel(const _tagDownloadInfo& record)
{
    if (!HasSubLayout())
        return;
    const int percent = static_cast<int>(record.percent);
    SetProgressValue(GetPanelItem(ITEM_PROGRESS), percent);
    SetItemText(GetPanelItem(ITEM_STATUS),
                Translate(record.kind == INFO_KIND_DOWNLOAD ? L"Downloading..." : L"Installing..."));
    if (CControlUI* timeLeft = GetPanelItem(ITEM_TIME_LEFT)) {
        if (!record.statusText.empty()) {
            // Visibility tells whether the widening is still due: after ResetPanel hides the item,
            // the first status text moves its right edge from, say, 300 to 400, and later ones
            // leave it there.
            if (!timeLeft->IsVisible()) {
                RECT rc = timeLeft->GetPos();
                rc.right += kStatusWidening;
                timeLeft->SetPos(rc);
                timeLeft->SetVisible(true);
            }
            timeLeft->SetText(record.statusText);
        } else {
            timeLeft->SetText(Utf8ToWide(record.timeLeftText));
        }
    }
    SetItemText(GetPanelItem(ITEM_SPEED), Utf8ToWide(record.speedText));
    SetItemText(GetPanelItem(ITEM_PERCENT), PercentText(record.percent));
}

void CDownloadUI::ResetPanel()
{
    if (!HasSubLayout())
        return;
    SetItemText(GetPanelItem(ITEM_STATUS), Translate(L"Please wait a moment..."));
    SetProgressValue(GetPanelItem(ITEM_PROGRESS), 0);
    // UpdatePanel shows the time-left item again with the first status text, but only sets the
    // speed's text, so the speed stays hidden.
    for (int index : {ITEM_TIME_LEFT, ITEM_SPEED})
        if (CControlUI* item = GetPanelItem(index))
            item->SetVisible(false);
    SetItemText(GetPanelItem(ITEM_PERCENT), L"0%");
}

void CDownloadUI::SetStatusText(const std::wstring& text)
{
    if (HasSubLayout())
        SetItemText(GetPanelItem(ITEM_STATUS), text);
}

void RegisterDownloadWindowControls(CControlRegistry& registry)
{
    RegisterControlClass<CDownloadUI>(registry, L"DownloadCtrl", CLASSNAME_EXACT);
}
