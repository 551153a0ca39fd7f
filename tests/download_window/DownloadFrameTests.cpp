// The download window in-process against the HTTPS test servers: its pages, buttons, close guard, timers,
// progress panel and carousel, with a stand-in installer driver.
#include "acquisition/DownloadFile.h"
#include "acquisition/MsgManager.h"
#include "anim_layout/AnimLayout.h"
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "install_context/InstallPublic.h"
#include "tests/download_window/DownloadFrameFixture.h"
#include "toolkit/UIProgress.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace DuiLib;
using namespace acqtest;

namespace {

int ProgressValue(CDownloadUI* panel)
{
    CControlUI* item = panel ? panel->GetPanelItem(CDownloadUI::ITEM_PROGRESS) : nullptr;
    auto* progress = item ? static_cast<CProgressUI*>(item->GetInterface(L"Progress")) : nullptr;
    return progress ? progress->GetValue() : -1;
}

size_t Gets(const std::vector<std::string>& lines)
{
    size_t n = 0;
    for (const auto& line : lines)
        n += line.rfind("GET ", 0) == 0;
    return n;
}

bool AnyWorkerAlive(CDownloadSession& session)
{
    for (const auto& job : session.GetDownloadJobs())
        if (job->IsWorkerAlive())
            return true;
    return false;
}

} // namespace

// One whole run as the user sees it: the manifest cannot be had, the retry fetches it again, the files
// download with rising progress, the panel turns to installing, and the complete page starts the program.
TEST_F(DownloadFrameTest, RunFromAMissingManifestThroughRetryToTheCompletePageAndStartNow)
{
    OpenFrame();
    ASSERT_TRUE(Pump([&] { return frame_->GetSlideNumber() == 1; }));
    EXPECT_EQ(Control(L"AnimLayout")->GetBkImage(), L"file='Download_Pic1.png'");
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_STATUS), L"Downloading...");
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_TIME_LEFT), L"00:00:00");
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_SPEED), L"0KB/s");
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_PERCENT), L"0%");
    EXPECT_EQ(Control(L"StartNow")->GetText(), L"Start Now");
    RECT rc;
    ASSERT_TRUE(GetWindowRect(hWnd_, &rc));
    EXPECT_EQ(rc.left, 40);
    EXPECT_EQ(rc.top, 30);

    // No manifest on the server: the download-failed page.
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }));
    EXPECT_EQ(context_.GetRunPhase(), 3);
    EXPECT_EQ(Control(L"VerticalLayout_background")->GetBkImage(), L"file='NetFaild.png'");

    // The second file stalls after a third of its bytes until its attempt's time limit, so the panel shows
    // the download under way; the next attempt resumes and finishes it.
    CDownloadFile::SetAttemptTimeLimit(2);
    std::string a = UniqueName("alpha") + ".run", b = UniqueName("beta") + ".run";
    std::string aBytes = RandomBytes(3 * 1024 * 1024 + 11);
    std::string aUrl = ServeFromNginx(a, aBytes, 1711111111);
    ServeManifest({aUrl, FaultUrl("stall/600000/" + b)}, "https://www.brindlex.example/full.zip");

    ASSERT_TRUE(Click(L"Restartdownload", [&] { return Visible(L"DownloadCtrl"); }));
    EXPECT_EQ(context_.GetRunPhase(), 1);
    EXPECT_TRUE(Visible(L"minbtn"));
    EXPECT_FALSE(Visible(L"closebtn"));
    EXPECT_FALSE(Visible(L"Download_Page_Offline"));
    EXPECT_EQ(Control(L"VerticalLayout_background")->GetBkImage(), L"");

    // The panel follows the run: download records, then the installing state, then installation records.
    bool sawDownloading = false, sawInstalling = false;
    ASSERT_TRUE(Pump([&] {
        std::wstring status = PanelText(CDownloadUI::ITEM_STATUS);
        if (status == L"Downloading..." && ProgressValue(Panel()) > 0 && ProgressValue(Panel()) < 100)
            sawDownloading = true;
        if (status == L"Installing...")
            sawInstalling = true;
        return Visible(L"Download_Page_Over");
    }));
    EXPECT_TRUE(sawDownloading);
    EXPECT_TRUE(sawInstalling);
    EXPECT_EQ(FileSha256(WideToUtf8(DownloadsDir()) + a), Sha256(aBytes));
    EXPECT_EQ(FileSha256(WideToUtf8(DownloadsDir()) + b), Sha256(PatternBytes(0, 600000)));
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_STATUS), L"Installing...");
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_PERCENT), L"100%");
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_TIME_LEFT), L" ");
    EXPECT_FALSE(Panel()->GetPanelItem(CDownloadUI::ITEM_SPEED)->IsVisible());
    EXPECT_TRUE(Visible(L"StartNow"));
    EXPECT_TRUE(Visible(L"closebtn"));
    EXPECT_FALSE(Visible(L"DownloadCtrl"));
    EXPECT_FALSE(Visible(L"AnimLayout"));
    EXPECT_EQ(Control(L"VerticalLayout_background")->GetBkImage(), L"file='Download.png'");
    EXPECT_FALSE(KillTimer(hWnd_, CDownloadFrame::TIMER_CAROUSEL)) << "the carousel runs on the complete page";
    EXPECT_EQ(context_.GetOfflineLink(), L"https://www.brindlex.example/full.zip");

    ASSERT_TRUE(Click(L"StartNow", [] { return UITesting::TakeQuit(); }));
    EXPECT_TRUE(Pump([&] { return !ReadFile(Path("program-started")).empty(); }));
}

