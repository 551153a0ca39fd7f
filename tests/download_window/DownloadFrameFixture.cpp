#include "tests/download_window/DownloadFrameFixture.h"

#include "acquisition/DownloadSettings.h"
#include "acquisition/FStream.h"
#include "acquisition/MsgManager.h"
#include "anim_layout/AnimLayout.h"
#include "common/TextHelpers.h"
#include "installation/OLInteract.h"
#include "platform/SystemInfo.h"
#include "tests/installation/StandInDriver.h"
#include "toolkit/ToolkitContext.h"
#include "window_common/WindowFrame.h"
#include "toolkit/WindowSystem.h"

#include <atomic>
#include <filesystem>
#include <fstream>

using namespace DuiLib;

namespace {

// Atomic, so the setter and the driver callback may run on different threads.
std::atomic<E_STAND_IN> gBehaviour{STAND_IN_INSTALLS};

// The stand-in's installation: unless told to fail, a program that notes each start in the mark file.
bool InstallMarkingProgram(CInstallPublic& context)
{
    // Fails before writing, so a failed installation leaves no new program behind.
    if (gBehaviour.load() == STAND_IN_FAILS)
        return false;
    std::string program = WideToUtf8(context.GetInstallDir() + context.GetDefaultExeName());
    rsxtest::WriteScript(program, "echo started >> \"$RSX_FRAME_PROGRAM_MARK\"\n");
    return true;
}

std::string ManifestName() { return IsNative64BitSystem() ? "rsx_setup_trial_x64.ini" : "rsx_setup_trial_x86.ini"; }

} // namespace

void SetStandInBehaviour(E_STAND_IN behaviour) { gBehaviour = behaviour; }

void DownloadFrameTest::SetUp()
{
    CServerTest::SetUp();
    // A skip in the base SetUp returns only from that function, so the rest must be left out here.
    if (IsSkipped())
        return;
    user_->Env().Set("SDL_VIDEODRIVER", "offscreen");
    // LC_ALL and LC_MESSAGES outrank LANG, so they are cleared for en_US to decide the language;
    // the tests compare English captions.
    user_->Env().Set("LC_ALL", std::nullopt);
    user_->Env().Set("LC_MESSAGES", std::nullopt);
    user_->Env().Set("LANG", "en_US.UTF-8");
    user_->Env().Set("RSX_FRAME_PROGRAM_MARK", Path("program-started"));
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + L"skin_anima/");
    RegisterDownloadWindowControls(CToolkitContext::Current().Controls());
    RegisterAnimLayout(CToolkitContext::Current().Controls());
    context_.LoadConfig(CPaintManagerUI::GetInstancePath());
    // The download settings come from the test, not from the shipped settings file.
    context_.SetConfigPath({});
    settings_.SetServerHost("127.0.0.1:" + std::to_string(acqtest::Servers().nginxPort));
    std::filesystem::create_directories(Path("programs"));
    context_.SetInstallDir(Utf8ToWide(Path("programs")));
    // Directory and name are joined without a separator, so the slash belongs to the name:
    // ".../programs" + "/restorix".
    context_.SetDefaultExeName(L"/restorix");
    context_.ClearConfigExtras();
    // Must match the name registered with drivers_ below.
    context_.SetConfigExtra(L"exe", L"CTestOLInteract");
    context_.SetChoice(1);
    context_.SetRunPhase(1);
    context_.SetWindowPos(_tagWindowPos{40, 30});
    SetStandInBehaviour(STAND_IN_INSTALLS);
    drivers_.Register(L"CTestOLInteract",
                      StandInDriverCreator([this](const std::wstring&) { return InstallMarkingProgram(context_); },
                                           {50.0, 100.0}));
    // The document root outlasts a test; a leftover manifest would break those that start without
    // one.
    RemoveManifest();
}

