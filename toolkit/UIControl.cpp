// CControlUI: state, geometry, attributes and the default painting of every control.
#include "toolkit/UIControl.h"

#include "common/TextHelpers.h"
#include "toolkit/UIRender.h"

#include <cairo.h>

#include <cwctype>

namespace DuiLib {

// Implements the state, layout requests, attribute parsing and default painting that controls
// inherit. Layout text enters through ApplyAttributeList, which splits it into pairs for
// SetAttribute; the class's table then picks a setter that parses the value and stores it. Setters
// that affect looks end in Invalidate, while those that affect size or place end in
// NeedParentUpdate, so that the parent lays the control out again through SetPos. Painting starts
// at DoPaint, which clips and then calls the virtual Paint steps in a fixed order. The manager and
// parent pointers may be null, in which case stored values simply wait for a later layout or
// paint.
DWORD ParseColor(const std::wstring& value)
{
    std::wstring v = value;
    while (!v.empty() && std::iswspace(v.front()))
        v.erase(v.begin());
    // The size tests demand at least one character after the prefix. Text without "#" or "0x" is
    // refused, so a plain "FF8000" gives 0.
    if (v.size() > 1 && v[0] == L'#')
        v.erase(0, 1);
    else if (v.size() > 2 && v[0] == L'0' && (v[1] == L'x' || v[1] == L'X'))
        v.erase(0, 2);
    else
        return 0;
    if (v.size() != 6 && v.size() != 8)
        return 0;
    DWORD c = 0;
    for (wchar_t ch : v) {
        int d;
        if (ch >= L'0' && ch <= L'9')
            d = ch - L'0';
        else if (ch >= L'a' && ch <= L'f')
            d = ch - L'a' + 10;
        else if (ch >= L'A' && ch <= L'F')
            d = ch - L'A' + 10;
        else
            return 0;
        c = (c << 4) | static_cast<DWORD>(d);
    }
    // Six digits carry no alpha, and painting skips colours whose alpha byte is 0. "#FF8000"
    // accumulates to 0x00FF8000 and becomes 0xFFFF8000 here; eight digits keep the alpha they
    // spell.
    if (v.size() == 6)
        c |= 0xFF000000u;
    return c;
}

RECT ParseRect(const std::wstring& value)
{
    int parts[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 4 && pos <= value.size(); ++i) {
        std::size_t end = value.find(L',', pos);
        std::wstring part = value.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
        // A part without a leading number counts as 0, and text after the fourth part is ignored.
        // "10,20" gives {10, 20, 0, 0}.
        parts[i] = ParseLeadingInt(part).value_or(0);
        if (end == std::wstring::npos)
            break;
        pos = end + 1;
    }
    return RECT{parts[0], parts[1], parts[2], parts[3]};
}

bool ParseBool(const std::wstring& value)
{
    // Only these four spellings are true; anything else, even with a stray space, is false.
    return value == L"true" || value == L"1" || value == L"True" || value == L"TRUE";
}

namespace {
int ParseInt(const std::wstring& value)
{
    return ParseLeadingInt(value).value_or(0);
}
} // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI()
{
    // The manager gets this raw pointer while the object still exists, so it must outlive every
    // control joined to it.
    if (m_pManager)
        m_pManager->ReapObjects(this);
}

std::wstring CControlUI::GetClass() const
{
    return L"ControlUI";
}

void* CControlUI::GetInterface(const std::wstring& name)
{
    return name == L"Control" ? this : nullptr;
}

void CControlUI::SetName(const std::wstring& name)
{
    m_sName = name;
}

void CControlUI::SetText(const std::wstring& text)
{
    if (m_sText == text)
        return;
    m_sText = text;
    Invalidate();
}

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit)
{
    // Both pointers are set before InitControls runs, so the control is already joined when the
    // manager works on it. A null manager leaves the control detached, with no initialisation.
    m_pManager = pManager;
    m_pParent = pParent;
    if (bInit && m_pManager)
        m_pManager->InitControls(this, pParent);
}

