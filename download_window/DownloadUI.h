#pragma once
// CDownloadUI: the progress panel of the download window's downloading page ("DownloadCtrl"). A plain
// container without state of its own: its one child is the root of "Download_SubUI.xml", whose five items,
// in this order, show the status line, the progress bar, the time left, the speed and the percentage. The
// panel computes nothing; it shows the controller's progress records as they are.
#include "acquisition/DownloadTypes.h"
#include "toolkit/UIContainer.h"
#include "toolkit/UIControlRegistry.h"

#include <string>

class CDownloadUI : public DuiLib::CContainerUI {
public:
    // Item indexes of the sub-layout.
    enum : int { ITEM_STATUS = 0, ITEM_PROGRESS = 1, ITEM_TIME_LEFT = 2, ITEM_SPEED = 3, ITEM_PERCENT = 4 };
    // How much the time-left item widens when it first shows an installation status.
    static constexpr int kStatusWidening = 100;

    // Fills an empty panel once: builds "Download_SubUI.xml" from `controls` (no callback, no paint manager),
    // names its root "", sets "Downloading...", 0, "00:00:00", "0KB/s" and "0%", and adds it as the panel's
    // child. False, adding nothing, when the sub-layout does not build or the panel is filled already. Window
    // thread.
    bool BuildPanel(const DuiLib::CControlRegistry& controls);
    // Whether the sub-layout is in place (records and resets are ignored without it).
    bool HasSubLayout() const;
    // Shows one record: the bar and the percentage from `percent` (truncated), the status from `kind`, the
    // speed text, and the time left or, when the record carries one, its status text in that place (the
    // item is widened and shown the first time it is found hidden). Missing items are skipped. Window thread.
    void UpdatePanel(const _tagDownloadInfo& record);
    // Prepares the panel for installation: "Please wait a moment...", bar 0, time and speed hidden, "0%".
    // Window thread.
    void ResetPanel();
    // Sets the status line (item 0) to `text`. Window thread.
    void SetStatusText(const std::wstring& text);
    // Item `index` of the sub-layout; null when the panel or the item is missing.
    DuiLib::CControlUI* GetPanelItem(int index) const;
};

// Registers CDownloadUI with `registry` for the element "DownloadCtrl" (exact spelling). Programs and tools
// that build the download window's layouts call this once at start, with the registry they build from.
void RegisterDownloadWindowControls(DuiLib::CControlRegistry& registry);
