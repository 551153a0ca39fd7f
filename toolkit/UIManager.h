#pragma once
// The paint manager: one per window. It owns the window's control tree (attached with AttachDialog), its
// fonts and images, lays out and paints the tree into the window's 32-bit picture, routes mouse and keyboard
// input to controls and delivers their notifications to the registered INotifyUI receivers. Focus handling
// lives here for every control: Tab and Shift+Tab move it, and a ring drawn in the skin's colour shows it.
#include "platform/RegularFile.h"
#include "toolkit/UIDefs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DuiLib {

class CControlUI;
class IPopupUI;

// A notification from a control: its type ("click", "itemselect", "textchanged", "setfocus", "killfocus",
// "windowinit") and the control that sent it.
struct TNotifyUI {
    std::wstring sType;
    std::wstring sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) = 0;
protected:
    ~INotifyUI() = default;
};

// Sees every message the paint manager handles before it does; set bHandled to stop it there.
class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
protected:
    ~IMessageFilterUI() = default;
};

// Events the paint manager sends to controls (CControlUI::DoEvent).
enum E_UIEVENT {
    UIEVENT_MOUSEMOVE = 1, UIEVENT_MOUSELEAVE, UIEVENT_MOUSEENTER, UIEVENT_BUTTONDOWN, UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK, UIEVENT_SCROLLWHEEL, UIEVENT_KEYDOWN, UIEVENT_KEYUP, UIEVENT_CHAR, UIEVENT_SETFOCUS,
    UIEVENT_KILLFOCUS, UIEVENT_TIMER,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse;
    wchar_t chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A font of the layout's font table. `size` is the pixel height of the font (its em size).
struct TFontInfo {
    std::wstring sFontName;
    int iSize = 12;
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
};
using HFONT = const TFontInfo*;

// A loaded PNG image (premultiplied ARGB32 surface owned by the paint manager).
struct TImageInfo {
    cairo_surface_t* surface = nullptr;
    int nX = 0;
    int nY = 0;
};

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // ---- Process --------------------------------------------------------------------------------------
    static void SetInstance(HINSTANCE hInst);
    static HINSTANCE GetInstance();
    // The executable's folder, ending with "/".
    static std::wstring GetInstancePath();
    // The folder layouts and images are read from (the skin folder); a "/" is appended when missing.
    static void SetResourcePath(const std::wstring& path);
    static const std::wstring& GetResourcePath();
    // Connects to the desktop's display now (the first window does it by itself otherwise). False when
    // there is no display a person could see the windows on, with a one-line reason in `whyNot`; a program
    // calls it first to end with that reason rather than run on unseen.
    static bool ConnectDisplay(std::string* whyNot = nullptr);
    // Runs GetMessage / DispatchMessage until WM_QUIT.
    static void MessageLoop();
    // Handles every message that is waiting now (posted messages, due timers, paints, input), then
    // returns without waiting. For tests and for loops of their own.
    static void ProcessPendingMessages();

