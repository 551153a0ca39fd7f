// The download window: creation, messages, the session's posts, the buttons, the close guard and the pages.
#include "download_window/DownloadFrame.h"

#include "acquisition/DownloadTotals.h"
#include "acquisition/MsgManager.h"
#include "anim_layout/AnimLayout.h"
#include "common/PathHelpers.h"
#include "download_window/DownloadPages.h"
#include "download_window/DownloadUI.h"
#include "install_context/InstallPublic.h"
#include "platform/Shell.h"
#include "settings/LanguageTable.h"
#include "toolkit/ToolkitContext.h"
#include "window_common/MessageDialogs.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIControlRegistry.h"

#include <cwctype>

using namespace DuiLib;

namespace {

// ShowDownloadPage sets the working phase, in which the close button asks first. The offline and
// install error pages set the failed phase, in which MayClose lets the window go.
constexpr int kRunPhaseWorking = 1;
constexpr int kRunPhaseFailed = 3;

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    // Compares character by character in the current C locale, so two spellings of different
    // length never match.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

// One builder callback serves every download window.
CDownload& BuilderCallback()
{
    static CDownload callback;
    return callback;
}

} // namespace

// Gives the layout builder the two controls that this window adds. "DownloadCtrl" must match
// exactly, "AnimLayout" in any case. The new object is handed out without being kept here, and
// null means that the class name is not one of these.
CControlUI* CDownload::CreateControl(LPCTSTR pstrClass)
{
    if (!pstrClass)
        return nullptr;
    const std::wstring name = pstrClass;
    if (name == L"DownloadCtrl")
        return new CDownloadUI();
    if (EqualsIgnoringCase(name, L"AnimLayout"))
        return new AnimLayout();
    return nullptr;
}

// Shared by all download windows and read when the carousel timer is set, so a new value takes
// effect at the next restart and not on a timer that is already running.
UINT CDownloadFrame::carouselIntervalMs_ = CDownloadFrame::kCarouselIntervalMs;

// Called by NextSlide with the number of the slide just shown; an empty function turns it off.
std::function<void(int)> CDownloadFrame::slideObserver_;

void CDownloadFrame::SetCarouselIntervalForTests(UINT ms)
{
    carouselIntervalMs_ = ms;
}

void CDownloadFrame::SetSlideObserverForTests(std::function<void(int)> observer)
{
    slideObserver_ = std::move(observer);
}

// The session gets this window as its view while the window object is still being built. Its posts
// have a target only once OnCreate has stored the window handle.
CDownloadFrame::CDownloadFrame(CMsgManager& controller, CDownloadSettings& settings, CInstallPublic& context)
    : controller_(controller), context_(context),
      session_(std::make_unique<CDownloadSession>(static_cast<IDownloadView&>(*this), controller, settings, context,
                                                  DownloadTotals()))
{
    retextNames = {L"DownloadLable",
                   L"Download_PageNomal_Title",
                   L"Download_PageNomal_Text",
                   L"Download_PageOffline_Title",
                   L"Download_PageOffline_Text",
                   L"Download_PageOver_Title",
                   L"Download_PageOver_Text",
                   L"Download_PageError_Title",
                   L"Download_PageError_Text",
                   L"DownloadNow",
                   L"StartNow",
                   L"Offlinedownload",
                   L"Restartdownload",
                   L"RestartInstall",
                   L"OfflinedownloadInstall"};
}

CDownloadFrame::~CDownloadFrame() = default;

// ---- Posts from the session (any thread) ----------------------------------------------------------------

void CDownloadFrame::Post(UINT message, LPARAM lParam)
{
    // Read once into a local, so the test and the call use the same handle even if another thread
    // stores a new one. With no target the message is dropped, not queued for later.
    if (HWND target = postTarget_.load())
        DuiLib::PostMessage(target, message, message, lParam);
}

