#pragma once
// Runs the real download window in-process under SDL's offscreen driver with the shipped skin, a private user
// and the HTTPS test servers. The manifest address of this machine points at the test nginx; installer
// drivers are a stand-in registered here (the real drivers run in the whole-program tests).
#include "acquisition/FStream.h"
#include "acquisition/MsgManager.h"
#include "download_window/DownloadFrame.h"
#include "download_window/DownloadUI.h"
#include "install_context/InstallPublic.h"
#include "installation/OLInteract.h"
#include "tests/acquisition/ServerFixture.h"
#include "toolkit/UIlib.h"
#include "toolkit/UITesting.h"

#include <functional>
#include <memory>
#include <string>

class DownloadFrameTest : public acqtest::CServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the download window at the install context's windowPos over the test's controller (made anew
    // after EndRun) and shows it.
    void OpenFrame();
    // Ends the run as the program's exit does: the controller first (its threads post into the window object
    // until it is gone), then the window and the merger.
    void EndRun();
    DuiLib::CControlUI* Control(const wchar_t* name) { return frame_->GetPaintManager().FindControl(name); }
    bool Visible(const wchar_t* name)
    {
        DuiLib::CControlUI* control = Control(name);
        return control && control->IsVisible();
    }
    CDownloadUI* Panel() { return dynamic_cast<CDownloadUI*>(Control(L"DownloadCtrl")); }
    std::wstring PanelText(int item);
    // Clicks a control of the window and runs the loop until `done` holds.
    bool Click(const wchar_t* name, const std::function<bool()>& done);
    // Runs the loops until `done` holds (false when it never does within about a minute).
    static bool Pump(const std::function<bool()>& done);
    static void Drain() { DuiLib::UITesting::PumpUntil([] { return false; }, 30); }
    // Once the close dialog is up, clicks its button `button`.
    void AnswerCloseDialog(const wchar_t* button);
    bool WindowGone() const { return !DuiLib::IsWindow(hWnd_); }
    // Posts one of the window's private messages as the session would.
    void PostToFrame(DuiLib::UINT message, DuiLib::LPARAM lParam) { DuiLib::PostMessage(hWnd_, message, message, lParam); }

    // Serves the manifest of this machine on nginx, listing `urls`.
    void ServeManifest(const std::vector<std::string>& urls, const std::string& offline = "");
    void RemoveManifest();
    std::string Path(const std::string& relative) const { return user_->Root() + "/" + relative; }
    // The installed program's path; the stand-in driver writes it.
    std::string ProgramPath() const;

    // The driver registry (with the stand-in), the merger and the controller of the test's run.
    OLInteractFactory drivers_{context_};
    std::unique_ptr<CFStream> merger_;
    std::unique_ptr<CDownloadFrame> frame_;
    std::unique_ptr<CMsgManager> controller_;
    DuiLib::HWND hWnd_ = nullptr;
    bool dialogHandled_ = false;
};

// What the stand-in installer driver does for every file.
enum E_STAND_IN { STAND_IN_INSTALLS, STAND_IN_FAILS };
void SetStandInBehaviour(E_STAND_IN behaviour);