// Every page as the run's messages switch to it, from the downloading page as laid out.
TEST_F(DownloadFrameTest, EachMessageShowsItsPage)
{
    struct Row {
        UINT message;
        LPARAM lParam;
        std::vector<const wchar_t*> shown, hidden;
        const wchar_t* background;  // null: unchanged
        int runPhase;
    } rows[] = {
        {WM_DOWNLOAD_FAILED, 1,
         {L"HorzontalLayout_Download_Offline", L"Title", L"Download_Page_Offline", L"closebtn", L"Offlinedownload",
          L"Restartdownload"},
         {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"AnimLayout", L"minbtn"},
         L"file='NetFaild.png'", 3},
        {WM_MSG_STEP, MSG_STEP_INSTALL_SUCCEEDED,
         {L"Title", L"Download_Page_Over", L"StartNow", L"closebtn"},
         {L"DownloadCtrl", L"AnimLayout", L"Download_Page_Offline", L"minbtn"},
         L"file='Download.png'", 1},
        {WM_MSG_STEP, MSG_STEP_INSTALL_FAILED,
         {L"HorzontalLayout_Install_Error", L"Title", L"Download_Page_Error", L"closebtn", L"RestartInstall",
          L"OfflinedownloadInstall"},
         {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"HorzontalLayout_Download_Offline", L"AnimLayout",
          L"Download_Page_Nomal", L"Download_Page_Over", L"minbtn"},
         L"file='InstallFaild.png'", 3},
        {WM_MSG_STEP, 7, {L"DownloadCtrl", L"AnimLayout", L"minbtn"}, {L"closebtn", L"Title", L"StartNow"}, L"", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.message) + " " + std::to_string(row.lParam));
        context_.SetRunPhase(1);
        OpenFrame();
        KillTimer(hWnd_, CDownloadFrame::TIMER_FETCH_MANIFEST);
        PostToFrame(WM_RESTART_CAROUSEL, 0);
        PostToFrame(row.message, row.lParam);
        Drain();
        for (const wchar_t* name : row.shown)
            EXPECT_TRUE(Visible(name)) << WideToUtf8(name);
        for (const wchar_t* name : row.hidden)
            EXPECT_FALSE(Visible(name)) << WideToUtf8(name);
        EXPECT_EQ(Control(L"VerticalLayout_background")->GetBkImage(), row.background);
        EXPECT_EQ(context_.GetRunPhase(), row.runPhase);
        bool carouselRuns = KillTimer(hWnd_, CDownloadFrame::TIMER_CAROUSEL);
        EXPECT_EQ(carouselRuns, std::wstring(row.background).empty());
        DestroyWindow(hWnd_);
        Drain();
        frame_.reset();
    }
}