// Carries no data: the handler asks the session for its latest figures on the window thread, so
// late posts show current values and not old ones.
void CDownloadFrame::PostDownloadInfo() { Post(WM_DOWNLOAD_INFO, 0); }
void CDownloadFrame::PostStep(int step) { Post(WM_MSG_STEP, step); }
void CDownloadFrame::PostDownloadFailed(int step) { Post(WM_DOWNLOAD_FAILED, step); }
void CDownloadFrame::PostPrepareInstall() { Post(WM_PREPARE_INSTALL, 0); }
void CDownloadFrame::PostRestartCarousel() { Post(WM_RESTART_CAROUSEL, 0); }

// ---- Messages ---------------------------------------------------------------------------------------------

LRESULT CDownloadFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The shared frame handling goes first. What it answers never reaches the switch below.
    if (FrameAnswerMessage(m_hWnd, m_PaintManager, uMsg, wParam, lParam, kWindowExemptClasses, result))
        return result;
    switch (uMsg) {
    case WM_CREATE:
        return OnCreate();
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SIZE:
        ApplyRoundCorners(m_hWnd, m_PaintManager);
        break;
    case WM_CLOSE:
        // Returning 0 swallows the message and keeps the window open. When closing is allowed, the
        // message goes on to the default handling.
        if (!MayClose())
            return 0;
        break;
    case WM_ENDSESSION:
        // Windows sends this message with wParam 0 when the session does not end after all; the
        // run must then go on.
        if (wParam)
            OnEndSession();
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    case WM_GETMINMAXINFO:
        MaximizeToWorkArea(m_hWnd, reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        // Answering 0 makes the whole window client area and draws no system frame, since the
        // layout paints the border itself.
        return 0;
    case WM_TIMER:
        // The window's own timers; the paint manager's control timers pass on.
        if (wParam == TIMER_CAROUSEL || wParam == TIMER_RETRY_MANIFEST || wParam == TIMER_FETCH_MANIFEST ||
            wParam == TIMER_FIRST_SLIDE) {
            OnTimer(wParam);
            return 0;
        }
        break;
    case WM_DOWNLOAD_INFO:
        // An update that arrives before the panel has its inner layout is dropped.
        if (panel && panel->HasSubLayout())
            panel->UpdatePanel(session_->GetLatestInfo());
        return 0;
    case WM_MSG_STEP:
        // The same test guards the steps, so without a built panel a step changes no page either.
        if (panel && panel->HasSubLayout())
            OnStepMessage(static_cast<int>(lParam));
        return 0;
    case WM_DOWNLOAD_FAILED:
        ShowOfflinePage();
        return 0;
    case WM_PREPARE_INSTALL:
        PrepareInstall();
        return 0;
    case WM_RESTART_CAROUSEL:
        // A failure or the end of the run may have overtaken this post; the carousel runs only while the
        // downloading page is up.
        if (downloadPageUp_)
            RestartCarouselTimer();
        return 0;
    default:
        break;
    }
    // Messages that left the switch by break are offered to the paint manager before the default
    // window handling.
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CDownloadFrame::OnCreate()
{
    // Answering -1 to WM_CREATE makes the creation of the window fail.
    if (!FrameCreate(*this, m_PaintManager, this, L"DownloadUI.xml", &BuilderCallback()))
        return -1;
    // Stored once the layout stands, so posts from other threads start to arrive when there are
    // controls to show them.
    postTarget_.store(m_hWnd);
    panel = FindPanel();
    if (panel)
        panel->BuildPanel(Toolkit().Controls());
    ApplyLanguage();
    // Both timers are meant to fire once; OnTimer kills them at their first tick.
    SetTimer(m_hWnd, TIMER_FIRST_SLIDE, kFirstSlideMs);
    SetTimer(m_hWnd, TIMER_FETCH_MANIFEST, kFetchManifestMs);
    return 0;
}

CDownloadUI* CDownloadFrame::FindPanel() const
{
    // Null when the layout has no such control or when it is of another type, so callers test the
    // result.
    return dynamic_cast<CDownloadUI*>(m_PaintManager.FindControl(L"DownloadCtrl"));
}

bool CDownloadFrame::MayClose() const
{
    // One reason is enough: the pipeline is idle or finished, the run has failed, or this window
    // has ended the run itself. Otherwise WM_CLOSE is ignored.
    PipelineStage stage = controller_.GetStage();
    return stage == STAGE_FINISHED || stage == STAGE_IDLE || context_.GetRunPhase() == kRunPhaseFailed ||
           runEnded_;
}

void CDownloadFrame::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_RETRY_MANIFEST:
    case TIMER_FETCH_MANIFEST:
        // A window timer repeats until it is killed. Killing it before the request also means that
        // a timer set anew during the request is not lost.
        KillTimer(m_hWnd, id);
        session_->DownloadRequest();
        break;
    case TIMER_FIRST_SLIDE:
        KillTimer(m_hWnd, id);
        NextSlide();
        break;
    case TIMER_CAROUSEL:
        // This timer is left running, so the slides go on until a page change or the end of the
        // session kills it.
        NextSlide();
        break;
    default:
        break;
    }
}

