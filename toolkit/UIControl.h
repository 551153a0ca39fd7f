#pragma once
// The base of every control: name, text, user data, position, visibility and enabled state, background
// colour and image, border, and the attribute parser the layout builder uses.
#include "toolkit/UIAttributes.h"
#include "toolkit/UIManager.h"

#include <functional>
#include <string>

namespace DuiLib {

// FindControl flags.
enum : UINT { UIFIND_ALL = 0x0, UIFIND_VISIBLE = 0x1, UIFIND_ENABLED = 0x2, UIFIND_HITTEST = 0x4,
              UIFIND_TOP_FIRST = 0x8, UIFIND_ME_FIRST = 0x8000 };
// Visual states of buttons and options.
enum : UINT { UISTATE_FOCUSED = 0x01, UISTATE_SELECTED = 0x02, UISTATE_DISABLED = 0x04, UISTATE_HOT = 0x08,
              UISTATE_PUSHED = 0x10 };

class CControlUI;
using FINDCONTROLPROC = std::function<CControlUI*(CControlUI*, void*)>;

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Class name as hit testing sees it ("ControlUI", "ButtonUI", "OptionUI", "TextUI", ...).
    virtual std::wstring GetClass() const;
    // The control itself when `name` is its interface name ("Control", "Button", "Progress", ...), else null.
    virtual void* GetInterface(const std::wstring& name);

    const std::wstring& GetName() const { return m_sName; }
    void SetName(const std::wstring& name);
    virtual std::wstring GetText() const { return m_sText; }
    virtual void SetText(const std::wstring& text);
    const std::wstring& GetUserData() const { return m_sUserData; }
    void SetUserData(const std::wstring& data) { m_sUserData = data; }
    UINT_PTR GetTag() const { return m_pTag; }
    void SetTag(UINT_PTR tag) { m_pTag = tag; }
    const std::wstring& GetToolTip() const { return m_sToolTip; }
    void SetToolTip(const std::wstring& text) { m_sToolTip = text; }

    CPaintManagerUI* GetManager() const { return m_pManager; }
    // Joins the control (and its children) to a manager and parent; with bInit, registers names and sends
    // the init event.
    virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
    CControlUI* GetParent() const { return m_pParent; }

