/*
 * Runs the modal message dialogs from one shared class, with a constant record per dialog giving
 * its layout, button names and image. CreateOwned makes the window; during creation OnCreate
 * builds the layout, then sets texts and icon. HandleMessage lets the window frame answer first,
 * then the paint manager, then the base class. A click comes back through Notify to Answer, which
 * puts the choice into the install context before it closes the window.
 */
#include "window_common/MessageDialogs.h"

#include "install_context/InstallPublic.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIControl.h"

using namespace DuiLib;

namespace {

constexpr _tagDialogKind kQuitKind{L"CQuitDialog", L"QuitUI.xml", L"Quitbtn", L"Cancelbtn", L"file='inquiry.png'", false};
constexpr _tagDialogKind kCloseKind{L"CloseDialog", L"CloseUI.xml", L"Quitbtn", L"Cancelbtn", L"file='inquiry.png'", false};
constexpr _tagDialogKind kWarnKind{L"CWarnDialog", L"WarnUI.xml", L"Yesbtn", L"Nobtn", L"file='inquiry.png'", false};
constexpr _tagDialogKind kInstallCheckKind{L"CInstallCheckDialog", L"InstallCheckUI.xml", L"Quitbtn", L"Cancelbtn",
                                           L"file='Sigh.png'", true};

} // namespace

const wchar_t* DialogImageForLayout(const std::wstring& skinFile)
{
    // The match is exact and case-sensitive: InstallCheckUI.xml gives file='Sigh.png', another
    // spelling gives null. A new kind has to join this list, or the offscreen renderer draws its
    // layout without setting the icon.
    for (const _tagDialogKind* kind : {&kQuitKind, &kCloseKind, &kWarnKind, &kInstallCheckKind})
        if (skinFile == kind->skinFile)
            return kind->image;
    return nullptr;
}

CMessageDialog::CMessageDialog(const _tagDialogKind& kind, CInstallPublic& context)
    : CBaseImpiEx(&m_PaintManager), kind_(kind), context_(context)
{
    // The two button names serve twice, here for re-texting and in Notify for telling the answers
    // apart, so they must equal the control names in the layout.
    retextNames = {L"TipTitle", L"TipstextTitle", L"Tipstext", kind.firstButton, kind.secondButton};
}

CQuitDialog::CQuitDialog(CInstallPublic& context) : CMessageDialog(kQuitKind, context) {}
CCloseDialog::CCloseDialog(CInstallPublic& context) : CMessageDialog(kCloseKind, context) {}
CWarnDialog::CWarnDialog(CInstallPublic& context) : CMessageDialog(kWarnKind, context) {}
CInstallCheckDialog::CInstallCheckDialog(CInstallPublic& context) : CMessageDialog(kInstallCheckKind, context) {}

bool CMessageDialog::CreateOwned(HWND owner, const wchar_t* title, int cx, int cy)
{
    return Create(owner, title, kSetupDialogStyle, 0, 0, 0, cx, cy) != nullptr;
}

void CMessageDialog::CentreOver(HWND owner)
{
    RECT ownerRect, ownRect;
    if (!GetWindowRect(owner, &ownerRect) || !GetWindowRect(m_hWnd, &ownRect))
        return;
    int width = ownRect.right - ownRect.left, height = ownRect.bottom - ownRect.top;
    // An owner from 100 to 900 and a dialog 454 wide give 100 + (800 - 454) / 2 = 273. An owner
    // narrower than the dialog gives a negative half, so the dialog sticks out on both sides.
    int left = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    int top = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

void CMessageDialog::SetMessageImage()
{
    if (CControlUI* image = m_PaintManager.FindControl(L"msg_img"))
        image->SetBkImage(kind_.image);
}

LRESULT CMessageDialog::OnCreate(UINT, WPARAM, LPARAM, bool& bHandled)
{
    bHandled = true;
    // Answering creation with -1 makes it fail, which CreateOwned reports as false.
    if (!FrameCreate(*this, m_PaintManager, this, GetSkinFile()))
        return -1;
    if (kind_.imageFirst) {
        SetMessageImage();
        ApplyLanguage();
    } else {
        ApplyLanguage();
        SetMessageImage();
    }
    return 0;
}

void CMessageDialog::Answer(int choice, UINT code)
{
    context_.SetChoice(choice);
    Close(code);
}

void CMessageDialog::Notify(TNotifyUI& msg)
{
    if (msg.sType == L"click" && msg.pSender) {
        const std::wstring& name = msg.pSender->GetName();
        if (name == L"closebtn")
            Answer(0, IDCLOSE);
        else if (name == kind_.firstButton)
            Answer(1, IDOK);
        else if (name == kind_.secondButton)
            Answer(2, IDCANCEL);
    }
    WindowImplBase::Notify(msg);
}

LRESULT CMessageDialog::OnEndSession(UINT, WPARAM wParam, LPARAM, bool& bHandled)
{
    bHandled = true;
    // A zero wParam means the session goes on after all, so the dialog stays open without an
    // answer.
    if (wParam)
        Answer(0, IDCLOSE);
    return 0;
}

LRESULT CMessageDialog::ResponseDefaultKeyEvent(WPARAM wParam)
{
    return wParam == VK_ESCAPE ? 1 : 0;
}

LRESULT CMessageDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (FrameAnswerMessage(m_hWnd, m_PaintManager, uMsg, wParam, lParam, kDialogExemptClasses, result))
        return result;
    // Return answers nothing, not even through the focused button: only a click or Space does.
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN) {
        ResponseDefaultKeyEvent(wParam);
        return 0;
    }
    // WM_CREATE skips the paint manager, which gets its window handle during OnCreate, reached
    // through the base class.
    if (uMsg != WM_CREATE && m_PaintManager.MessageHandler(uMsg, wParam, lParam, result))
        return result;
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}