// Alt+F4 and the system close command wait while work runs; they close an idle window and a failure page.
// Two files weigh half each: one complete and one stalled at a third of its bytes make 66 %.
TEST_F(DownloadFrameTest, CloseGuardHoldsTheWindowWhileDownloadingAndProgressIsWeightedByFile)
{
    OpenFrame();
    KillTimer(hWnd_, CDownloadFrame::TIMER_FETCH_MANIFEST);
    SendMessage(hWnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WindowGone()) << "an idle window (no manifest yet) closes";
    frame_.reset();

    std::string small = UniqueName("small") + ".run";
    std::string stalled = UniqueName("stalled") + ".run";
    ServeManifest({FaultUrl("ok/1000/" + small), FaultUrl("stall/300000/" + stalled)});
    OpenFrame();
    ASSERT_TRUE(Pump([&] { return PanelText(CDownloadUI::ITEM_PERCENT) == L"66%"; }))
        << WideToUtf8(PanelText(CDownloadUI::ITEM_PERCENT));
    EXPECT_EQ(ProgressValue(Panel()), 66);
    EXPECT_EQ(controller_->GetStage(), STAGE_DOWNLOADING);
    SendMessage(hWnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessage(hWnd_, WM_CLOSE, 0, 0);
    Drain();
    EXPECT_FALSE(WindowGone()) << "the window closed while downloading";

    PostToFrame(WM_DOWNLOAD_FAILED, 1);
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }));
    ASSERT_TRUE(Pump([&] { return !AnyWorkerAlive(frame_->GetSession()); })) << "the failure page stops the jobs";
    SendMessage(hWnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WindowGone());
}

// The close button asks first while runPhase is 1; each answer does what its button says.
TEST_F(DownloadFrameTest, CloseButtonOnTheCompletePageFollowsTheCloseDialog)
{
    rsxtest::WriteScript(ProgramPath(), "echo started >> \"$RSX_FRAME_PROGRAM_MARK\"\n");
    struct Row {
        const wchar_t* answer;
        bool closes;
        bool starts;
    } rows[] = {{L"closebtn", false, false}, {L"Quitbtn", true, false}, {L"Cancelbtn", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.answer));
        std::filesystem::remove(Path("program-started"));
        context_.SetChoice(1);
        OpenFrame();
        KillTimer(hWnd_, CDownloadFrame::TIMER_FETCH_MANIFEST);
        PostToFrame(WM_MSG_STEP, MSG_STEP_INSTALL_SUCCEEDED);
        ASSERT_TRUE(Pump([&] { return Visible(L"closebtn"); }));
        AnswerCloseDialog(row.answer);
        ASSERT_TRUE(Click(L"closebtn", [&] { return dialogHandled_ && !FindWindow(L"CloseDialog", nullptr); }));
        UITesting::SetIdleHook({});
        Drain();
        EXPECT_EQ(WindowGone(), row.closes);
        if (row.starts)
            EXPECT_TRUE(Pump([&] { return !ReadFile(Path("program-started")).empty(); }));
        else
            EXPECT_TRUE(ReadFile(Path("program-started")).empty());
        if (!WindowGone())
            DestroyWindow(hWnd_);
        Drain();
        frame_.reset();
    }
}

