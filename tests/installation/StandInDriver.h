#pragma once
// A stand-in installer driver for tests of what runs drivers (the download session, the download window):
// it starts no installer. What it does in place of one is the test's (write the program file, note the call,
// fail), and then it reports progress the way a driver does.
#include "installation/OLInteract.h"

#include <functional>
#include <string>
#include <vector>

class CStandInDriver : public IOLInteract {
public:
    // What Run() does in place of an installer, given the installer's path; its answer is Run()'s. Called on
    // the thread that runs the driver (the controller's installation thread).
    using Action = std::function<bool(const std::wstring& installerPath)>;

    // A driver for `installerPath` whose Run() calls `action` and, when that succeeds, reports each figure of
    // `reports` (percent, in order) under the driver's label through `onProgress`.
    CStandInDriver(const std::wstring& installerPath, const std::wstring& progressFile, const std::wstring& label,
                   const ProgressCallback& onProgress, Action action, std::vector<double> reports);

    bool Run() override;
    // Always 100: the stand-in has nothing left to do once it has run.
    double GetPercent() override { return 100.0; }

private:
    Action action_;
    std::vector<double> reports_;
};

// The creator to register under a driver name: each driver it makes runs `action` and reports `reports`
// (see CStandInDriver). The caller of the creator owns the driver, as with every creator.
OLInteractCreator StandInDriverCreator(CStandInDriver::Action action, std::vector<double> reports);
