#pragma once
// Runs the real setup window in-process under SDL's offscreen driver, with the shipped skin, a private user
// and a private program folder. Dialogs are answered from the message loops' idle hook, as a user would
// click them while their modal loop runs.
#include "install_context/InstallPublic.h"
#include "settings/LanguageTable.h"
#include "setup_window/MainWindow.h"
#include "tests/support/TestSupport.h"
#include "toolkit/UIlib.h"
#include "toolkit/UITesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class SetupWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates, centres and shows the setup window, then runs it until its start-up timer has fired.
    void OpenWindow();
    DuiLib::CControlUI* Control(const wchar_t* name) { return window_->GetPaintManager().FindControl(name); }
    // Clicks a control of the setup window and runs the loop until `done` holds.
    bool Click(const wchar_t* name, const std::function<bool()>& done);
    // Runs the loops until `done` holds (false when it never does).
    static bool Pump(const std::function<bool()>& done) { return DuiLib::UITesting::PumpUntil(done, 1500); }
    // Handles what is waiting and a few idle rounds more.
    static void Drain() { DuiLib::UITesting::PumpUntil([] { return false; }, 40); }
    // The live dialog window of that class, or null.
    static DuiLib::HWND Dialog(const wchar_t* className) { return DuiLib::FindWindow(className, nullptr); }
    static DuiLib::CControlUI* DialogControl(DuiLib::HWND dialog, const wchar_t* name);
    // Arms the idle hook: once the dialog of `className` is up, `onDialog` runs once with its window.
    void WhenDialogOpens(const wchar_t* className, std::function<void(DuiLib::HWND)> onDialog);
    // Once the dialog is up, clicks its button `button`.
    void AnswerDialog(const wchar_t* className, const wchar_t* button);
    bool WindowGone() const { return !DuiLib::IsWindow(hWnd_); }
    DuiLib::RECT WindowRect() const;
    std::string Path(const std::string& relative) const { return user_.Root() + "/" + relative; }
    static std::wstring Wide(const std::string& text);

    rsxtest::CIsolatedUser user_;
    // The run's objects the window is given, fresh for each test.
    CInstallPublic context_;
    CLanguageTable languages_;
    std::unique_ptr<CMainWindow> window_;
    DuiLib::HWND hWnd_ = nullptr;
    std::wstring programFiles_;
    bool dialogHandled_ = false;
};
