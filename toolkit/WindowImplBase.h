#pragma once
// WindowImplBase: the ready-made window for skinned dialogs. A subclass names its layout (GetSkinFile) and
// the folder it lives in (GetSkinFolder; empty = the resource path) and overrides the handlers it needs.
#include "toolkit/UIBase.h"
#include "toolkit/UIDlgBuilder.h"
#include "toolkit/UIManager.h"

namespace DuiLib {

// Receives notifications that no handler took; a hook for subclasses (does nothing by default).
class CNotifyPump {
public:
    virtual bool NotifyPump(TNotifyUI& msg);
protected:
    ~CNotifyPump() = default;
};

class WindowImplBase : public CWindowWnd, public CNotifyPump, public INotifyUI, public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    virtual void InitWindow() {}
    // Default: nothing (the creating code owns the object).
    void OnFinalMessage(HWND hWnd) override;
    // "click" goes to OnClick; the notification is then offered to NotifyPump.
    void Notify(TNotifyUI& msg) override;
    // "closebtn" closes the window (IDOK); "minbtn", "maxbtn" and "restorebtn" send the matching
    // WM_SYSCOMMAND.
    virtual void OnClick(TNotifyUI& msg);

    CPaintManagerUI* GetPaintManager() { return &m_PaintManager; }

protected:
    virtual std::wstring GetSkinFolder() = 0;
    virtual std::wstring GetSkinFile() = 0;
    // Called for Return and Escape before the focused control sees them; true means handled. Default:
    // Escape closes the window (IDCANCEL), Return is left to the controls.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
    CControlUI* CreateControl(LPCTSTR pstrClass) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // Default handlers, each dispatched from HandleMessage.
    // Builds GetSkinFile (in GetSkinFolder, or the resource path when that is empty) with this window as
    // builder callback, attaches it, registers the window as notifier, then InitWindow. -1 when the layout
    // cannot be built.
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // WM_ENDSESSION (UIDefs.h): closes the window with IDCLOSE, as a close without an answer. A dialog whose
    // close button answers something overrides it to give that answer.
    virtual LRESULT OnEndSession(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // The caption rule: HTCAPTION for a point with left <= x < width - right and top <= y < bottom of the
    // caption rectangle that lies on no button, option, check box, combo or edit; HTCLIENT elsewhere.
    virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // The round-corner region from the layout (ApplyRoundCorners).
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // The monitor's work area (MaximizeToWorkArea).
    virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // Default handling, then "maxbtn" / "restorebtn" follow the maximised state (SysCommandFollowingMaxButtons).
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    CPaintManagerUI m_PaintManager;
};

} // namespace DuiLib
