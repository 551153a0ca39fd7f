// WindowImplBase: the ready-made skinned dialog window.
#include "toolkit/WindowImplBase.h"

#include "toolkit/ToolkitContext.h"
#include "toolkit/UIControl.h"
#include "toolkit/WindowFrameRules.h"

namespace DuiLib {

bool CNotifyPump::NotifyPump(TNotifyUI&)
{
    return false;
}

WindowImplBase::WindowImplBase()
{
    m_PaintManager.AddPreMessageFilter(this);
}

WindowImplBase::~WindowImplBase()
{
    // Undoes the constructor's registration while m_PaintManager still exists; members are
    // destroyed only after this body has run.
    m_PaintManager.RemovePreMessageFilter(this);
}

void WindowImplBase::OnFinalMessage(HWND)
{
}

void WindowImplBase::Notify(TNotifyUI& msg)
{
    if (msg.sType == L"click")
        OnClick(msg);
    // Runs for clicks too, after OnClick has dealt with the frame buttons.
    NotifyPump(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg)
{
    if (!msg.pSender)
        return;
    const std::wstring& name = msg.pSender->GetName();
    // Minimise, maximise and restore go out as WM_SYSCOMMAND so that they reach OnSysCommand,
    // where a change of the maximised state also swaps maxbtn and restorebtn.
    if (name == L"closebtn")
        Close();
    else if (name == L"minbtn")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"maxbtn")
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"restorebtn")
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam)
{
    if (wParam == VK_ESCAPE) {
        Close(IDCANCEL);
        return 1;
    }
    return 0;
}

CControlUI* WindowImplBase::CreateControl(LPCTSTR)
{
    return nullptr;
}

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled)
{
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        LRESULT r = ResponseDefaultKeyEvent(wParam);
        // A nonzero answer consumes the key. As ResponseDefaultKeyEvent stands here, Escape closes
        // the window and is consumed, while Return gets 0 and goes on to normal handling.
        bHandled = r != 0;
        return r;
    }
    return 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& bHandled)
{
    bHandled = true;
    long style = GetWindowLong(m_hWnd, GWL_STYLE);
    // The skin supplies the caption, so the native one is taken off; OnNcHitTest then tells the
    // system where a drag may start.
    style &= ~static_cast<long>(WS_CAPTION);
    SetWindowLong(m_hWnd, GWL_STYLE, style | static_cast<long>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    m_PaintManager.Init(m_hWnd);
    std::wstring folder = GetSkinFolder();
    // The resource path is set on the class, not on this window's manager, so the change is not
    // confined to this window. It has to be in place before the builder looks for the skin file;
    // an empty folder keeps the current path.
    if (!folder.empty())
        CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + folder);
    CDialogBuilder builder(Toolkit().Controls());
    std::unique_ptr<CControlUI> root = builder.Create(GetSkinFile(), nullptr, this, &m_PaintManager);
    // Answering WM_CREATE with -1 makes the window's creation fail; InitWindow is not called then.
    if (!root)
        return -1;
    // The manager takes ownership of the control tree here. InitWindow comes last so that it finds
    // the tree attached and this window already registered for notifications.
    m_PaintManager.AttachDialog(std::move(root));
    m_PaintManager.AddNotifier(this);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled)
{
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled)
{
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnEndSession(UINT, WPARAM wParam, LPARAM, bool& bHandled)
{
    bHandled = true;
    // A zero wParam means the session is not ending after all, so the window stays open.
    if (wParam)
        Close(IDCLOSE);
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& bHandled)
{
    bHandled = true;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(m_hWnd, &pt);
    RECT client;
    GetClientRect(m_hWnd, &client);
    RECT caption = m_PaintManager.GetCaptionRect();
    // The caption's left and right are insets from the client edges, while top and bottom are y
    // positions: in a client 800 wide, a caption of left 0, top 0, right 100, bottom 30 covers x 0
    // to 699 and y 0 to 29.
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < caption.bottom) {
        CControlUI* control = m_PaintManager.FindControl(pt);
        if (control) {
            std::wstring cls = control->GetClass();
            // These controls need the press themselves. The match is on the exact class name, so a
            // control of another class that must take clicks inside the caption band has to be
            // added here, or pressing it drags the window.
            if (cls != L"ButtonUI" && cls != L"OptionUI" && cls != L"CheckBoxUI" && cls != L"ComboUI" &&
                cls != L"EditUI")
                return HTCAPTION;
        }
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& bHandled)
{
    // Left unhandled so that the paint manager also gets the new size.
    bHandled = false;
    ApplyRoundCorners(m_hWnd, m_PaintManager);
    return 0;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& bHandled)
{
    bHandled = false;
    MaximizeToWorkArea(m_hWnd, reinterpret_cast<MINMAXINFO*>(lParam));
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    // Set before the command runs, because the command may destroy this window. The flag lives in
    // HandleMessage's frame, and no member is touched after the call on the way out.
    bHandled = true;
    return SysCommandFollowingMaxButtons(m_hWnd, m_PaintManager, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled)
{
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lRes = 0;
    // Starts true, so a handler that leaves the flag alone counts as having handled the message. A
    // handler that clears it passes the message on to HandleCustomMessage, then the paint manager,
    // then the base class, and the first to accept it supplies the result.
    bool bHandled = true;
    switch (uMsg) {
    case WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case WM_CLOSE: lRes = OnClose(uMsg, wParam, lParam, bHandled); break;
    case WM_DESTROY: lRes = OnDestroy(uMsg, wParam, lParam, bHandled); break;
    case WM_ENDSESSION: lRes = OnEndSession(uMsg, wParam, lParam, bHandled); break;
    case WM_NCHITTEST: lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled); break;
    case WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled); break;
    case WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
    default: bHandled = false; break;
    }
    if (bHandled)
        return lRes;
    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled)
        return lRes;
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes))
        return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

} // namespace DuiLib
