#pragma once
// CDownloadUI: the progress panel's place in the download window's layout ("DownloadCtrl"). A plain
// container with no state or behaviour of its own; the window fills it with the panel's sub-layout.
#include "toolkit/UIContainer.h"

class CDownloadUI : public DuiLib::CContainerUI {
};

// Registers CDownloadUI with the control registry for the element "DownloadCtrl" (exact spelling).
// Programs and tools that build the download window's layouts call this once at start.
void RegisterDownloadWindowControls();