void CControlUI::SetPos(RECT rc, bool bNeedInvalidate)
{
    // An inverted rectangle collapses to an empty one at its left or top edge: left 50 with right
    // 30 becomes right 50, so the width is 0 and not -20.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    // m_rcItem still holds the old place here, so this call repaints the area being left; the one
    // at the end repaints the new area.
    if (bNeedInvalidate)
        Invalidate();
    m_rcItem = rc;
    // Keeps a moved floating control where it was put. With the parent at (100, 50), a rectangle
    // of (120, 80, 220, 110) is stored as offset (20, 30) and size 100 by 30.
    if (m_bFloat && m_pParent) {
        const RECT& parent = m_pParent->GetPos();
        m_cXY = SIZE{rc.left - parent.left, rc.top - parent.top};
        m_cxyFixed = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    m_bUpdateNeeded = false;
    if (bNeedInvalidate)
        Invalidate();
}

void CControlUI::SetPadding(RECT rc)
{
    m_rcPadding = rc;
    NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE szXY)
{
    m_cXY = szXY;
    NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx)
{
    // Negative widths become 0, which layouts read as "no fixed width".
    m_cxyFixed.cx = cx < 0 ? 0 : cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy)
{
    m_cxyFixed.cy = cy < 0 ? 0 : cy;
    NeedParentUpdate();
}

// The four limits are only stored here; EstimateSize returns the fixed size without applying them.
void CControlUI::SetMinWidth(int cx) { m_cxyMin.cx = cx < 0 ? 0 : cx; NeedParentUpdate(); }
void CControlUI::SetMaxWidth(int cx) { m_cxyMax.cx = cx < 0 ? 0 : cx; NeedParentUpdate(); }
void CControlUI::SetMinHeight(int cy) { m_cxyMin.cy = cy < 0 ? 0 : cy; NeedParentUpdate(); }
void CControlUI::SetMaxHeight(int cy) { m_cxyMax.cy = cy < 0 ? 0 : cy; NeedParentUpdate(); }

void CControlUI::SetFloat(bool bFloat)
{
    m_bFloat = bFloat;
    NeedParentUpdate();
}

SIZE CControlUI::EstimateSize(SIZE)
{
    return m_cxyFixed;
}

void CControlUI::SetVisible(bool bVisible)
{
    if (m_bVisible == bVisible)
        return;
    // Taken before the flag changes. While the container has hidden the control, flipping its own
    // flag leaves IsVisible false both times, and no new layout is asked for.
    bool wasVisible = IsVisible();
    m_bVisible = bVisible;
    if (m_bFocused && !bVisible && m_pManager)
        m_pManager->SetFocus(nullptr);
    if (wasVisible != IsVisible())
        NeedParentUpdate();
}

// Unlike SetVisible, this asks for no layout. Hiding still gives up the focus, so that a hidden
// control does not keep receiving keys.
void CControlUI::SetInternVisible(bool bVisible)
{
    m_bInternVisible = bVisible;
    if (!bVisible && m_bFocused && m_pManager)
        m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool bEnable)
{
    if (m_bEnabled == bEnable)
        return;
    m_bEnabled = bEnable;
    if (!bEnable && m_bFocused && m_pManager)
        m_pManager->SetFocus(nullptr);
    Invalidate();
}

void CControlUI::SetFocus()
{
    // m_bFocused is not touched here; it changes in DoEvent when the focus event arrives.
    if (m_pManager)
        m_pManager->SetFocus(this);
}

bool CControlUI::Activate()
{
    return IsVisible() && IsEnabled();
}

void CControlUI::SetBkColor(DWORD dwColor)
{
    m_dwBackColor = dwColor;
    Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& image)
{
    if (m_sBkImage == image)
        return;
    m_sBkImage = image;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD dwColor) { m_dwBorderColor = dwColor; Invalidate(); }
void CControlUI::SetBorderSize(int n) { m_nBorderSize = n; Invalidate(); }
void CControlUI::SetBorderRound(SIZE cxy) { m_cxyBorderRound = cxy; Invalidate(); }

bool CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    // GetAttributes is virtual, so a derived control is searched through its own class's table
    // although this function lives in the base.
    const AttributeSetter* set = GetAttributes().Find(name);
    if (!set)
        return false;
    (*set)(*this, value);
    return true;
}

