#pragma once
// CWindowWnd: a top-level window of the toolkit. A subclass answers messages in HandleMessage; the base
// creates and destroys the native window, runs modal loops and calls OnFinalMessage after the last message.
// Whoever creates the object owns it (a unique_ptr or a local): the object outlives its native window, and
// destroying the object destroys a native window that is still there.
#include "toolkit/UIDefs.h"

#include <string>

namespace DuiLib {

class CToolkitContext;

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The toolkit context the window was created in (the current one when Create ran): its control registry
    // is the one the window's layouts are built from. Only from Create on; window thread.
    CToolkitContext& Toolkit() const { return *m_pToolkit; }

    // Creates the window (hidden unless the style holds WS_VISIBLE), sends WM_CREATE and then WM_SIZE.
    // Returns null when the native window cannot be made or WM_CREATE answers -1.
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = 0, int y = 0,
                int cx = 0, int cy = 0, HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HMENU hMenu = nullptr);

    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    // Shows the window, disables its owner and runs a nested message loop until the window is destroyed;
    // returns the code of the last Close (WM_CLOSE wParam) it received, IDCANCEL when none. The owner is
    // enabled again before the window goes away. A WM_QUIT ends the loop and is passed on.
    UINT ShowModal();
    // Posts WM_CLOSE with wParam = nRet.
    virtual void Close(UINT nRet = IDOK);
    // Centres the window over its owner, or over the screen's work area when it has none.
    void CenterWindow();
    // Sets the window icon from the resource id (the icon file "icon<ID>.png" of the resource folder, when
    // there is one).
    void SetIcon(UINT nRes);
    void ResizeClient(int cx = -1, int cy = -1);

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }

    // How many window objects exist now (tests: a window that is never destroyed shows here).
    static int LiveObjects();

    // Called by the window system for every message of this window.
    static LRESULT WindowProc(CWindowWnd* pThis, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    // Default: DefWindowProc.
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY, when the handle is no longer valid. The object stays its owner's.
    virtual void OnFinalMessage(HWND hWnd);

    HWND m_hWnd = nullptr;
    UINT m_nModalResult = IDCANCEL;

private:
    CToolkitContext* m_pToolkit = nullptr;
};

} // namespace DuiLib
