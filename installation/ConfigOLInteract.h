#pragma once
// The product installer's driver: runs the installer silently and follows the progress file it writes.
#include "installation/OLInteract.h"

#include <string>

class CConfigOLInteract : public IOLInteract {
public:
    CConfigOLInteract(const std::wstring& installerPath, const std::wstring& progressFile, const std::wstring& label,
                      const ProgressCallback& onProgress);
    // Joins the poller when the caller did not (a joinable thread must never be destroyed).
    ~CConfigOLInteract() override;

    // Stops a running copy of the product, starts the installer (when its signature is trusted and its
    // parameter text fits) and waits for it to end. Always true: the outcome is judged by the program file.
    bool Run() override;
    // The percent on the first line of a fresh copy of the progress file; 0 (and no report) when the file is
    // missing, unreadable or empty. Reports (display name, value) otherwise.
    double GetPercent() override;

private:
    void PollProgress();
};