// A skin that shows the close button while downloading: after the user confirms, the run stops and the
// window closes (the close guard would otherwise keep a window whose work was just stopped).
TEST_F(DownloadFrameTest, ConfirmedCloseDuringTheDownloadStopsTheJobsAndCloses)
{
    for (const wchar_t* answer : {L"closebtn", L"Quitbtn"}) {
        SCOPED_TRACE(WideToUtf8(answer));
        ServeManifest({FaultUrl("stall/300000/" + UniqueName("held") + ".run")});
        context_.SetChoice(1);
        OpenFrame();
        ASSERT_TRUE(Pump([&] { return AnyWorkerAlive(frame_->GetSession()); }));
        Control(L"minbtn")->SetVisible(false);
        Control(L"closebtn")->SetVisible(true);
        AnswerCloseDialog(answer);
        ASSERT_TRUE(Click(L"closebtn", [&] { return dialogHandled_ && !FindWindow(L"CloseDialog", nullptr); }));
        UITesting::SetIdleHook({});
        Drain();
        bool quit = std::wstring(answer) == L"Quitbtn";
        EXPECT_EQ(WindowGone(), quit);
        EXPECT_EQ(AnyWorkerAlive(frame_->GetSession()), !quit);
        if (!WindowGone())
            DestroyWindow(hWnd_);
        Drain();
        EndRun();
    }
}

// Everything listed is already complete in the Downloads folder: nothing is fetched, the panel is made ready
// for installing at once, and with no driver the installation ends straight away on the page the program
// file decides; the progress files are gone afterwards.
TEST_F(DownloadFrameTest, NothingToDownloadAndNoDriverGoesStraightToTheResultPage)
{
    struct Row {
        bool programExists;
        const wchar_t* page;
    } rows[] = {{false, L"Download_Page_Error"}, {true, L"Download_Page_Over"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.programExists);
        context_.ClearConfigExtras();  // no driver for any file
        std::filesystem::remove(ProgramPath());
        if (row.programExists)
            rsxtest::WriteScript(ProgramPath(), "exit 0\n");
        std::string name = UniqueName("present") + ".run", bytes = RandomBytes(5000);
        ServeManifest({ServeFromNginx(name, bytes, 1733333333)});
        std::string local = WideToUtf8(DownloadsDir()) + name;
        WriteFile(local, bytes);
        SetFileWriteTime(Utf8ToWide(local), 1733333333);
        std::string progress = WideToUtf8(context_.GetWorkDir()) + "progress.txt";
        WriteFile(progress, "50");
        WriteFile(progress + "1", "50");

        OpenFrame();
        ASSERT_TRUE(Pump([&] { return Visible(row.page); }));
        EXPECT_EQ(Gets(AccessLog(name)), 0u);
        EXPECT_TRUE(frame_->GetSession().GetDownloadJobs().empty());
        EXPECT_EQ(PanelText(CDownloadUI::ITEM_STATUS), L"Please wait a moment...");
        EXPECT_EQ(PanelText(CDownloadUI::ITEM_PERCENT), L"0%");
        EXPECT_FALSE(std::filesystem::exists(progress));
        EXPECT_FALSE(std::filesystem::exists(progress + "1"));
        DestroyWindow(hWnd_);
        Drain();
        EndRun();
    }
}

// A job that gives up shows the failure page; the retry restarts the accepted plan's jobs (no new manifest),
// and a new failure shows the page again.
TEST_F(DownloadFrameTest, RetryAfterAJobGaveUpRestartsTheJobsOfTheAcceptedManifest)
{
    std::string name = UniqueName("busy") + ".run";
    ServeManifest({FaultUrl("error503/5000/" + name)});
    OpenFrame();
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }));
    ASSERT_TRUE(Pump([&] { return !AnyWorkerAlive(frame_->GetSession()); }));
    size_t before = Gets(FaultLog(name));
    size_t manifests = Gets(AccessLog("rsx_setup_trial"));
    EXPECT_GE(before, 3u);
    EXPECT_FALSE(frame_->GetSession().GetManifestUrl().empty());

    ASSERT_TRUE(Click(L"Restartdownload", [&] { return Visible(L"DownloadCtrl"); }));
    EXPECT_TRUE(KillTimer(hWnd_, CDownloadFrame::TIMER_CAROUSEL)) << "the retry restarts the carousel";
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }));
    EXPECT_GT(Gets(FaultLog(name)), before);
    EXPECT_EQ(Gets(AccessLog("rsx_setup_trial")), manifests) << "the manifest was fetched again";
}

