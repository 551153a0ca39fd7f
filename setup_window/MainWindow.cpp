// The setup window: creation, messages, notifications, the language and the licence line.
#include "setup_window/MainWindow.h"

#include "install_context/InstallPublic.h"
#include "install_context/LanguageSwitch.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/Shell.h"
#include "settings/LanguageTable.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIButton.h"
#include "toolkit/UICombo.h"
#include "toolkit/UIDlgBuilder.h"
#include "toolkit/UIEdit.h"

using namespace DuiLib;

std::wstring ProductFolderName(const CInstallPublic& context)
{
    // An empty name is passed through, because substr(1) on an empty string throws.
    std::wstring name = context.GetDefaultDirName();
    return name.empty() ? name : name.substr(1);
}

// With "/App" as the default folder name, "/opt/" becomes "/opt/App", while "/opt/App/" loses its
// separator and gets nothing appended. Applying it twice therefore gives the same folder, which
// lets start-up and "Install Now" both use it.
std::wstring WithProductFolder(const CInstallPublic& context, const std::wstring& base)
{
    std::wstring folder = TrimTrailing(base, kPathSeparator);
    if (!LastComponentEquals(folder, ProductFolderName(context)))
        folder += context.GetDefaultDirName();
    return folder;
}

CMainWindow::CMainWindow(CInstallPublic& context, CLanguageTable& languages)
    : context_(context), languages_(languages)
{
    // FolderNote is listed too, since ShowFolderNote keeps the untranslated message id in its user
    // data.
    retextNames = {L"InstallNow", L"LicenseTps",       L"LicenseClick", L"LicenseAnd", L"PrivacyClick",
                   L"CustomInstall", L"Language", L"InstallationPath", L"Experience", L"FolderNote"};
}

UINT CMainWindow::GetClassStyle() const
{
    return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
}

// A message passes the shared frame handling first, then this switch, then the paint manager and
// last the base class. A case that breaks still lets the later stages see the message; one that
// returns ends it here.
LRESULT CMainWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // WM_SYSCOMMAND's SC_CLOSE destroys the window; the object stays its owner's.
    if (FrameAnswerMessage(m_hWnd, m_PaintManager, uMsg, wParam, lParam, kWindowExemptClasses, result))
        return result;
    switch (uMsg) {
    case WM_CREATE:
        return OnCreate();
    case WM_CLOSE:
        context_.SetChoice(installChosen);
        break;
    case WM_DESTROY:
        // Written again on destruction because the dialogs use the same `choice` for their own
        // answers. Whatever a dialog left there is replaced by this window's outcome before the
        // message loop ends.
        context_.SetChoice(installChosen);
        PostQuitMessage(0);
        break;
    case WM_ENDSESSION:
        // As when the window is closed before "Install Now" has completed: the program ends here.
        if (wParam) {
            installChosen = 0;
            context_.SetChoice(0);
            Close(IDCLOSE);
        }
        return 0;
    case WM_SIZE:
        ApplyRoundCorners(m_hWnd, m_PaintManager);
        break;
    case WM_GETMINMAXINFO:
        MaximizeToWorkArea(m_hWnd, reinterpret_cast<MINMAXINFO*>(lParam));
        break;
    case WM_TIMER:
        // The window's own timers; the paint manager's control timers (the edit's caret) pass on.
        if (wParam == kTimerInit) {
            OnTimer(wParam);
            return 0;
        }
        break;
    default:
        break;
    }
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CMainWindow::OnCreate()
{
    // Answering -1 to WM_CREATE makes the creation fail, which RunSetupWindow sees as a null
    // handle.
    if (!FrameCreate(*this, m_PaintManager, this, L"MainUI.xml"))
        return -1;
    InitControls();
    return 0;
}

// Runs once while the window is being created. The language list has to be read before the
// language is switched and the combo filled, as both draw on `languages_`.
void CMainWindow::InitControls()
{
    languages_.ReadLanguageList(CPaintManagerUI::GetInstancePath());
    if (CControlUI* installNow = m_PaintManager.FindControl(L"InstallNow"))
        installNow->SetEnabled(true);

    CControlUI* folderButton = m_PaintManager.FindControl(L"filepathbtn");
    CControlUI* folderEdit = m_PaintManager.FindControl(L"filepathedit");
    if (folderButton && folderEdit) {
        // The installed location wins over the context's folder, and that over the text in the
        // layout. The result goes to both the field and the context, so they start out equal.
        std::wstring base = context_.GetInstallDir().empty() ? folderEdit->GetText() : context_.GetInstallDir();
        std::wstring registered = ReadInstalledLocation();
        if (!registered.empty())
            base = registered;
        std::wstring folder = WithProductFolder(context_, base);
        folderEdit->SetText(folder);
        folderEdit->SetEnabled(true);
        context_.SetInstallDir(folder);
    }
    // The skin decides what kind of control bears a name, so the interface is asked before the
    // cast pointer is used as a check box. "Install Now" was enabled above to agree with the
    // ticked licence box.
    for (const wchar_t* name : {L"chkOption", L"chkExperience"})
        if (auto* box = static_cast<CCheckBoxUI*>(m_PaintManager.FindControl(name)))
            if (box->GetInterface(L"CheckBox"))
                box->SetCheck(true, false);

    std::string code = GetUserLanguageCode();
    SwitchLanguageTo(code);
    FillLanguageCombo(code);
    SetTimer(m_hWnd, kTimerInit, 10);
}

