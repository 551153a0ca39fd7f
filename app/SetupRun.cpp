/*
 * Constructs and destroys the run where CDownloadFrame is a complete type, as its unique_ptr
 * needs.
 */
#include "app/SetupRun.h"

#include "download_window/DownloadFrame.h"

CSetupRun::CSetupRun() = default;

CSetupRun::~CSetupRun() = default;

void CSetupRun::KeepDownloadWindow(std::unique_ptr<CDownloadFrame> window)
{
    downloadWindow_ = std::move(window);
}