    // ---- Position ---------------------------------------------------------------------------------------
    // The control's rectangle in the window's client coordinates, as laid out.
    const RECT& GetPos() const { return m_rcItem; }
    // Places the control. For a floating control the place is also kept for later layouts (its position
    // relative to the parent and its size become fixed), so it survives a relayout.
    virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
    int GetWidth() const { return m_rcItem.right - m_rcItem.left; }
    int GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
    RECT GetPadding() const { return m_rcPadding; }
    void SetPadding(RECT rc);
    SIZE GetFixedXY() const { return m_cXY; }
    void SetFixedXY(SIZE szXY);
    int GetFixedWidth() const { return m_cxyFixed.cx; }
    void SetFixedWidth(int cx);
    int GetFixedHeight() const { return m_cxyFixed.cy; }
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return m_cxyMin.cx; }
    void SetMinWidth(int cx);
    int GetMaxWidth() const { return m_cxyMax.cx; }
    void SetMaxWidth(int cx);
    int GetMinHeight() const { return m_cxyMin.cy; }
    void SetMinHeight(int cy);
    int GetMaxHeight() const { return m_cxyMax.cy; }
    void SetMaxHeight(int cy);
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool bFloat);
    // The size the control asks its layout for; (0, 0) parts mean "whatever is left".
    virtual SIZE EstimateSize(SIZE szAvailable);

    // ---- State ------------------------------------------------------------------------------------------
    // Visible exactly when both the control's own flag and its container's (internal) flag are set.
    virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
    virtual void SetVisible(bool bVisible = true);
    // Set by containers when they are shown or hidden.
    virtual void SetInternVisible(bool bVisible = true);
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool bEnable = true);
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool bEnable) { m_bMouseEnabled = bEnable; }
    bool IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
    void SetKeyboardEnabled(bool bEnable) { m_bKeyboardEnabled = bEnable; }
    bool IsFocused() const { return m_bFocused; }
    virtual void SetFocus();
    // Whether the control takes part in clicks (buttons, options).
    virtual bool Activate();
    // Whether Tab stops at the control: true for the controls that take input (buttons, options, check
    // boxes, edits, combos) while they are visible, enabled and keyboard-enabled.
    virtual bool IsTabStop() const { return false; }
    // Whether the control shows its focus by itself (a focused picture from the skin, a caret), so that the
    // paint manager draws no focus ring around it.
    virtual bool ShowsOwnFocus() const { return false; }

    // ---- Look -------------------------------------------------------------------------------------------
    DWORD GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(DWORD dwColor);
    const std::wstring& GetBkImage() const { return m_sBkImage; }
    // An image attribute string: "file='Main.png'" with optional source='l,t,r,b', dest='l,t,r,b',
    // corner='l,t,r,b' and fade='0..255'; a bare file name works too. The empty text removes the image.
    void SetBkImage(const std::wstring& image);
    DWORD GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(DWORD dwColor);
    int GetBorderSize() const { return m_nBorderSize; }
    void SetBorderSize(int n);
    SIZE GetBorderRound() const { return m_cxyBorderRound; }
    void SetBorderRound(SIZE cxy);

    // ---- Layout file ------------------------------------------------------------------------------------
    // Applies one attribute of the layout format through the class's attribute table; false, with nothing
    // changed, for an attribute the class does not take.
    bool SetAttribute(const std::wstring& name, const std::wstring& value);
    // The layout attributes of the class, its own and inherited (UIAttributes.h).
    static const CAttributeTable& Attributes();
    virtual const CAttributeTable& GetAttributes() const;
    // Applies a list in the form name="value" name2="value2"; attributes the class does not take are skipped.
    void ApplyAttributeList(const std::wstring& list);

    // ---- Tree -------------------------------------------------------------------------------------------
    // Walks the control (and, for containers, its children) and returns the first control `proc` accepts.
    virtual CControlUI* FindControl(const FINDCONTROLPROC& proc, void* pData, UINT uFlags);

    // ---- Painting and events ----------------------------------------------------------------------------
    // Marks the control's rectangle for repainting.
    void Invalidate();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    // Asks for a new layout of the control's parent (the control's size may have changed).
    void NeedUpdate();
    void NeedParentUpdate();
    virtual void DoInit() {}
    virtual void DoEvent(TEventUI& event);
    // Paints the control clipped to `rcPaint` (client coordinates).
    virtual void DoPaint(HDC hDC, const RECT& rcPaint);
    virtual void PaintBkColor(HDC hDC);
    virtual void PaintBkImage(HDC hDC);
    virtual void PaintStatusImage(HDC hDC);
    virtual void PaintText(HDC hDC);
    virtual void PaintBorder(HDC hDC);
    // Draws an image attribute string into the control's rectangle (or its dest= part); false when the
    // image cannot be loaded.
    bool DrawImage(HDC hDC, const std::wstring& image);

protected:
    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    std::wstring m_sName;
    std::wstring m_sText;
    std::wstring m_sUserData;
    std::wstring m_sToolTip;
    UINT_PTR m_pTag = 0;
    bool m_bUpdateNeeded = true;
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = true;
    bool m_bFocused = false;
    bool m_bFloat = false;
    RECT m_rcItem;
    RECT m_rcPadding;
    SIZE m_cXY{0, 0};
    SIZE m_cxyFixed{0, 0};
    SIZE m_cxyMin{0, 0};
    SIZE m_cxyMax{9999, 9999};
    DWORD m_dwBackColor = 0;
    DWORD m_dwBorderColor = 0;
    int m_nBorderSize = 0;
    SIZE m_cxyBorderRound{0, 0};
    std::wstring m_sBkImage;
};

// Parses "#AARRGGBB" or "#RRGGBB" (alpha FF); 0 for anything else.
DWORD ParseColor(const std::wstring& value);
// Parses "l,t,r,b"; missing parts are 0.
RECT ParseRect(const std::wstring& value);
bool ParseBool(const std::wstring& value);

} // namespace DuiLib
