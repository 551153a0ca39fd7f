#pragma once
// The window-frame rules the setup window, the download window and the message dialogs share: dragging,
// the creation steps, and MeasureText for laying out labels. The maximised size, the maximise / restore
// buttons and the rounded shape are the toolkit's (toolkit/WindowFrameRules.h).
#include "toolkit/UIBase.h"
#include "toolkit/UIDlgBuilder.h"
#include "toolkit/UIManager.h"
#include "toolkit/WindowFrameRules.h"

#include <string>
#include <vector>

// Control classes that take the mouse themselves: over them a window never drags.
extern const std::vector<std::wstring> kWindowExemptClasses;  // the top-level windows (texts included)
extern const std::vector<std::wstring> kDialogExemptClasses;  // the dialogs (texts drag)

// WM_NCHITTEST: HTCAPTION when the screen point in `lParam` lies right of the caption's left margin, left
// of its right margin and below its top, on a control whose class is not in `exemptClasses`; HTCLIENT
// everywhere else (also for a dead window).
DuiLib::LRESULT FrameHitTest(DuiLib::HWND hWnd, DuiLib::CPaintManagerUI& manager, DuiLib::LPARAM lParam,
                             const std::vector<std::wstring>& exemptClasses);

// Width and height of `text` in the manager's font `font`, on one line; (0, 0) for an empty text or a null
// manager. `hDC` may be null (the manager's own measuring context is used then).
DuiLib::SIZE MeasureText(DuiLib::HDC hDC, DuiLib::CPaintManagerUI* manager, const std::wstring& text, int font);

// Puts `right` just after `left` on the line: `left` becomes as wide as its text (in font `leftFont`) plus
// `gap`, and `right` starts at its new right edge, as wide as its own text in `rightFont`.
void PlaceAfter(DuiLib::CPaintManagerUI& manager, DuiLib::CControlUI* left, int leftFont, DuiLib::CControlUI* right,
                int rightFont, int gap);
// Lays out the setup window's licence line ("LicenseTps", "LicenseClick", "LicenseAnd", "PrivacyClick")
// piece after piece for the texts they show now; pieces missing from the layout are left out.
void LayoutLicenseLine(DuiLib::CPaintManagerUI& manager);

// The style of the setup window, the download window and the dialogs as their openers create them; the
// windows drop the caption bits again when they are created.
inline constexpr DuiLib::DWORD kSetupDialogStyle = DuiLib::WS_POPUP | DuiLib::WS_BORDER | DuiLib::WS_SYSMENU |
                                                   DuiLib::WS_DLGFRAME | DuiLib::WS_VISIBLE |
                                                   DuiLib::WS_CLIPSIBLINGS | DuiLib::WS_CLIPCHILDREN;
// Drops the caption bits from the window's style and adds the clipping bits.
void FrameDropCaption(DuiLib::HWND hWnd);
// Gives the window the client size its layout asks for, when the layout names one.
void FrameFitToLayout(DuiLib::HWND hWnd, DuiLib::CPaintManagerUI& manager);

// WM_CREATE of the windows and dialogs: drops the caption bits, binds `manager` to the window, builds
// `skinFile` (each element offered to `callback` first, when there is one), attaches the tree, registers
// `notifier`, sets icon 129 and gives the window its layout's size. False, attaching nothing, when the
// layout does not build (WM_CREATE then answers -1); the builder's reason then goes to the error stream.
bool FrameCreate(DuiLib::CWindowWnd& window, DuiLib::CPaintManagerUI& manager, DuiLib::INotifyUI* notifier,
                 const std::wstring& skinFile, DuiLib::IDialogBuilderCallback* callback = nullptr);
// The frame messages the windows and dialogs answer alike, before their paint manager sees them:
// WM_NCHITTEST (FrameHitTest with `exemptClasses`), WM_NCLBUTTONDBLCLK (nothing: no maximise by double
// click) and WM_SYSCOMMAND (SysCommandFollowingMaxButtons, which may destroy the window). True, with the
// answer in `result`, when `uMsg` is one of them.
bool FrameAnswerMessage(DuiLib::HWND hWnd, DuiLib::CPaintManagerUI& manager, DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                        DuiLib::LPARAM lParam, const std::vector<std::wstring>& exemptClasses, DuiLib::LRESULT& result);
