#include "acquisition/MsgManager.h"
#include "install_context/InstallPublic.h"
#include "installation/OLInteract.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Remembers what it was made with.
class CRecordingDriver : public IOLInteract {
public:
    CRecordingDriver(const std::wstring& installer, const std::wstring& progress, const std::wstring& label)
        : IOLInteract(installer, progress, label, {})
    {
    }
    bool Run() override { return false; }
    double GetPercent() override { return 0; }
};

// A controller made over a context and a registry of its caller's takes the driver spec and the progress file
// from that context and makes the driver with that registry; the process-wide ones play no part.
TEST(ControllerContext, QueuedDriverComesFromTheGivenContextAndRegistry)
{
    CInstallPublic own;
    own.SetWorkDir(L"/w/own/");
    own.SetConfigExtra(L"setup.run", L"CRecordingOLInteract,Product");
    std::wstring seenProgress;
    std::wstring seenLabel;
    std::wstring seenInstaller;
    OLInteractFactory registry(own);
    registry.Register(L"CRecordingOLInteract",
                      [&](const std::wstring& installer, const std::wstring& progress, const std::wstring& label,
                          const ProgressCallback&) -> IOLInteract* {
                          seenInstaller = installer;
                          seenProgress = progress;
                          seenLabel = label;
                          return new CRecordingDriver(installer, progress, label);
                      });
    {
        CFStream merger;
        CMsgManager controller(own, registry, merger);
        controller.AddInstaller(L"/d/setup.run");
        controller.ClearInstallers();
    }
    EXPECT_EQ(seenInstaller, L"/d/setup.run");
    EXPECT_EQ(seenProgress, L"/w/own/progress.txt");
    EXPECT_EQ(seenLabel, L"Product");
}

} // namespace
