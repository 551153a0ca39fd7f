#pragma once
// The download window: it asks for the manifest, follows the run through the controller's signals and shows
// one of four pages: downloading (progress panel and feature carousel), download failed (offline download,
// retry), installation complete (start the program) and installation failed (offline download, close).
// The windowless half of the run is its CDownloadSession; the session's posts arrive here as window messages,
// so the controls change only on the window's thread.
#include "download_window/DownloadSession.h"
#include "download_window/DownloadView.h"
#include "window_common/BaseImpi.h"
#include "toolkit/UIBase.h"
#include "toolkit/UIDlgBuilder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CDownloadSettings;
class CDownloadUI;
class CInstallPublic;
class CMsgManager;

// The download window's dialog-builder callback: "DownloadCtrl" (exact spelling) makes a CDownloadUI,
// "AnimLayout" (any case) an AnimLayout; every other element is left to the control registry.
class CDownload : public DuiLib::IDialogBuilderCallback {
public:
    DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass) override;
};

// Private messages of the window (wParam always equals the message number).
enum : DuiLib::UINT {
    WM_DOWNLOAD_INFO = DuiLib::WM_USER + 101,     // a new progress record waits in the session
    WM_MSG_STEP = DuiLib::WM_USER + 102,          // lParam: the E_MSG_STEP reached
    WM_DOWNLOAD_FAILED = DuiLib::WM_USER + 103,   // lParam: the step of a failed job, 0 for a rejected manifest
    WM_PREPARE_INSTALL = DuiLib::WM_USER + 104,   // nothing to download: panel ready for installing
    WM_RESTART_CAROUSEL = DuiLib::WM_USER + 105,  // a manifest was accepted: the carousel timer restarts
};

class CDownloadFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi, private IDownloadView {
public:
    // Timers of the window.
    enum : DuiLib::UINT_PTR { TIMER_CAROUSEL = 1, TIMER_RETRY_MANIFEST = 2, TIMER_FETCH_MANIFEST = 3, TIMER_FIRST_SLIDE = 6 };
    static constexpr DuiLib::UINT kCarouselIntervalMs = 8000;
    static constexpr DuiLib::UINT kRetryManifestMs = 500;
    static constexpr DuiLib::UINT kFetchManifestMs = 1000;
    static constexpr DuiLib::UINT kFirstSlideMs = 100;
    static constexpr int kSlideCount = 4;

    // A window whose session runs on `controller`, `settings` and `context` (and the shared download totals);
    // the window stops and reads the run through the same controller and context. All three must outlive it.
    CDownloadFrame(CMsgManager& controller, CDownloadSettings& settings, CInstallPublic& context);
    // The controller's threads post into this object until the controller is destroyed: destroy the
    // controller first.
    ~CDownloadFrame() override;

    DuiLib::LPCTSTR GetWindowClassName() const override { return L"DownloadFrame"; }
    void Notify(DuiLib::TNotifyUI& msg) override;
    // TIMER_FETCH_MANIFEST and TIMER_RETRY_MANIFEST (once): fetch the manifest; TIMER_FIRST_SLIDE (once) and
    // TIMER_CAROUSEL: the next slide. Window thread.
    virtual void OnTimer(DuiLib::UINT_PTR id);

    // Advances the carousel to its next slide (1, 2, 3, 4, 1, ...): caption, picture and transition. Returns
    // when the transition has played. Nothing happens without "VerticalLayout_background". Window thread.
    void NextSlide();
    // Sets the carousel's caption (translated) and places it right-aligned at x 608 from y 95 down.
    void ShowSlideCaption(const std::wstring& title, const std::wstring& text);
    int GetSlideNumber() const { return slideNumber; }

    // Where the caption's two controls go, in client coordinates (the carousel's geometry): the title is
    // `titleWidth` wide and `titleHeight` high, right-aligned at x 608 from y 95 (no title: offset 30 only);
    // the text control keeps `textWidth` and gets one line more than the measured `textSize` needs when
    // wrapped at that width. A text control without width counts as one line.
    struct _tagCaptionPlace {
        DuiLib::RECT title;
        DuiLib::RECT text;
    };
    static _tagCaptionPlace PlaceCaption(bool hasTitle, int titleWidth, int titleHeight, int textWidth,
                                         DuiLib::SIZE textSize);
    static constexpr int kCaptionRight = 608;
    static constexpr int kCaptionTop = 95;
    static constexpr int kCaptionGap = 30;
    static constexpr int kTitleFont = 13;
    static constexpr int kTextFont = 14;

    // The close dialog, centred on this window; returns the install context's `choice` as it left it.
    int ShowCloseDialog();
    // Starts the installed program (installDir + defaultExeName) in its own folder; the result is not examined.
    void LaunchProgram();
    // Opens the offline package's address (GetOfflineLink) when there is one.
    void OpenOfflineDownload();

    DuiLib::CPaintManagerUI& GetPaintManager() { return m_PaintManager; }
    CDownloadSession& GetSession() { return *session_; }
    // The carousel's interval; tests shorten it before the window is created.
    static void SetCarouselIntervalForTests(DuiLib::UINT ms);
    // Called on the window's thread with the slide's number as each slide starts, before its transition
    // plays; tests watch the carousel through it. Set before the window is created; empty: nothing is called.
    static void SetSlideObserverForTests(std::function<void(int)> observer);

protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
    // The object outlives its window (start-up owns it); nothing to do here.
    void OnFinalMessage(DuiLib::HWND) override {}

private:
    // IDownloadView: any thread; each only posts to the window.
    void PostDownloadInfo() override;
    void PostStep(int step) override;
    void PostDownloadFailed(int step) override;
    void PostPrepareInstall() override;
    void PostRestartCarousel() override;
    void Post(DuiLib::UINT message, DuiLib::LPARAM lParam);

    DuiLib::LRESULT OnCreate();
    // WM_CLOSE: true when the window may close now.
    bool MayClose() const;
    void OnStepMessage(int step);
    void OnCloseButton();
    void OnRestartDownload();
    void OnStartNow();
    void RestartCarouselTimer();
    void ShowInstallingState();
    void ShowPreparingText();
    void PrepareInstall();
    // The session ends: the run stops as the close button would stop it, without asking.
    void OnEndSession();

    void ShowDownloadPage();
    void ShowOfflinePage();
    void ShowFinishedPage();
    void ShowInstallErrorPage();
    void SetVisible(const wchar_t* name, bool visible);

    CDownloadUI* FindPanel() const;

    CMsgManager& controller_;
    CInstallPublic& context_;
    std::unique_ptr<CDownloadSession> session_;
    CDownloadUI* panel = nullptr;
    int slideNumber = 0;               // 0 before the first slide, then 1 to kSlideCount
    bool downloadPageUp_ = true;       // as laid out, the window shows the downloading page
    bool runEnded_ = false;            // the close button or the session's end stopped the run
    // The handle the posts go to; set once at creation, read by worker threads. A handle is never reused, so
    // a post after the window is gone is simply refused.
    std::atomic<DuiLib::HWND> postTarget_{nullptr};
    static DuiLib::UINT carouselIntervalMs_;
    static std::function<void(int)> slideObserver_;
};
