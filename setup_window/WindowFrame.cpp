/*
 * Replaces the system caption of a window with one drawn and hit-tested through its layout.
 * FrameCreate runs first: it strips the frame, builds the layout and attaches it to the manager.
 * From then on FrameAnswerMessage settles the frame messages, asking FrameHitTest where the window
 * may be dragged. Apart from the two class lists, everything is read from the window handle and
 * the manager passed in.
 */
#include "setup_window/WindowFrame.h"

#include "toolkit/UIControl.h"
#include "toolkit/UIRender.h"

#include <algorithm>
#include <cstdio>

using namespace DuiLib;

const std::vector<std::wstring> kWindowExemptClasses = {L"ButtonUI", L"OptionUI", L"TextUI",
                                                        L"CheckBoxUI", L"ComboUI", L"EditUI"};
const std::vector<std::wstring> kDialogExemptClasses = {L"ButtonUI", L"OptionUI", L"CheckBoxUI", L"ComboUI",
                                                        L"EditUI"};

LRESULT FrameHitTest(HWND hWnd, CPaintManagerUI& manager, LPARAM lParam, const std::vector<std::wstring>& exemptClasses)
{
    // The signed macros matter: screen coordinates are negative on a monitor left of or above the
    // primary one.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    if (!ScreenToClient(hWnd, &pt) || !GetClientRect(hWnd, &client))
        return HTCLIENT;
    RECT caption = manager.GetCaptionRect();
    // The caption's left and right are insets from the client edges, not coordinates, and its
    // bottom is not used. With a client width of 800, left 10 and right 100, x from 11 to 699
    // counts.
    bool inCaption = pt.x > client.left + caption.left && pt.x < client.right - caption.right &&
                     pt.y > caption.top && pt.y < client.bottom;
    if (!inCaption)
        return HTCLIENT;
    CControlUI* control = manager.FindControl(pt);
    if (!control)
        return HTCLIENT;
    std::wstring cls = control->GetClass();
    bool exempt = std::find(exemptClasses.begin(), exemptClasses.end(), cls) != exemptClasses.end();
    return exempt ? HTCLIENT : HTCAPTION;
}

SIZE MeasureText(HDC hDC, CPaintManagerUI* manager, const std::wstring& text, int font)
{
    if (!manager || text.empty())
        return SIZE{0, 0};
    return CRenderEngine::GetTextSize(hDC ? hDC : manager->GetPaintDC(), manager, text, font);
}

void FrameDropCaption(HWND hWnd)
{
    auto style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME combined, so both bits go.
    style = (style & ~static_cast<DWORD>(WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetWindowLong(hWnd, GWL_STYLE, static_cast<long>(style));
}

void FrameFitToLayout(HWND hWnd, CPaintManagerUI& manager)
{
    SIZE size = manager.GetInitSize();
    RECT client;
    if (size.cx <= 0 || size.cy <= 0 || !GetClientRect(hWnd, &client))
        return;
    if (client.right - client.left == size.cx && client.bottom - client.top == size.cy)
        return;
    RECT rc;
    GetWindowRect(hWnd, &rc);
    // SWP_NOMOVE makes the call ignore the position passed, so only the size changes.
    SetWindowPos(hWnd, nullptr, rc.left, rc.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

bool FrameCreate(CWindowWnd& window, CPaintManagerUI& manager, INotifyUI* notifier, const std::wstring& skinFile,
                 IDialogBuilderCallback* callback)
{
    HWND hWnd = window.GetHWND();
    FrameDropCaption(hWnd);
    manager.Init(hWnd);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skinFile, nullptr, callback, &manager);
    if (!root) {
        // The window does not open; without this line the user would not learn why.
        std::fprintf(stderr, "restorix-setup: %s\n", builder.GetLastErrorText().c_str());
        return false;
    }
    manager.AttachDialog(root);
    manager.AddNotifier(notifier);
    window.SetIcon(129);
    // Comes after the build because the size is read from the manager the layout was built with.
    FrameFitToLayout(hWnd, manager);
    return true;
}

// Returns true when the message is settled and `result` is set; on false `result` is untouched and
// the caller must handle the message.
bool FrameAnswerMessage(HWND hWnd, CPaintManagerUI& manager, UINT uMsg, WPARAM wParam, LPARAM lParam,
                        const std::vector<std::wstring>& exemptClasses, LRESULT& result)
{
    switch (uMsg) {
    case WM_NCHITTEST:
        result = FrameHitTest(hWnd, manager, lParam, exemptClasses);
        return true;
    // Since FrameHitTest reports HTCAPTION over much of the window, default handling would
    // maximise or restore it on a double click there.
    case WM_NCLBUTTONDBLCLK:
        result = 0;
        return true;
    case WM_SYSCOMMAND:
        result = SysCommandFollowingMaxButtons(hWnd, manager, wParam, lParam);
        return true;
    default:
        return false;
    }
}
