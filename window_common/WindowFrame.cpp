/*
 * Gives windows and dialogs a common frame without a system caption. FrameCreate strips the
 * caption, builds the layout into the window's paint manager and fits the window to it; afterwards
 * FrameAnswerMessage takes a few frame messages, using FrameHitTest to let bare areas drag the
 * window. Separately, the licence line is placed from measured text widths, which needs controls
 * that already have positions.
 */
#include "window_common/WindowFrame.h"

#include "toolkit/ToolkitContext.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIRender.h"

#include <algorithm>
#include <cstdio>

using namespace DuiLib;

const std::vector<std::wstring> kWindowExemptClasses = {L"ButtonUI", L"OptionUI", L"TextUI",
                                                        L"CheckBoxUI", L"ComboUI", L"EditUI"};
// Without TextUI, unlike the list above: a press on a text in the drag area moves a dialog, while
// under the other list it goes to the control.
const std::vector<std::wstring> kDialogExemptClasses = {L"ButtonUI", L"OptionUI", L"CheckBoxUI", L"ComboUI",
                                                        L"EditUI"};

LRESULT FrameHitTest(HWND hWnd, CPaintManagerUI& manager, LPARAM lParam, const std::vector<std::wstring>& exemptClasses)
{
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    if (!ScreenToClient(hWnd, &pt) || !GetClientRect(hWnd, &client))
        return HTCLIENT;
    RECT caption = manager.GetCaptionRect();
    // The caption's left and right count inwards from the client edges, and the area runs down to
    // the client's bottom. The comparisons are strict: with a client 454 wide and both insets 0, x
    // from 1 to 453 qualifies.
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

namespace {
constexpr int kLicenseGap = 5;
constexpr int kPlainFont = 6;  // the plain words of the licence line
constexpr int kLinkFont = 7;   // its two links
} // namespace

void PlaceAfter(CPaintManagerUI& manager, CControlUI* left, int leftFont, CControlUI* right, int rightFont, int gap)
{
    HDC dc = manager.GetPaintDC();
    SIZE width = MeasureText(dc, &manager, left->GetText(), leftFont);
    RECT r = left->GetPos();
    // The gap becomes part of the left control: with left edge 10, a text 60 wide and gap 5 it
    // spans 10 to 75, and the right control starts at 75.
    left->SetPos(RECT{r.left, r.top, r.left + width.cx + gap, r.bottom});
    SIZE width2 = MeasureText(dc, &manager, right->GetText(), rightFont);
    RECT q = right->GetPos();
    int edge = left->GetPos().right;
    right->SetPos(RECT{edge, q.top, edge + width2.cx, q.bottom});
}

void LayoutLicenseLine(CPaintManagerUI& manager)
{
    CControlUI* tips = manager.FindControl(L"LicenseTps");
    CControlUI* license = manager.FindControl(L"LicenseClick");
    CControlUI* andWord = manager.FindControl(L"LicenseAnd");
    CControlUI* privacy = manager.FindControl(L"PrivacyClick");
    // The pairs run left to right because each starts from the edge the previous one set.
    // LicenseClick first gets its bare text width as the right partner, then is widened by the gap
    // as the left one. A missing control drops just the pairs it belongs to.
    if (tips && license)
        PlaceAfter(manager, tips, kPlainFont, license, kLinkFont, kLicenseGap);
    if (license && andWord)
        PlaceAfter(manager, license, kLinkFont, andWord, kPlainFont, kLicenseGap);
    if (andWord && privacy)
        PlaceAfter(manager, andWord, kPlainFont, privacy, kLinkFont, kLicenseGap);
}

void FrameDropCaption(HWND hWnd)
{
    auto style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
    // WS_CAPTION includes the WS_BORDER bit, so the thin border goes with the title bar.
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
    SetWindowPos(hWnd, nullptr, rc.left, rc.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

bool FrameCreate(CWindowWnd& window, CPaintManagerUI& manager, INotifyUI* notifier, const std::wstring& skinFile,
                 IDialogBuilderCallback* callback)
{
    HWND hWnd = window.GetHWND();
    FrameDropCaption(hWnd);
    manager.Init(hWnd);
    CDialogBuilder builder(window.Toolkit().Controls());
    std::unique_ptr<CControlUI> root = builder.Create(skinFile, nullptr, callback, &manager);
    if (!root) {
        // The window does not open; without this line the user would not learn why.
        std::fprintf(stderr, "restorix-setup: %s\n", builder.GetLastErrorText().c_str());
        return false;
    }
    manager.AttachDialog(std::move(root));
    manager.AddNotifier(notifier);
    window.SetIcon(129);
    // The manager learns the layout's size from the build, so the fit has to come after it.
    FrameFitToLayout(hWnd, manager);
    return true;
}

bool FrameAnswerMessage(HWND hWnd, CPaintManagerUI& manager, UINT uMsg, WPARAM wParam, LPARAM lParam,
                        const std::vector<std::wstring>& exemptClasses, LRESULT& result)
{
    switch (uMsg) {
    case WM_NCHITTEST:
        result = FrameHitTest(hWnd, manager, lParam, exemptClasses);
        return true;
    // Bare areas report HTCAPTION, where a double click could by default maximise the window;
    // answering it here prevents that.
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