// The offline buttons open the offline package's address with the desktop's opener; without one nothing runs.
TEST_F(DownloadFrameTest, OfflineDownloadOpensTheOfflineLinkWhenThereIsOne)
{
    std::string opened = Path("opened");
    rsxtest::WriteScript(Path("bin/xdg-open"), "echo \"$1\" >> \"" + opened + "\"\n");
    user_->Env().Set("PATH", Path("bin") + ":/usr/bin:/bin");
    for (const wchar_t* link : {L"", L"https://www.brindlex.example/full.zip"}) {
        context_.SetOfflineLink(link);
        OpenFrame();
        KillTimer(hWnd_, CDownloadFrame::TIMER_FETCH_MANIFEST);
        PostToFrame(WM_DOWNLOAD_FAILED, 0);
        ASSERT_TRUE(Pump([&] { return Visible(L"Offlinedownload"); }));
        ASSERT_TRUE(Click(L"Offlinedownload", [] { return true; }));
        Drain();
        DestroyWindow(hWnd_);
        Drain();
        frame_.reset();
    }
    EXPECT_TRUE(Pump([&] { return !ReadFile(opened).empty(); }));
    EXPECT_EQ(ReadFile(opened), "https://www.brindlex.example/full.zip\n");
}

// The progress panel shows each record as it is.
TEST_F(DownloadFrameTest, PanelShowsEachRecordAsItIs)
{
    OpenFrame();
    KillTimer(hWnd_, CDownloadFrame::TIMER_FETCH_MANIFEST);
    struct Row {
        double percent;
        int kind;
        const wchar_t* statusText;
        const char* speed;
        const char* timeLeft;
        int value;
        const wchar_t* status, *percentText, *timeText;
    } rows[] = {
        {99.9, INFO_KIND_DOWNLOAD, L"", "1.25MB/s", "00:01:05", 99, L"Downloading...", L"99%", L"00:01:05"},
        {100.0, INFO_KIND_DOWNLOAD, L"", "0.00B/s", "00:00:00", 100, L"Downloading...", L"100%", L"00:00:00"},
        {12.5, INFO_KIND_INSTALL, L"", "0.00B/s", "00:00:07", 12, L"Installing...", L"12%", L"00:00:07"},
    };
    for (const Row& row : rows) {
        _tagDownloadInfo info;
        info.percent = row.percent;
        info.kind = row.kind;
        info.statusText = row.statusText;
        info.speedText = row.speed;
        info.timeLeftText = row.timeLeft;
        frame_->GetSession().OnDownloadInfo(info);
        Drain();
        EXPECT_EQ(ProgressValue(Panel()), row.value);
        EXPECT_EQ(PanelText(CDownloadUI::ITEM_STATUS), row.status);
        EXPECT_EQ(PanelText(CDownloadUI::ITEM_PERCENT), row.percentText);
        EXPECT_EQ(PanelText(CDownloadUI::ITEM_TIME_LEFT), row.timeText);
        EXPECT_EQ(PanelText(CDownloadUI::ITEM_SPEED), Utf8ToWide(row.speed));
    }

    // Installing: the time-left item is hidden by the reset, then shown 100 pixels wider, once.
    PostToFrame(WM_MSG_STEP, MSG_STEP_DOWNLOAD_FINISHED);
    Drain();
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_STATUS), L"Please wait a moment...");
    PostToFrame(WM_MSG_STEP, MSG_STEP_INSTALL_BEGIN);
    Drain();
    CControlUI* timeLeft = Panel()->GetPanelItem(CDownloadUI::ITEM_TIME_LEFT);
    EXPECT_FALSE(timeLeft->IsVisible());
    EXPECT_FALSE(Panel()->GetPanelItem(CDownloadUI::ITEM_SPEED)->IsVisible());
    EXPECT_EQ(ProgressValue(Panel()), 0);
    EXPECT_EQ(PanelText(CDownloadUI::ITEM_PERCENT), L"0%");
    int width = timeLeft->GetWidth();
    for (double percent : {30.0, 60.0}) {
        _tagDownloadInfo info;
        info.kind = INFO_KIND_INSTALL;
        info.statusText = L" ";
        info.percent = percent;
        frame_->GetSession().OnDownloadInfo(info);
        Drain();
        EXPECT_TRUE(timeLeft->IsVisible());
        EXPECT_EQ(timeLeft->GetWidth(), width + CDownloadUI::kStatusWidening);
        EXPECT_EQ(PanelText(CDownloadUI::ITEM_TIME_LEFT), L" ");
    }
}

