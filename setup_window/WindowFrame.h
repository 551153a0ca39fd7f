#pragma once
// The window-frame rules the setup window, the download window and the message dialogs share: dragging,
// maximised size, maximise / restore buttons and the rounded shape; and MeasureText for laying out labels.
#include "toolkit/UIManager.h"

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
// WM_GETMINMAXINFO: a maximised window covers its monitor's work area.
void FrameMinMaxInfo(DuiLib::HWND hWnd, DuiLib::MINMAXINFO* info);
// After a system command: when the maximised state changed, "maxbtn" / "restorebtn" (where they exist)
// show the button for the other state.
void FrameSyncMaxButtons(DuiLib::CPaintManagerUI& manager, bool wasZoomed, bool isZoomed);
// WM_SIZE: unless the window is minimised, gives it the rounded shape of the layout's round-corner size
// (nothing when that size is 0, 0).
void FrameRoundRegion(DuiLib::HWND hWnd, DuiLib::CPaintManagerUI& manager);

// Width and height of `text` in the manager's font `font`, on one line; (0, 0) for an empty text or a null
// manager. `hDC` may be null (the manager's own measuring context is used then).
DuiLib::SIZE MeasureText(DuiLib::HDC hDC, DuiLib::CPaintManagerUI* manager, const std::wstring& text, int font);

// The style of the setup window, the download window and the dialogs as their openers create them; the
// windows drop the caption bits again when they are created.
inline constexpr DuiLib::DWORD kSetupDialogStyle = DuiLib::WS_POPUP | DuiLib::WS_BORDER | DuiLib::WS_SYSMENU |
                                                   DuiLib::WS_DLGFRAME | DuiLib::WS_VISIBLE |
                                                   DuiLib::WS_CLIPSIBLINGS | DuiLib::WS_CLIPCHILDREN;
// Drops the caption bits from the window's style and adds the clipping bits.
void FrameDropCaption(DuiLib::HWND hWnd);
// Gives the window the client size its layout asks for, when the layout names one.
void FrameFitToLayout(DuiLib::HWND hWnd, DuiLib::CPaintManagerUI& manager);