const CAttributeTable& CControlUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& CControlUI::Attributes()
{
    using C = CControlUI;
    // Built once, on the first call, and shared by all controls; the setters therefore take the
    // control as a parameter and capture nothing.
    static const CAttributeTable table(nullptr, {
        AttributeOf<C>(L"pos", [](C& c, const std::wstring& v) {
            RECT rc = ParseRect(v);
            // One attribute sets both place and size: "10,20,110,50" gives offset (10, 20) and
            // fixed size 100 by 30. With only "10,20" the differences are negative and the fixed
            // size becomes 0 by 0.
            c.m_cXY = SIZE{rc.left, rc.top};
            c.m_cxyFixed = SIZE{rc.right - rc.left > 0 ? rc.right - rc.left : 0, rc.bottom - rc.top > 0 ? rc.bottom - rc.top : 0};
            c.m_rcItem = rc;
            c.NeedParentUpdate();
        }),
        AttributeOf<C>(L"float", [](C& c, const std::wstring& v) { c.SetFloat(ParseBool(v)); }),
        AttributeOf<C>(L"padding", [](C& c, const std::wstring& v) { c.SetPadding(ParseRect(v)); }),
        AttributeOf<C>(L"width", [](C& c, const std::wstring& v) { c.SetFixedWidth(ParseInt(v)); }),
        AttributeOf<C>(L"height", [](C& c, const std::wstring& v) { c.SetFixedHeight(ParseInt(v)); }),
        AttributeOf<C>(L"minwidth", [](C& c, const std::wstring& v) { c.SetMinWidth(ParseInt(v)); }),
        AttributeOf<C>(L"maxwidth", [](C& c, const std::wstring& v) { c.SetMaxWidth(ParseInt(v)); }),
        AttributeOf<C>(L"minheight", [](C& c, const std::wstring& v) { c.SetMinHeight(ParseInt(v)); }),
        AttributeOf<C>(L"maxheight", [](C& c, const std::wstring& v) { c.SetMaxHeight(ParseInt(v)); }),
        AttributeOf<C>(L"name", [](C& c, const std::wstring& v) { c.SetName(v); }),
        AttributeOf<C>(L"text", [](C& c, const std::wstring& v) { c.SetText(v); }),
        AttributeOf<C>(L"userdata", [](C& c, const std::wstring& v) { c.SetUserData(v); }),
        AttributeOf<C>(L"tooltip", [](C& c, const std::wstring& v) { c.SetToolTip(v); }),
        AttributeOf<C>(L"bkcolor", [](C& c, const std::wstring& v) { c.SetBkColor(ParseColor(v)); }),
        AttributeOf<C>(L"bkcolor1", [](C& c, const std::wstring& v) { c.SetBkColor(ParseColor(v)); }),
        AttributeOf<C>(L"bkimage", [](C& c, const std::wstring& v) { c.SetBkImage(v); }),
        AttributeOf<C>(L"bordercolor", [](C& c, const std::wstring& v) { c.SetBorderColor(ParseColor(v)); }),
        AttributeOf<C>(L"bordersize", [](C& c, const std::wstring& v) { c.SetBorderSize(ParseInt(v)); }),
        AttributeOf<C>(L"borderround", [](C& c, const std::wstring& v) {
            RECT rc = ParseRect(v);
            // Only the first two numbers count: "8,6" rounds by 8 across and 6 down.
            c.SetBorderRound(SIZE{rc.left, rc.top});
        }),
        AttributeOf<C>(L"visible", [](C& c, const std::wstring& v) { c.SetVisible(ParseBool(v)); }),
        AttributeOf<C>(L"enabled", [](C& c, const std::wstring& v) { c.SetEnabled(ParseBool(v)); }),
        AttributeOf<C>(L"mouse", [](C& c, const std::wstring& v) { c.SetMouseEnabled(ParseBool(v)); }),
        AttributeOf<C>(L"keyboard", [](C& c, const std::wstring& v) { c.SetKeyboardEnabled(ParseBool(v)); }),
    });
    return table;
}