// The carousel advances 1, 2, 3, 4, 1 with the matching picture, and places its caption right-aligned at
// x 608 from y 95, the text 30 pixels below the title.
TEST_F(DownloadFrameTest, CarouselCyclesThroughFourSlidesAndPlacesItsCaption)
{
    CDownloadFrame::SetCarouselIntervalForTests(20);
    OpenFrame();
    KillTimer(hWnd_, CDownloadFrame::TIMER_FETCH_MANIFEST);
    ASSERT_TRUE(Pump([&] { return frame_->GetSlideNumber() == 1; }));
    PostToFrame(WM_RESTART_CAROUSEL, 0);
    std::vector<std::wstring> pictures{Control(L"AnimLayout")->GetBkImage()};
    std::vector<std::wstring> titles{Control(L"Download_PageAnima_Title")->GetText()};
    for (int expected : {2, 3, 4, 1}) {
        ASSERT_TRUE(Pump([&] { return frame_->GetSlideNumber() == expected; })) << expected;
        pictures.push_back(Control(L"AnimLayout")->GetBkImage());
        titles.push_back(Control(L"Download_PageAnima_Title")->GetText());
        KillTimer(hWnd_, CDownloadFrame::TIMER_CAROUSEL);
        CControlUI* title = Control(L"Download_PageAnima_Title");
        CControlUI* text = Control(L"Download_PageAnima_Text");
        EXPECT_EQ(title->GetPos().right, 608);
        EXPECT_EQ(title->GetPos().top, 95);
        EXPECT_GT(title->GetHeight(), 0);
        EXPECT_EQ(text->GetPos().right, 608);
        EXPECT_EQ(text->GetPos().top, title->GetPos().bottom + 30);
        EXPECT_GT(text->GetHeight(), title->GetHeight());
        PostToFrame(WM_RESTART_CAROUSEL, 0);
    }
    EXPECT_EQ(pictures, (std::vector<std::wstring>{L"file='Download_Pic1.png'", L"file='Download_Pic2.png'",
                                                   L"file='Download_Pic3.png'", L"file='Download_Pic4.png'",
                                                   L"file='Download_Pic1.png'"}));
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Powerful Data Recovery", L"Easy To Use",
                                                 L"Preview 70 Types Of Files", L"Quick Scan",
                                                 L"Powerful Data Recovery"}));
}

