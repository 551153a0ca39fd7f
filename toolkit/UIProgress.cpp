// The progress bar.
#include "toolkit/UIProgress.h"

#include "common/TextHelpers.h"
#include "toolkit/UIRender.h"

#include <cairo.h>

namespace DuiLib {

// The text style set here centres the label's caption in both directions, on one line.
CProgressUI::CProgressUI()
{
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

std::wstring CProgressUI::GetClass() const
{
    return L"ProgressUI";
}

void* CProgressUI::GetInterface(const std::wstring& name)
{
    return name == L"Progress" ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int n)
{
    m_nMin = n;
    // Clamps the current value again: raising the minimum to 20 lifts a value of 5 to 20.
    SetValue(m_nValue);
    // SetValue returns early when the value stays the same, yet the filled share also depends on
    // the range, so a repaint is asked for here too.
    Invalidate();
}

void CProgressUI::SetMaxValue(int n)
{
    m_nMax = n;
    SetValue(m_nValue);
    Invalidate();
}

// The clamp uses the range of the moment: with the default maximum of 100, a value of 150 is
// stored as 100 and stays so if the maximum is raised later. Set the range before the value.
void CProgressUI::SetValue(int n)
{
    if (n > m_nMax)
        n = m_nMax;
    if (n < m_nMin)
        n = m_nMin;
    if (n == m_nValue)
        return;
    m_nValue = n;
    Invalidate();
}

const CAttributeTable& CProgressUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& CProgressUI::Attributes()
{
    using C = CProgressUI;
    static const CAttributeTable table(&CLabelUI::Attributes(), {
        AttributeOf<C>(L"min", [](C& c, const std::wstring& v) { c.SetMinValue(ParseLeadingInt(v).value_or(0)); }),
        AttributeOf<C>(L"max", [](C& c, const std::wstring& v) { c.SetMaxValue(ParseLeadingInt(v).value_or(0)); }),
        AttributeOf<C>(L"value", [](C& c, const std::wstring& v) { c.SetValue(ParseLeadingInt(v).value_or(0)); }),
        AttributeOf<C>(L"hor", [](C& c, const std::wstring& v) { c.SetHorizontal(ParseBool(v)); }),
        AttributeOf<C>(L"forecolor", [](C& c, const std::wstring& v) { c.SetForeColor(ParseColor(v)); }),
        AttributeOf<C>(L"foreimage", [](C& c, const std::wstring& v) { c.SetForeImage(v); }),
    });
    return table;
}

void CProgressUI::PaintStatusImage(HDC hDC)
{
    // An empty or reversed range has no filled part, and leaving here keeps the division below
    // from meeting zero.
    if (m_nMax <= m_nMin)
        return;
    // With a range of 0 to 200, a value of 50 gives 0.25, so a bar 120 pixels wide is filled for
    // 30. The cast comes before the division, which would otherwise drop the fraction.
    double ratio = static_cast<double>(m_nValue - m_nMin) / (m_nMax - m_nMin);
    RECT filled = m_rcItem;
    if (m_bHorizontal)
        filled.right = m_rcItem.left + static_cast<int>((m_rcItem.right - m_rcItem.left) * ratio);
    else
        filled.top = m_rcItem.bottom - static_cast<int>((m_rcItem.bottom - m_rcItem.top) * ratio);
    if (IsRectEmpty(&filled))
        return;
    cairo_save(hDC);
    cairo_rectangle(hDC, filled.left, filled.top, filled.right - filled.left, filled.bottom - filled.top);
    // The filled part is cut out by this clip while the colour is drawn at the full size of the
    // bar, so rounded corners keep their place and shape as the value moves.
    cairo_clip(hDC);
    if (m_dwForeColor) {
        if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
            CRenderEngine::FillRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwForeColor);
        else
            CRenderEngine::DrawColor(hDC, m_rcItem, m_dwForeColor);
    }
    if (!m_sForeImage.empty())
        DrawImage(hDC, m_sForeImage);
    cairo_restore(hDC);
}

} // namespace DuiLib