void CControlUI::ApplyAttributeList(const std::wstring& list)
{
    // Stops quietly at the first pair lacking "=" or a closing quote; pairs already applied stay
    // applied.
    std::size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && std::iswspace(list[pos]))
            ++pos;
        std::size_t eq = list.find(L'=', pos);
        if (eq == std::wstring::npos)
            break;
        std::wstring name = list.substr(pos, eq - pos);
        while (!name.empty() && std::iswspace(name.back()))
            name.pop_back();
        std::size_t open = list.find_first_of(L"\"'", eq);
        if (open == std::wstring::npos)
            break;
        // The value ends at the same kind of quote that opened it, so bkimage="file='Main.png'"
        // keeps its inner quotes.
        std::size_t close = list.find(list[open], open + 1);
        if (close == std::wstring::npos)
            break;
        // For width="80" the quotes are at 6 and 9, so two characters from 7 are taken and the
        // scan resumes at 10.
        SetAttribute(name, list.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
}

CControlUI* CControlUI::FindControl(const FINDCONTROLPROC& proc, void* pData, UINT uFlags)
{
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible())
        return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled())
        return nullptr;
    // With UIFIND_HITTEST, pData must point to a POINT, since the cast is unchecked. The right and
    // bottom edges lie outside the control, so neighbours sharing an edge never both match.
    if ((uFlags & UIFIND_HITTEST) && (!m_bMouseEnabled || !PtInRect(&m_rcItem, *static_cast<POINT*>(pData))))
        return nullptr;
    return proc(this, pData);
}

void CControlUI::Invalidate()
{
    if (m_pManager)
        m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate()
{
    // Set even without a manager, and cleared by the next SetPos.
    m_bUpdateNeeded = true;
    if (m_pManager)
        m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate()
{
    // A control without a parent, such as the root, has nobody to lay it out and marks itself
    // instead.
    if (m_pParent)
        m_pParent->NeedUpdate();
    else
        NeedUpdate();
}

void CControlUI::DoEvent(TEventUI& event)
{
    if (event.Type == UIEVENT_SETFOCUS) {
        m_bFocused = true;
        Invalidate();
    } else if (event.Type == UIEVENT_KILLFOCUS) {
        m_bFocused = false;
        Invalidate();
    }
}

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint)
{
    RECT rc;
    if (!IntersectRect(&rc, &rcPaint, &m_rcItem))
        return;
    // Save and restore bracket the clip; without them it would stay on the shared context and cut
    // off whatever is painted next.
    cairo_save(hDC);
    cairo_rectangle(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(hDC);
    // Later steps cover earlier ones, so the border ends up on top of the text and images.
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
    cairo_restore(hDC);
}

void CControlUI::PaintBkColor(HDC hDC)
{
    // A zero alpha byte means no background, which is also what ParseColor's 0 for unreadable text
    // leads to.
    if (!(m_dwBackColor & 0xFF000000u))
        return;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
        CRenderEngine::FillRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwBackColor);
    else
        CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBackColor);
}

void CControlUI::PaintBkImage(HDC hDC)
{
    if (!m_sBkImage.empty())
        DrawImage(hDC, m_sBkImage);
}

// Empty in the base, as is PaintText: derived controls override these to add their state picture
// and their text.
void CControlUI::PaintStatusImage(HDC)
{
}

void CControlUI::PaintText(HDC)
{
}

void CControlUI::PaintBorder(HDC hDC)
{
    // Needs both a positive size and a colour with alpha; by default both are 0, so no border is
    // drawn.
    if (m_nBorderSize <= 0 || !(m_dwBorderColor & 0xFF000000u))
        return;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, m_nBorderSize, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwBorderColor);
    else
        CRenderEngine::DrawRect(hDC, m_rcItem, m_nBorderSize, m_dwBorderColor);
}

bool CControlUI::DrawImage(HDC hDC, const std::wstring& image)
{
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcItem, image);
}

} // namespace DuiLib