// The window goes while the first slide's transition plays: at the end of the session, which is handled once
// the transition is over, or destroyed outright by a paint of the transition, which takes the animated layout
// with it. Either way the slide ends without touching what went with the window, and the window is gone.
class DownloadFrameClosedMidTransition : public DownloadFrameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DownloadFrameClosedMidTransition, EndsTheSlideCleanlyAndTheWindowIsGone)
{
    const bool destroyFromThePaint = GetParam();
    OpenFrame();
    KillTimer(hWnd_, CDownloadFrame::TIMER_FETCH_MANIFEST);
    auto* anim = dynamic_cast<AnimLayout*>(Control(L"AnimLayout"));
    ASSERT_NE(anim, nullptr);
    int framesShown = 0;
    bool acted = false;
    UITesting::SetPresentHook([&](HWND, HBITMAP) {
        if (acted || !anim->IsPlaying() || ++framesShown < 3)
            return;
        acted = true;
        if (destroyFromThePaint)
            DestroyWindow(hWnd_);
        else
            UITesting::EndSession();
    });
    EXPECT_TRUE(Pump([&] { return WindowGone(); }));
    UITesting::SetPresentHook(nullptr);
    EXPECT_TRUE(acted) << "no transition played";
    EXPECT_EQ(frame_->GetSlideNumber(), 1);
}

INSTANTIATE_TEST_SUITE_P(Closes, DownloadFrameClosedMidTransition, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("DestroyedByAPaint") : std::string("EndOfTheSession");
                         });

TEST(CarouselCaption, PlacementFollowsTheMeasuredTextAndTheControlsWidths)
{
    struct Row {
        bool hasTitle;
        int titleWidth, titleHeight, textWidth;
        SIZE textSize;
        RECT title, text;
    } rows[] = {
        // A 24-pixel title: 95..119, the text from 149; 500 px of text at 200 px: 2 + 1 + 1 lines.
        {true, 344, 24, 200, {500, 18}, {264, 95, 608, 119}, {408, 149, 608, 149 + 4 * 18}},
        // Exactly 400 px: 2 + 1 lines.
        {true, 344, 24, 200, {400, 18}, {264, 95, 608, 119}, {408, 149, 608, 149 + 3 * 18}},
        // No title: the text starts 30 pixels below y 95.
        {false, 0, 0, 344, {100, 16}, {0, 0, 0, 0}, {264, 125, 608, 125 + 2 * 16}},
        // A text control without width counts as one line instead of dividing by zero.
        {true, 10, 20, 0, {100, 16}, {598, 95, 608, 115}, {608, 145, 608, 161}},
    };
    for (const Row& row : rows) {
        auto place = CDownloadFrame::PlaceCaption(row.hasTitle, row.titleWidth, row.titleHeight, row.textWidth, row.textSize);
        if (row.hasTitle) {
            EXPECT_EQ(place.title, row.title);
        }
        EXPECT_EQ(place.text, row.text);
    }
}

// The window's builder callback makes the two controls of the download window and leaves the rest.
TEST(DownloadBuilderCallback, MakesThePanelExactlyAndTheAnimatedLayoutInAnyCase)
{
    CDownload callback;
    struct Row {
        const wchar_t* element;
        const wchar_t* cls;  // null: left to the registry
    } rows[] = {{L"DownloadCtrl", L"ContainerUI"}, {L"downloadctrl", nullptr}, {L"AnimLayout", L"AnimLayoutUI"},
                {L"animlayout", L"AnimLayoutUI"}, {L"ANIMLAYOUT", L"AnimLayoutUI"}, {L"Button", nullptr}};
    for (const Row& row : rows) {
        std::unique_ptr<CControlUI> control(callback.CreateControl(row.element));
        if (!row.cls) {
            EXPECT_EQ(control, nullptr) << WideToUtf8(row.element);
            continue;
        }
        ASSERT_NE(control, nullptr) << WideToUtf8(row.element);
        EXPECT_EQ(control->GetClass(), row.cls);
    }
    std::unique_ptr<CControlUI> panel(callback.CreateControl(L"DownloadCtrl"));
    EXPECT_NE(dynamic_cast<CDownloadUI*>(panel.get()), nullptr);
}