// Starts the interval afresh, so the current slide stays up for a full interval from here.
void CDownloadFrame::RestartCarouselTimer()
{
    KillTimer(m_hWnd, TIMER_CAROUSEL);
    SetTimer(m_hWnd, TIMER_CAROUSEL, carouselIntervalMs_);
}

void CDownloadFrame::OnStepMessage(int step)
{
    switch (step) {
    case MSG_STEP_INSTALL_BEGIN:
        ShowInstallingState();
        break;
    case MSG_STEP_INSTALL_SUCCEEDED:
        ShowFinishedPage();
        break;
    case MSG_STEP_INSTALL_FAILED:
        ShowInstallErrorPage();
        break;
    case MSG_STEP_DOWNLOAD_FINISHED:
        ShowPreparingText();
        break;
    default:
        break;
    }
}

void CDownloadFrame::ShowInstallingState()
{
    // The jobs are stopped before the panel is reset, as the installation takes over from the
    // downloads here.
    session_->StopRunningJobs();
    if (CDownloadUI* found = FindPanel())
        found->ResetPanel();
}

void CDownloadFrame::ShowPreparingText()
{
    if (CDownloadUI* found = FindPanel())
        found->SetStatusText(Translate(L"Please wait a moment..."));
}

void CDownloadFrame::PrepareInstall()
{
    if (CDownloadUI* found = FindPanel())
        found->ResetPanel();
    SetVisible(L"AnimLayout", true);
}

void CDownloadFrame::OnEndSession()
{
    // All four timers go before the run is ended, so no later tick can request the manifest again
    // or change a slide.
    KillTimer(m_hWnd, TIMER_CAROUSEL);
    KillTimer(m_hWnd, TIMER_RETRY_MANIFEST);
    KillTimer(m_hWnd, TIMER_FETCH_MANIFEST);
    KillTimer(m_hWnd, TIMER_FIRST_SLIDE);
    session_->EndRun();
    // Lets MayClose answer true from here on, whatever stage the pipeline reports.
    runEnded_ = true;
}

// ---- Buttons ----------------------------------------------------------------------------------------------

void CDownloadFrame::Notify(TNotifyUI& msg)
{
    // Other notifications and clicks without a sender are ignored; the buttons are told apart by
    // their layout names.
    if (msg.sType != L"click" || !msg.pSender)
        return;
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"closebtn")
        OnCloseButton();
    else if (name == L"minbtn")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    else if (name == L"Restartdownload")
        OnRestartDownload();
    else if (name == L"RestartInstall") {
        // The close that follows still has to pass MayClose. On the install error page the failed
        // run phase set there lets it through.
        controller_.Stop();
        PostMessage(WM_CLOSE);
    } else if (name == L"Offlinedownload" || name == L"OfflinedownloadInstall")
        OpenOfflineDownload();
    else if (name == L"StartNow")
        OnStartNow();
}