void DownloadFrameTest::TearDown()
{
    UITesting::ResumeSession();
    // The hook may capture this fixture, so it goes before the fixture does.
    UITesting::SetIdleHook({});
    if (IsWindow(hWnd_)) {
        DestroyWindow(hWnd_);
        // Handles messages left by the destruction while frame_ still exists.
        Drain();
    }
    // Consumes a pending quit so that it cannot reach the next test.
    UITesting::TakeQuit();
    EndRun();
    CDownloadFrame::SetCarouselIntervalForTests(CDownloadFrame::kCarouselIntervalMs);
    RemoveManifest();
    CServerTest::TearDown();
}

void DownloadFrameTest::EndRun()
{
    controller_.reset();
    frame_.reset();
    merger_.reset();
}

void DownloadFrameTest::OpenFrame()
{
    // A test that resets only frame_ reopens the window over the same controller.
    if (!controller_) {
        merger_ = std::make_unique<CFStream>();
        controller_ = std::make_unique<CMsgManager>(context_, drivers_, *merger_);
    }
    frame_ = std::make_unique<CDownloadFrame>(*controller_, settings_, context_);
    hWnd_ = frame_->Create(nullptr, L"Online Download", kSetupDialogStyle, 0, 0, 0, 650, 520);
    ASSERT_NE(hWnd_, nullptr);
    // SWP_NOSIZE ignores the zero extents, keeping 650 by 520.
    SetWindowPos(hWnd_, nullptr, context_.GetWindowPos().left, context_.GetWindowPos().top, 0, 0, SWP_NOSIZE);
    ShowWindow(hWnd_, SW_SHOW);
}

std::wstring DownloadFrameTest::PanelText(int item)
{
    CDownloadUI* panel = Panel();
    CControlUI* control = panel ? panel->GetPanelItem(item) : nullptr;
    // A missing panel or item yields a text that fails the comparison instead of a null access.
    return control ? control->GetText() : L"(missing)";
}

bool DownloadFrameTest::Pump(const std::function<bool()>& done)
{
    return UITesting::PumpUntil(done, 6000);
}

bool DownloadFrameTest::Click(const wchar_t* name, const std::function<bool()>& done)
{
    CControlUI* control = Control(name);
    // `done` is pumped only if the control exists and took the click.
    return control && UITesting::ClickControl(control) && Pump(done);
}

// Call it before the click that opens the dialog: the idle hook finds the dialog later, retries
// until the button takes a click, then stays inert through dialogHandled_.
void DownloadFrameTest::AnswerCloseDialog(const wchar_t* button)
{
    dialogHandled_ = false;
    // Copied because the hook outlives this call.
    std::wstring name = button;
    UITesting::SetIdleHook([this, name] {
        HWND dialog = FindWindow(L"CloseDialog", nullptr);
        if (!dialog || dialogHandled_)
            return;
        CPaintManagerUI* manager = WindowSystem::GetPainter(dialog);
        CControlUI* answer = manager ? manager->FindControl(name) : nullptr;
        if (answer && UITesting::ClickControl(answer))
            dialogHandled_ = true;
    });
}

// Addresses A and B with offline O give "url=A,B", then "offline=O" on its own line.
void DownloadFrameTest::ServeManifest(const std::vector<std::string>& urls, const std::string& offline)
{
    std::string text = "[setup]\r\nurl=";
    for (size_t i = 0; i < urls.size(); ++i)
        text += (i ? "," : "") + urls[i];
    // The offline address runs to the end of the manifest: nothing may follow it.
    if (!offline.empty())
        text += "\r\noffline=" + offline;
    acqtest::ServeFromNginx("download/rsx8/" + ManifestName(), text);
}

void DownloadFrameTest::RemoveManifest()
{
    // With an error code, remove does not throw on failure.
    std::error_code ec;
    std::filesystem::remove(acqtest::DocRoot() + "download/rsx8/" + ManifestName(), ec);
}

std::string DownloadFrameTest::ProgramPath() const
{
    return WideToUtf8(context_.GetInstallDir() + context_.GetDefaultExeName());
}
