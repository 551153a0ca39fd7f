/*
 * Prepares, drives and takes down a real setup window for each test. SetUp fixes the video driver,
 * the locale and the install context; OpenWindow then builds the window from them, so a test that
 * wants another environment changes it before that call. Dialogs run their own modal loop and are
 * answered from the idle hook, which has to be armed before the click that opens them.
 */
#include "tests/setup_window/SetupWindowFixture.h"

#include "common/TextHelpers.h"
#include "platform/Folders.h"
#include "window_common/WindowFrame.h"
#include "toolkit/WindowSystem.h"

#include <filesystem>

using namespace DuiLib;

std::wstring SetupWindowTest::Wide(const std::string& text)
{
    return Utf8ToWide(text);
}

void SetupWindowTest::SetUp()
{
    user_.Env().Set("SDL_VIDEODRIVER", "offscreen");
    // Both variables outrank LANG, so they have to go before LANG can decide the language.
    user_.Env().Set("LC_ALL", std::nullopt);
    user_.Env().Set("LC_MESSAGES", std::nullopt);
    user_.Env().Set("LANG", "en_US.UTF-8");
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + L"skin_anima/");
    context_.LoadConfig(CPaintManagerUI::GetInstancePath());
    // Never the machine's program folder: a private one stands in for it.
    std::filesystem::create_directories(Path("programs"));
    programFiles_ = Wide(Path("programs"));
    context_.SetInstallDir(programFiles_);
    context_.SetProgramFilesDir(programFiles_);
    context_.SetChoice(0);
    context_.SetInstallerLanguage(L"english");
    context_.SetAgreeImprove(true);
}

void SetupWindowTest::TearDown()
{
    UITesting::ResumeSession();
    // The hook may hold references to locals of the finished test, so it goes before Drain runs
    // the loop again.
    UITesting::SetIdleHook({});
    if (IsWindow(hWnd_)) {
        DestroyWindow(hWnd_);
        Drain();
    }
    window_.reset();
    // Takes a quit request that is still pending, which would otherwise reach the next test's
    // loop.
    UITesting::TakeQuit();
}

void SetupWindowTest::OpenWindow()
{
    window_ = std::make_unique<CMainWindow>(context_, languages_);
    hWnd_ = window_->Create(nullptr, L"Online installation", kSetupDialogStyle, 0, 0, 0, 650, 520);
    ASSERT_NE(hWnd_, nullptr);
    window_->CenterWindow();
    window_->ShowWindow(true, true);
    auto* combo = static_cast<CComboUI*>(Control(L"Languagecombo"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(Pump([&] { return combo->GetCurSel() == 0; })) << "the start-up timer never selected a language";
}

bool SetupWindowTest::Click(const wchar_t* name, const std::function<bool()>& done)
{
    CControlUI* control = Control(name);
    return control && UITesting::ClickControl(control) && Pump(done);
}

CControlUI* SetupWindowTest::DialogControl(HWND dialog, const wchar_t* name)
{
    CPaintManagerUI* manager = WindowSystem::GetPainter(dialog);
    return manager ? manager->FindControl(name) : nullptr;
}

void SetupWindowTest::WhenDialogOpens(const wchar_t* className, std::function<void(HWND)> onDialog)
{
    dialogHandled_ = false;
    // The hook outlives this call, so it keeps its own copy of the name instead of the caller's
    // pointer.
    std::wstring cls = className;
    UITesting::SetIdleHook([this, cls, onDialog] {
        HWND dialog = Dialog(cls.c_str());
        if (dialog && !dialogHandled_) {
            // Set before the call, so that a hook round started from inside onDialog does not run
            // it a second time.
            dialogHandled_ = true;
            onDialog(dialog);
        }
    });
}

void SetupWindowTest::AnswerDialog(const wchar_t* className, const wchar_t* button)
{
    std::wstring name = button;
    WhenDialogOpens(className, [name](HWND dialog) { UITesting::ClickControl(DialogControl(dialog, name.c_str())); });
}

RECT SetupWindowTest::WindowRect() const
{
    RECT rc;
    GetWindowRect(hWnd_, &rc);
    return rc;
}