void CDownloadFrame::OnCloseButton()
{
    // Asks only while the run is working. Answer 0 keeps the window and the run, 2 starts the
    // installed program before closing, and other answers just close.
    if (context_.GetRunPhase() == kRunPhaseWorking) {
        int answer = ShowCloseDialog();
        if (answer == 0)
            return;
        if (answer == 2)
            LaunchProgram();
    }
    session_->EndRun();
    // The user chose to close and the run is stopped: nothing is left that the close guard protects.
    runEnded_ = true;
    // Posted, not sent, so this click handler returns before the window starts to close.
    PostMessage(WM_CLOSE);
}

void CDownloadFrame::OnRestartDownload()
{
    // Shown before the restart, because it sets downloadPageUp_; otherwise a WM_RESTART_CAROUSEL
    // post from the session would be ignored.
    ShowDownloadPage();
    // When the downloads cannot restart, a retry timer is set instead, whose tick calls
    // DownloadRequest. The carousel then waits for the session's own post.
    if (session_->RestartDownloads())
        RestartCarouselTimer();
    else
        SetTimer(m_hWnd, TIMER_RETRY_MANIFEST, kRetryManifestMs);
}

void CDownloadFrame::OnStartNow()
{
    LaunchProgram();
    session_->EndRun();
    // Ends the message loop directly, without WM_CLOSE, so the close guard is not asked.
    PostQuitMessage(0);
}

int CDownloadFrame::ShowCloseDialog()
{
    CCloseDialog dialog(context_);
    if (dialog.Create(m_hWnd, L"CCloseDialog", WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_DLGFRAME,
                      0, 0, 0, kDialogWidth, kDialogHeight)) {
        dialog.CentreOver(m_hWnd);
        dialog.ShowModal();
    }
    // The answer comes through the context that was given to the dialog, not from ShowModal.
    return context_.GetChoice();
}

void CDownloadFrame::LaunchProgram()
{
    // Joined without adding a separator, so the folder must end in one: "/opt/app/" and "tool"
    // give "/opt/app/tool", started in "/opt/app".
    std::wstring path = context_.GetInstallDir() + context_.GetDefaultExeName();
    ShellOpen(path, ParentFolder(path));
}

void CDownloadFrame::OpenOfflineDownload()
{
    std::wstring link = context_.GetOfflineLink();
    // Without a link the button does nothing.
    if (!link.empty())
        ShellOpen(link);
}

// ---- Pages ------------------------------------------------------------------------------------------------

void CDownloadFrame::SetVisible(const wchar_t* name, bool visible)
{
    // A name that the layout lacks is passed over.
    if (CControlUI* control = m_PaintManager.FindControl(name))
        control->SetVisible(visible);
}

void CDownloadFrame::ShowDownloadPage()
{
    // Replaces the failed phase after a restart, so the close button asks again and the failure no
    // longer opens the close guard.
    context_.SetRunPhase(kRunPhaseWorking);
    downloadPageUp_ = true;
    ShowPageControls(m_PaintManager, PAGE_DOWNLOADING);
}

void CDownloadFrame::ShowOfflinePage()
{
    context_.SetRunPhase(kRunPhaseFailed);
    // Cleared so that a carousel restart still waiting in the message queue is ignored and cannot
    // undo the KillTimer below.
    downloadPageUp_ = false;
    controller_.StopAllDownloads();
    KillTimer(m_hWnd, TIMER_CAROUSEL);
    ShowPageControls(m_PaintManager, PAGE_OFFLINE);
}

void CDownloadFrame::ShowFinishedPage()
{
    // The run phase is not changed here, unlike on the two failure pages.
    downloadPageUp_ = false;
    KillTimer(m_hWnd, TIMER_CAROUSEL);
    ShowPageControls(m_PaintManager, PAGE_FINISHED);
}

void CDownloadFrame::ShowInstallErrorPage()
{
    // Opens the close guard, which the posted WM_CLOSE of the "RestartInstall" button depends on.
    context_.SetRunPhase(kRunPhaseFailed);
    downloadPageUp_ = false;
    KillTimer(m_hWnd, TIMER_CAROUSEL);
    ShowPageControls(m_PaintManager, PAGE_INSTALL_ERROR);
}