    // ---- Window -----------------------------------------------------------------------------------------
    // Binds the manager to its window (null: a manager without window, which paints only on request).
    void Init(HWND hWnd);
    HWND GetPaintWindow() const { return m_hWndPaint; }
    // A Cairo context on a small private picture, valid for the manager's life: for measuring text.
    HDC GetPaintDC() const;
    SIZE GetClientSize() const;
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy);
    RECT GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }

    // ---- Controls ---------------------------------------------------------------------------------------
    // Makes `root` the manager's tree (the manager takes it and deletes the previous one); false for null.
    bool AttachDialog(std::unique_ptr<CControlUI> root);
    CControlUI* GetRoot() const { return m_root.get(); }
    // Called by controls that join the tree: registers their name for FindControl.
    bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
    // Called by controls that leave the tree (or are destroyed): forgets them everywhere.
    void ReapObjects(CControlUI* pControl);
    // The control with that name, or null. With several of one name the first in tree order wins.
    CControlUI* FindControl(const std::wstring& name) const;
    // The topmost visible, enabled-for-mouse control at the client point, or null.
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;
    CControlUI* FindSubControlByPoint(CControlUI* parent, POINT pt) const;

    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* pControl);
    // Moves the focus to the next (or previous) tab stop in layout order, wrapping around; from no focus
    // the first (or last) one. Tab stops are the controls whose IsTabStop holds, inside visible and enabled
    // containers. False when the window has none.
    bool SetNextTabControl(bool bForward = true);
    // The ring drawn around the focused control once the keyboard moved the focus (Tab), until the next
    // mouse press; controls that show their focus themselves get none. Its colour comes from the layout
    // ("focuscolor"), else the default text colour.
    bool IsFocusRingShown() const { return m_bFocusRing; }
    void SetFocusRingColor(DWORD c) { m_dwFocusRingColor = c; }
    DWORD GetFocusRingColor() const { return m_dwFocusRingColor ? m_dwFocusRingColor : m_dwDefaultFontColor; }
    // Marks the layout as stale; the next paint lays the tree out again.
    void NeedUpdate() { m_bUpdateNeeded = true; Invalidate(); }
    // Marks the whole window (or a rectangle of it) for repainting.
    void Invalidate();
    void Invalidate(const RECT& rc);
    // Lays the tree out now when it is stale.
    void UpdateLayout();

    // ---- Notifications ----------------------------------------------------------------------------------
    bool AddNotifier(INotifyUI* pNotifier);
    bool RemoveNotifier(INotifyUI* pNotifier);
    // Delivers a notification to every notifier now, in registration order.
    void SendNotify(CControlUI* pControl, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendNotify(TNotifyUI& msg);
    bool AddPreMessageFilter(IMessageFilterUI* pFilter);
    bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
    bool AddMessageFilter(IMessageFilterUI* pFilter);
    bool RemoveMessageFilter(IMessageFilterUI* pFilter);
    // Control timers: UIEVENT_TIMER reaches the control every `elapse` ms (caret blinking).
    bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
    bool KillTimer(CControlUI* pControl, UINT nTimerID);

    // ---- Resources --------------------------------------------------------------------------------------
    // Adds font `id` (replacing one of the same id). The first font added, or one marked default, is the
    // default font (id -1).
    void AddFont(int id, const std::wstring& name, int size, bool bold, bool underline, bool italic, bool isDefault = false);
    // Font `id`, or the default font for an unknown id. Never null.
    HFONT GetFont(int id) const;
    HFONT GetDefaultFontInfo() const { return GetFont(-1); }
    bool HasFont(int id) const { return m_fonts.count(id) != 0; }
    DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(DWORD c) { m_dwDefaultFontColor = c; }
    DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(DWORD c) { m_dwDefaultDisabledColor = c; }
    // The PNG image `file` below the resource path, loaded once and cached; null when it cannot be read, is
    // refused (LoadPngFile) or the name leaves the resource folder (an absolute name or a ".." component). A
    // file that gave no image is not read again by this manager; GetImageFaults says why it gave none.
    const TImageInfo* GetImage(const std::wstring& file);
    // The images GetImage could not give, by file name, each with its one-line reason naming the file.
    const std::map<std::wstring, std::string>& GetImageFaults() const { return m_imageFaults; }
    // A PNG file larger than this is refused unread.
    static constexpr size_t kMaxImageBytes = 16 << 20;
    // Decodes the PNG file at `path` (UTF-8) when it is a regular file of at most kMaxImageBytes whose header
    // (ReadPngHeader) gives sides of at most kMaxPictureSide: a larger picture is refused before decoding.
    // Returns a new image surface the caller destroys, or null with `error` naming the file and the fault.
    // `readFault`, when given, receives the reading's outcome (READ_OK when the file was read but gave no
    // picture); `pictureFault`, when given and the file was read, receives why it gave none without the file's
    // name ("not a readable PNG file", "20000 x 20000 pixels, more than …"). Any thread.
    static cairo_surface_t* LoadPngFile(const std::string& path, std::string& error,
                                        E_READ_FAULT* readFault = nullptr, std::string* pictureFault = nullptr);

    // ---- Messages and painting --------------------------------------------------------------------------
    // The window's messages pass through here first; true when handled (lRes then holds the result).
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    // Lays out when needed and paints the whole tree into the window's picture; returns that picture
    // (owned by the manager, client size, premultiplied ARGB32), or null when there is nothing to paint. The
    // picture may be the native window's own memory: it is valid until the next paint or the window's end.
    cairo_surface_t* PaintNow();
    // Like PaintNow, but repaints only the client rectangle `rc` of the picture when the picture is current
    // otherwise (same size, layout up to date); everything else keeps what the last paint left there.
    cairo_surface_t* PaintNow(const RECT& rc);
    // Paints the tree and writes the picture to a PNG file; false on any failure.
    bool SaveToPng(const std::string& path);

    // The open popup (a combo's list), drawn above everything else and given the input first; null when
    // none. Setting another one closes the one open before. The popup stays its owner's.
    IPopupUI* GetPopup() const { return m_pPopup; }
    void SetPopup(IPopupUI* pPopup);

private:
    // Milliseconds of the steady clock: the time stamp of events and notifications.
    static DWORD Now();
    void DispatchMouse(UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool DispatchKey(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void PaintFocusRing(HDC hDC);
    void SetHot(CControlUI* pControl, POINT pt);
    // Makes the picture transparent outside the window's region, within `clip` only when given.
    void ApplyRegionMask(cairo_surface_t* surface, const RECT* clip = nullptr) const;
    // Paints the tree within `rc` of the back buffer (cleared first there).
    void PaintInto(const RECT& rc);

    HWND m_hWndPaint = nullptr;
    std::unique_ptr<CControlUI> m_root;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    IPopupUI* m_pPopup = nullptr;
    POINT m_ptLastMouse;
    bool m_bUpdateNeeded = true;
    bool m_bFocusRing = false;
    DWORD m_dwFocusRingColor = 0;
    SIZE m_szInitWindowSize{0, 0};
    SIZE m_szMinWindow{0, 0};
    SIZE m_szRoundCorner{0, 0};
    RECT m_rcCaption;
    DWORD m_dwDefaultFontColor = 0xFF000000;
    DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
    std::vector<INotifyUI*> m_notifiers;
    std::vector<IMessageFilterUI*> m_preFilters;
    std::vector<IMessageFilterUI*> m_filters;
    struct _tagControlTimer {
        CControlUI* control;
        UINT id;
        UINT_PTR key;
    };
    std::vector<_tagControlTimer> m_timers;
    UINT_PTR m_nextTimerKey = 0x10000;
    std::map<int, TFontInfo> m_fonts;
    int m_defaultFontId = -1;
    TFontInfo m_builtinFont;
    std::map<std::wstring, TImageInfo> m_images;
    std::map<std::wstring, std::string> m_imageFaults;
    cairo_surface_t* m_backBuffer = nullptr;
    // The window memory m_backBuffer paints into, or null when it is a picture of its own.
    BYTE* m_backBufferPixels = nullptr;
    // Whether m_backBuffer still fits the window (size and memory); false asks for a new one and a whole paint.
    bool BackBufferFits(const SIZE& size, BYTE*& pixels, int& stride);
    cairo_surface_t* m_measureSurface = nullptr;
    cairo_t* m_measureDC = nullptr;
};

} // namespace DuiLib
