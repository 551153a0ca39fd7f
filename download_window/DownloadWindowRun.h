#pragma once
// Start-up's step for the download window.
#include "download_window/DownloadFrame.h"

#include <memory>

// Creates the download window ("Online Download", 650 × 520) over the run's controller, download settings and
// install context, moves it without resizing to the context's `windowPos`, shows it and runs the message loop
// until the window ends the loop (closed, or "Start Now"). Returns the window object, null when the window
// could not be created (nothing is shown then). The controller's threads may still post into the object: the
// caller destroys it only after the pipeline controller.
std::unique_ptr<CDownloadFrame> RunDownloadWindow(CMsgManager& controller, CDownloadSettings& settings,
                                                  CInstallPublic& context);
