// Containers and the two stacking layouts.
#include "toolkit/UIContainer.h"

#include <cairo.h>

namespace DuiLib {

namespace {
// The upper limit is applied last and wins when the limits cross: Clamp(5, 10, 8) gives 8.
int Clamp(int v, int lo, int hi)
{
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}
} // namespace

// Inside a destructor the call runs this class's RemoveAll, even for an object of a derived class.
CContainerUI::~CContainerUI()
{
    RemoveAll();
}

std::wstring CContainerUI::GetClass() const
{
    return L"ContainerUI";
}

// The pointer comes back as void*, so the caller must cast it to exactly the class that belongs to
// the name. Unknown names go up to the base class.
void* CContainerUI::GetInterface(const std::wstring& name)
{
    return name == L"Container" ? this : CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const
{
    if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<std::size_t>(iIndex)].get();
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == pControl)
            return static_cast<int>(i);
    return -1;
}

bool CContainerUI::Add(std::unique_ptr<CControlUI> pControl)
{
    return AddAt(std::move(pControl), static_cast<int>(m_items.size()));
}

// Takes ownership in either case: a control refused for a bad index is destroyed as the parameter
// goes away. An index equal to the item count appends.
bool CContainerUI::AddAt(std::unique_ptr<CControlUI> pControl, int iIndex)
{
    if (!pControl || iIndex < 0 || iIndex > static_cast<int>(m_items.size()))
        return false;
    CControlUI* control = pControl.get();
    m_items.insert(m_items.begin() + iIndex, std::move(pControl));
    // The child is initialised now only if the container already has a manager; otherwise that
    // happens when SetManager later passes one down.
    control->SetManager(m_pManager, this, m_pManager != nullptr);
    control->SetInternVisible(IsVisible());
    NeedUpdate();
    return true;
}

std::unique_ptr<CControlUI> CContainerUI::Remove(CControlUI* pControl)
{
    int i = GetItemIndex(pControl);
    return i >= 0 ? RemoveAt(i) : nullptr;
}

// Hands ownership to the caller, detached from manager and parent; a caller that ignores the
// result destroys the control. A bad index gives null and changes nothing.
std::unique_ptr<CControlUI> CContainerUI::RemoveAt(int iIndex)
{
    if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size()))
        return nullptr;
    std::unique_ptr<CControlUI> control = std::move(m_items[static_cast<std::size_t>(iIndex)]);
    m_items.erase(m_items.begin() + iIndex);
    // The manager must not keep pointing (focus, hover, capture) into a subtree it no longer paints.
    if (m_pManager) {
        CPaintManagerUI* manager = m_pManager;
        // The callback returns null for each control, so the search does not stop at a match and
        // goes on through the subtree.
        control->FindControl([manager](CControlUI* c, void*) -> CControlUI* {
            manager->ReapObjects(c);
            return nullptr;
        }, nullptr, UIFIND_ALL);
    }
    control->SetManager(nullptr, nullptr, false);
    NeedUpdate();
    return control;
}

void CContainerUI::RemoveAll()
{
    std::vector<std::unique_ptr<CControlUI>> items;
    // The items are moved out first, so the container is already empty while they are reaped and
    // destroyed, and code called from there cannot reach a half-cleared list.
    items.swap(m_items);
    if (items.empty())
        return;
    if (m_pManager)
        for (const auto& item : items)
            m_pManager->ReapObjects(item.get());
    items.clear();
    NeedUpdate();
}

void CContainerUI::SetInset(RECT rc)
{
    m_rcInset = rc;
    NeedUpdate();
}

// Only the stacking layouts use this distance; the plain container's SetPos ignores it.
void CContainerUI::SetChildPadding(int iPadding)
{
    m_iChildPadding = iPadding;
    NeedUpdate();
}

// Children receive the container's resulting IsVisible() rather than the argument, since the two
// may differ. Nested containers pass it on through SetInternVisible.
void CContainerUI::SetVisible(bool bVisible)
{
    CControlUI::SetVisible(bVisible);
    for (const auto& item : m_items)
        item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible)
{
    CControlUI::SetInternVisible(bVisible);
    for (const auto& item : m_items)
        item->SetInternVisible(IsVisible());
}

// Children get this container as their parent, not pParent, and nested containers repeat the step
// for their own items.
void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit)
{
    CControlUI::SetManager(pManager, pParent, bInit);
    for (const auto& item : m_items)
        item->SetManager(pManager, this, bInit);
}

