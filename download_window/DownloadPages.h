#pragma once
// The controls of the download window's four pages: which named areas each page shows or hides and its
// background picture. The window adds what belongs to the run (runPhase, stopping downloads, the carousel
// timer); review tools use this alone to draw a page.
#include "toolkit/UIManager.h"

#include <string>

enum E_DOWNLOAD_PAGE { PAGE_DOWNLOADING, PAGE_OFFLINE, PAGE_FINISHED, PAGE_INSTALL_ERROR };

// Shows and hides the page's controls in `manager`'s tree and sets the background of
// "VerticalLayout_background"; controls the layout lacks are skipped, controls a page does not name keep
// their state. Window thread.
void ShowPageControls(DuiLib::CPaintManagerUI& manager, E_DOWNLOAD_PAGE page);
// The page named "downloading", "offline", "complete" or "installfailed"; false for any other name.
bool ParseDownloadPage(const std::string& name, E_DOWNLOAD_PAGE& page);
