#pragma once
// What the download session asks of the window that shows it. Every call may come from a worker thread
// (the manifest thread, the report thread, a job's worker, the merger or an installation thread): an
// implementation only records what it needs and posts to its own thread; it never calls back into the session
// or the controller from inside the call.
#include "acquisition/DownloadTypes.h"

class IDownloadView {
public:
    virtual ~IDownloadView() = default;
    // A new progress record waits in the session (GetLatestInfo).
    virtual void PostDownloadInfo() = 0;
    // The controller reached `step`.
    virtual void PostStep(int step) = 0;
    // The download failed (a rejected manifest: step 0; a job gave up: its step).
    virtual void PostDownloadFailed(int step) = 0;
    // Nothing needs downloading: prepare the progress panel for installation and show the carousel.
    virtual void PostPrepareInstall() = 0;
    // A manifest was accepted: restart the carousel timer.
    virtual void PostRestartCarousel() = 0;
};
