#pragma once
// Window-frame behaviour shared by the toolkit's window classes and the program's own windows: the area a
// maximised window covers, the rounded shape the layout asks for, and the maximise / restore buttons that
// follow the maximised state. Each runs on the window's thread from the window's message handler.
#include "toolkit/UIManager.h"

namespace DuiLib {

// WM_GETMINMAXINFO: a maximised window covers the work area of its monitor (the primary monitor when the
// window is on none), given relative to the monitor's top-left corner. Leaves `info` alone when it is null
// or the monitor cannot be read.
void MaximizeToWorkArea(HWND hWnd, MINMAXINFO* info);
// WM_SIZE: unless the window is minimised, gives it the rounded shape of the layout's round-corner size
// (GetRoundCorner); nothing when that size is (0, 0) or the window is gone.
void ApplyRoundCorners(HWND hWnd, CPaintManagerUI& manager);
// WM_SYSCOMMAND: runs the default handling (DefWindowProc) and, when it changed the maximised state,
// shows the button for the other state: "maxbtn" after a restore, "restorebtn" after a maximise (each where
// the layout has it). Returns the default handling's result. The command may destroy the window (SC_CLOSE):
// the controls are left alone then, and the caller must not touch its window object afterwards.
LRESULT SysCommandFollowingMaxButtons(HWND hWnd, CPaintManagerUI& manager, WPARAM wParam, LPARAM lParam);

} // namespace DuiLib