void CMainWindow::SwitchLanguageTo(const std::string& code)
{
    SwitchLanguage(context_, languages_, code, CPaintManagerUI::GetInstancePath(),
                   [this] { ApplyLanguage(); });
}

// The current language is put at index 0, where OnTimer selects it. With en, de, fr listed and de
// current, the combo ends up as de, en, fr. Entries without a code are left out, as is one whose
// name already stands first.
void CMainWindow::FillLanguageCombo(const std::string& currentCode)
{
    auto* combo = static_cast<CComboUI*>(m_PaintManager.FindControl(L"Languagecombo"));
    if (!combo || !combo->GetInterface(L"Combo"))
        return;
    for (const auto& [displayName, code] : languages_.GetDisplayNames()) {
        CControlUI* first = combo->GetItemAt(0);
        if ((first && first->GetText() == displayName) || code.empty())
            continue;
        auto item = std::make_unique<CListLabelElementUI>();
        item->SetText(displayName);
        item->SetUserData(code);
        if (WideToUtf8(code) == currentCode)
            combo->AddAt(std::move(item), 0);
        else
            combo->Add(std::move(item));
    }
}

// A one-shot step: the timer is removed at the end, so the licence line and the selection are set
// up once, after the message loop has begun to run.
void CMainWindow::OnTimer(UINT_PTR id)
{
    if (id != kTimerInit)
        return;
    LayoutLicenseLine();
    if (auto* combo = static_cast<CComboUI*>(m_PaintManager.FindControl(L"Languagecombo"))) {
        if (combo->GetInterface(L"Combo")) {
            combo->SetInternVisible(true);
            combo->SelectItem(0, false);
        }
    }
    KillTimer(m_hWnd, kTimerInit);
}

// The free function does the work so that the skin check can place the line without a window. The
// leading :: is needed because this member hides its name.
void CMainWindow::LayoutLicenseLine()
{
    ::LayoutLicenseLine(m_PaintManager);
}

void CMainWindow::PlaceAfter(CControlUI* left, int leftFont, CControlUI* right, int rightFont, int gap)
{
    ::PlaceAfter(m_PaintManager, left, leftFont, right, rightFont, gap);
}

void CMainWindow::Notify(TNotifyUI& msg)
{
    if (!msg.pSender)
        return;
    const std::wstring& name = msg.pSender->GetName();
    if (msg.sType == L"itemselect") {
        OnLanguageSelected(msg);
        return;
    }
    if (msg.sType == L"textchanged" && name == L"filepathedit") {
        HideFolderNote();
        return;
    }
    if (msg.sType != L"click")
        return;
    if (name == L"closebtn") {
        // The quit dialog leaves its answer 1 in the context, which would read as a completed
        // "Install Now"; hence the reset to 0. WM_CLOSE is posted, so this notification is
        // finished before the window goes.
        if (AskQuit()) {
            installChosen = 0;
            context_.SetChoice(0);
            PostMessage(WM_CLOSE);
        }
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    } else if (name == L"InstallNow") {
        OnInstallNow();
    } else if (name == L"filepathbtn") {
        OnBrowseFolder();
    } else if (name == L"CustomInstall") {
        OnToggleCustom();
    } else if (name == L"LicenseClick") {
        ShellOpen(context_.GetLicenseLink());
    } else if (name == L"PrivacyClick") {
        ShellOpen(context_.GetPrivacyLink());
    } else if (name == L"chkOption") {
        OnLicenseCheck();
    } else if (name == L"chkExperience") {
        // "click" arrives before the box changes: the new state is the opposite of what it reads now.
        auto* box = static_cast<CCheckBoxUI*>(msg.pSender);
        if (box->GetInterface(L"CheckBox"))
            context_.SetAgreeImprove(!box->GetCheck());
    }
}

// Works on the state before the click, as the experience box does: a box that reads ticked is
// about to be cleared, so "Install Now" is disabled.
void CMainWindow::OnLicenseCheck()
{
    auto* box = static_cast<CCheckBoxUI*>(m_PaintManager.FindControl(L"chkOption"));
    CControlUI* installNow = m_PaintManager.FindControl(L"InstallNow");
    if (box && installNow && box->GetInterface(L"CheckBox"))
        installNow->SetEnabled(!box->GetCheck());
}

void CMainWindow::OnLanguageSelected(TNotifyUI& msg)
{
    if (msg.pSender->GetName() == L"Languagecombo") {
        auto* combo = static_cast<CComboUI*>(msg.pSender);
        CControlUI* item = combo->GetInterface(L"Combo") ? combo->GetItemAt(combo->GetCurSel()) : nullptr;
        if (item)
            SwitchLanguageTo(WideToUtf8(item->GetUserData()));
    }
    // Translated texts differ in width, so the pieces of the licence line are placed anew after a
    // switch.
    LayoutLicenseLine();
}
