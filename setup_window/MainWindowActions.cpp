// The setup window's actions: the custom-install panel, the folder picker, "Install Now" and the quit question.
#include "setup_window/MainWindow.h"

#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/FolderPicker.h"
#include "platform/Shell.h"
#include "settings/LanguageTable.h"
#include "window_common/MessageDialogs.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIControl.h"

using namespace DuiLib;

namespace {

constexpr const wchar_t* kFolderFailedMessage = L"The folder cannot be created or written to. Please choose another folder.";
constexpr const wchar_t* kNoFolderPickerMessage = L"No folder picker is installed. Type the folder in the field.";

// An existing folder passes as it is; whether it can be written to is a separate test in
// ResolveInstallFolder.
bool EnsureFolder(const std::wstring& folder)
{
    return IsExistingFolder(folder) || CreateFolderChain(folder);
}

} // namespace

// Flips the panel and then reads its visibility back, so height and background follow the real
// state. A window 520 high goes to 640 when the panel opens and back to 520 when it closes.
void CMainWindow::OnToggleCustom()
{
    CControlUI* panel = m_PaintManager.FindControl(L"customHorizeontalLayout");
    if (!panel)
        return;
    panel->SetVisible(!panel->IsVisible());
    bool expanded = panel->IsVisible();
    RECT rc;
    if (GetWindowRect(m_hWnd, &rc)) {
        int height = rc.bottom - rc.top + (expanded ? kCustomPanelHeight : -kCustomPanelHeight);
        SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, height, SWP_NOACTIVATE | SWP_NOMOVE);
    }
    if (CControlUI* background = m_PaintManager.FindControl(L"VerticalLayout_background"))
        background->SetBkImage(expanded ? L"file='Main_Big.png'" : L"file='Main.png'");
}

void CMainWindow::ShowFolderNote(const wchar_t* messageId)
{
    CControlUI* note = m_PaintManager.FindControl(L"FolderNote");
    if (!note)
        return;
    // The id is kept beside the translated text, as for the other controls that take their text
    // from user data.
    note->SetUserData(messageId);
    note->SetText(Translate(messageId));
    note->SetVisible(true);
    CControlUI* panel = m_PaintManager.FindControl(L"customHorizeontalLayout");
    // OnToggleCustom flips the panel, so calling it while the panel is open would hide the very
    // field the note is about.
    if (panel && !panel->IsVisible())
        OnToggleCustom();
}

void CMainWindow::HideFolderNote()
{
    if (CControlUI* note = m_PaintManager.FindControl(L"FolderNote"))
        note->SetVisible(false);
}

void CMainWindow::OnBrowseFolder()
{
    if (!IsFolderPickerAvailable()) {
        ShowFolderNote(kNoFolderPickerMessage);
        return;
    }
    std::wstring title = Translate(L"Select the path:");
    CControlUI* edit = m_PaintManager.FindControl(L"filepathedit");
    // The field normally ends in the product's own folder, which may not exist yet, so the picker
    // starts one level higher.
    std::wstring start = edit ? ParentFolder(edit->GetText()) : std::wstring();
    std::wstring chosen;
    // The picker is another program; keep this window painting but deaf to input while it runs.
    HWND hWnd = m_hWnd;
    // EnableWindow tells whether the window was disabled before. That state is restored afterwards
    // instead of enabling the window outright.
    bool wasDisabled = EnableWindow(hWnd, false);
    bool picked = PickFolder(title, start, chosen, [] { CPaintManagerUI::ProcessPendingMessages(); });
    // Messages are handled while the picker runs, so the window may have been destroyed meanwhile.
    // The handle was copied beforehand to make this test possible.
    if (!IsWindow(hWnd))
        return;
    EnableWindow(hWnd, !wasDisabled);
    if (!picked || !edit)
        return;
    HideFolderNote();
    // With "/App" as the default name, a pick of "/opt" becomes "/opt/App", and a pick of
    // "/opt/App" stays as it is.
    if (!LastComponentEquals(chosen, ProductFolderName(context_)))
        edit->SetText(TrimTrailing(chosen, kPathSeparator) + context_.GetDefaultDirName());
    else
        edit->SetText(chosen);
}

// The base folder is made first and the product folder inside it second, so either failure is
// reported. A relative text such as "tools" is replaced by the Program Files folder. `folder` is
// changed even on failure; the caller uses it just on true.
bool CMainWindow::ResolveInstallFolder(const std::wstring& text, std::wstring& folder) const
{
    folder = TrimWhitespace(text);
    if (folder.empty() || folder[0] != kPathSeparator)
        folder = context_.GetProgramFilesDir();
    // A folder the user named is theirs: when it cannot be made, they hear of it and choose again.
    if (!EnsureFolder(folder))
        return false;
    folder = WithProductFolder(context_, folder);
    return EnsureFolder(folder) && IsWritableFolder(folder);
}

// Asks first, then prepares the folder, then closes. The dialogs answer through the context's
// `choice`: 1 goes on, 2 starts the program already installed, and anything else leaves this
// window open.
void CMainWindow::OnInstallNow()
{
    if (context_.ProbeInstalledLocation()) {
        CInstallCheckDialog dialog(context_);
        if (!dialog.CreateOwned(m_hWnd, L"CInstallCheckDialog", 650, 520))
            return;
        dialog.CenterWindow();
        dialog.ShowModal();
        if (context_.GetChoice() == 2) {
            std::wstring program = context_.GetInstallDir() + context_.GetDefaultExeName();
            ShellOpen(program, ParentFolder(program));
            // `installChosen` is still 0 here, so closing turns the dialog's 2 into outcome 0 and
            // no installation follows.
            Close(1);
            return;
        }
        if (context_.GetChoice() != 1)
            return;
    } else {
        CWarnDialog dialog(context_);
        if (!dialog.CreateOwned(m_hWnd, L"CWarnDialog", kDialogWidth, kDialogHeight))
            return;
        dialog.CenterWindow();
        dialog.ShowModal();
        if (context_.GetChoice() != 1)
            return;
    }
    // Done after the questions, so that a user who declines has no folder created on the disk.
    if (CControlUI* edit = m_PaintManager.FindControl(L"filepathedit")) {
        std::wstring folder;
        if (!ResolveInstallFolder(edit->GetText(), folder)) {
            ShowFolderNote(kFolderFailedMessage);
            return;
        }
        context_.SetInstallDir(folder);
    }
    // Must be set before Close, because the close and destroy handlers copy it into the context.
    installChosen = 1;
    RECT rc;
    if (GetWindowRect(m_hWnd, &rc))
        context_.SetWindowPos(_tagWindowPos{rc.left, rc.top});
    context_.SetChoice(installChosen);
    Close(1);
}

// When the dialog cannot be created the answer is no, and the window stays open. A yes remains in
// the context as choice 1 until the caller resets it.
bool CMainWindow::AskQuit()
{
    CQuitDialog dialog(context_);
    if (!dialog.CreateOwned(m_hWnd, L"CQuitDialog", kDialogWidth, kDialogHeight))
        return false;
    dialog.CentreOver(m_hWnd);
    dialog.ShowModal();
    return context_.GetChoice() == 1;
}