const CAttributeTable& CContainerUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& CContainerUI::Attributes()
{
    using C = CContainerUI;
    // Built once, on the first call, and linked to the base table so that inherited attributes are
    // found too.
    static const CAttributeTable table(&CControlUI::Attributes(), {
        AttributeOf<C>(L"inset", [](C& c, const std::wstring& v) { c.SetInset(ParseRect(v)); }),
        AttributeOf<C>(L"childpadding", [](C& c, const std::wstring& v) { c.SetChildPadding(ParseRect(v).left); }),
    });
    return table;
}

// A container that fails a flag's test ends the search for its whole subtree, so a child reaching
// outside its parent is not hit there, just as DoPaint clips it. With UIFIND_HITTEST, pData must
// point to a POINT.
CControlUI* CContainerUI::FindControl(const FINDCONTROLPROC& proc, void* pData, UINT uFlags)
{
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible())
        return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled())
        return nullptr;
    if ((uFlags & UIFIND_HITTEST) && !PtInRect(&m_rcItem, *static_cast<POINT*>(pData)))
        return nullptr;
    if (uFlags & UIFIND_ME_FIRST)
        if (CControlUI* found = CControlUI::FindControl(proc, pData, uFlags))
            return found;
    // Later items are painted over earlier ones, so the topmost match is found by going backwards.
    if (uFlags & UIFIND_TOP_FIRST) {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            if (CControlUI* found = (*it)->FindControl(proc, pData, uFlags))
                return found;
    } else {
        for (const auto& item : m_items)
            if (CControlUI* found = item->FindControl(proc, pData, uFlags))
                return found;
    }
    // Without UIFIND_ME_FIRST the container is asked last, so a matching child wins over it.
    if (!(uFlags & UIFIND_ME_FIRST))
        return CControlUI::FindControl(proc, pData, uFlags);
    return nullptr;
}

// The position counts from the container's outer corner, without the inset: a container at (100,
// 50) with an offset of (10, 20) and a size of 80 x 30 gives (110, 70, 190, 100).
void CContainerUI::SetFloatPos(CControlUI* pControl)
{
    SIZE xy = pControl->GetFixedXY();
    SIZE sz{pControl->GetFixedWidth(), pControl->GetFixedHeight()};
    RECT rc{m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, m_rcItem.left + xy.cx + sz.cx, m_rcItem.top + xy.cy + sz.cy};
    pControl->SetPos(rc, false);
}

// The base call comes first because the inner area is taken from m_rcItem. Items are not stacked:
// each visible, non-floating one gets the full inner area less its own padding, so several
// overlap.
void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate)
{
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
               m_rcItem.bottom - m_rcInset.bottom};
    for (const auto& item : m_items) {
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            SetFloatPos(item.get());
            continue;
        }
        RECT pad = item->GetPadding();
        item->SetPos(RECT{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom}, false);
    }
}

void CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint)
{
    RECT rc;
    if (!IntersectRect(&rc, &rcPaint, &m_rcItem))
        return;
    CControlUI::DoPaint(hDC, rcPaint);
    // The clip keeps children inside both the container and the area to paint; the matching
    // restore lifts it again for whatever is painted next.
    cairo_save(hDC);
    cairo_rectangle(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(hDC);
    for (const auto& item : m_items) {
        if (!item->IsVisible())
            continue;
        RECT itemRc = item->GetPos();
        RECT hit;
        if (IntersectRect(&hit, &rc, &itemRc))
            item->DoPaint(hDC, rc);
    }
    cairo_restore(hDC);
}

// ---- Stacking layouts ----------------------------------------------------------------------------------

std::wstring CVerticalLayoutUI::GetClass() const
{
    return L"VerticalLayoutUI";
}

void* CVerticalLayoutUI::GetInterface(const std::wstring& name)
{
    return name == L"VerticalLayout" ? this : CContainerUI::GetInterface(name);
}

std::wstring CHorizontalLayoutUI::GetClass() const
{
    return L"HorizontalLayoutUI";
}

void* CHorizontalLayoutUI::GetInterface(const std::wstring& name)
{
    return name == L"HorizontalLayout" ? this : CContainerUI::GetInterface(name);
}

namespace {

// Lays out the stacking children of a container along one axis; `vertical` picks the axis.
void StackChildren(const std::vector<std::unique_ptr<CControlUI>>& items, RECT inner, int childPadding, bool vertical)
{
    // Works in two passes: the first sums the fixed sizes and counts the flexible children, the
    // second places them. Both ask EstimateSize with the same available size and rely on getting
    // the same answer.
    int mainSpace = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    int crossSpace = vertical ? inner.right - inner.left : inner.bottom - inner.top;
    SIZE available{inner.right - inner.left, inner.bottom - inner.top};
    int fixedTotal = 0, adjustables = 0, count = 0;
    for (const auto& item : items) {
        if (!item->IsVisible() || item->IsFloat())
            continue;
        SIZE sz = item->EstimateSize(available);
        RECT pad = item->GetPadding();
        int main = vertical ? sz.cy : sz.cx;
        // A main size of 0 marks a flexible child, which shares the space left over. Its padding
        // still counts as fixed.
        if (main == 0)
            ++adjustables;
        else
            fixedTotal += vertical ? Clamp(main, item->GetMinHeight(), item->GetMaxHeight())
                                   : Clamp(main, item->GetMinWidth(), item->GetMaxWidth());
        fixedTotal += vertical ? pad.top + pad.bottom : pad.left + pad.right;
        ++count;
    }
    if (count > 1)
        fixedTotal += (count - 1) * childPadding;
    // When the fixed sizes exceed the space, flexible children get 0 before their limits apply,
    // and the row runs past the inner area.
    int remaining = mainSpace - fixedTotal;
    if (remaining < 0)
        remaining = 0;
    // An inner height of 301 with one child of 50, two flexible ones and a childPadding of 10
    // leaves 231: the first flexible child gets 115, the last 116.
    int expand = adjustables > 0 ? remaining / adjustables : 0;
    int pos = vertical ? inner.top : inner.left;
    int adjustSeen = 0;
    for (const auto& item : items) {
        if (!item->IsVisible() || item->IsFloat())
            continue;
        SIZE sz = item->EstimateSize(available);
        RECT pad = item->GetPadding();
        int main = vertical ? sz.cy : sz.cx;
        if (main == 0) {
            ++adjustSeen;
            // The last flexible child takes what integer division left over.
            main = adjustSeen == adjustables ? remaining - expand * (adjustables - 1) : expand;
        }
        // The limits apply after sharing, and pos advances by the limited size, so neighbours do
        // not overlap when a share is raised to its minimum.
        main = vertical ? Clamp(main, item->GetMinHeight(), item->GetMaxHeight())
                        : Clamp(main, item->GetMinWidth(), item->GetMaxWidth());
        int cross = vertical ? sz.cx : sz.cy;
        // A cross size of 0 fills the width or height less the padding; other sizes stay at the
        // left or top edge.
        if (cross == 0)
            cross = crossSpace - (vertical ? pad.left + pad.right : pad.top + pad.bottom);
        cross = vertical ? Clamp(cross, item->GetMinWidth(), item->GetMaxWidth())
                         : Clamp(cross, item->GetMinHeight(), item->GetMaxHeight());
        RECT rc;
        if (vertical)
            rc = RECT{inner.left + pad.left, pos + pad.top, inner.left + pad.left + cross, pos + pad.top + main};
        else
            rc = RECT{pos + pad.left, inner.top + pad.top, pos + pad.left + main, inner.top + pad.top + cross};
        item->SetPos(rc, false);
        pos += main + childPadding + (vertical ? pad.top + pad.bottom : pad.left + pad.right);
    }
}

} // namespace

// Floating children are skipped by the stacking and placed afterwards from their own coordinates,
// so they take no space from the others.
void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate)
{
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
               m_rcItem.bottom - m_rcInset.bottom};
    StackChildren(m_items, inner, m_iChildPadding, true);
    for (const auto& item : m_items)
        if (item->IsVisible() && item->IsFloat())
            SetFloatPos(item.get());
}

// The base call must come first here as well, since both the inner area and SetFloatPos read
// m_rcItem.
void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate)
{
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT inner{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top, m_rcItem.right - m_rcInset.right,
               m_rcItem.bottom - m_rcInset.bottom};
    StackChildren(m_items, inner, m_iChildPadding, false);
    for (const auto& item : m_items)
        if (item->IsVisible() && item->IsFloat())
            SetFloatPos(item.get());
}

} // namespace DuiLib
