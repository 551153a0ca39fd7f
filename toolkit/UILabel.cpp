// Labels and multi-line texts.
#include "toolkit/UILabel.h"

#include "common/TextHelpers.h"
#include "toolkit/UIRender.h"

namespace DuiLib {

// Holds a text's style bits, colours, font index and padding, and draws the text with them through
// CRenderEngine. Layout attributes reach these fields through a table chained to the one of
// CControlUI, and PaintText reads them at each paint, so a change shows at the next repaint.
// CTextUI differs only in its starting style and its names.
CLabelUI::CLabelUI() = default;

std::wstring CLabelUI::GetClass() const
{
    return L"LabelUI";
}

void* CLabelUI::GetInterface(const std::wstring& name)
{
    // The pointer travels as void*, so a caller must cast it back to exactly the class whose name
    // it asked for.
    return name == L"Label" ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetTextStyle(UINT uStyle) { m_uTextStyle = uStyle; Invalidate(); }
void CLabelUI::SetTextColor(DWORD c) { m_dwTextColor = c; Invalidate(); }
void CLabelUI::SetDisabledTextColor(DWORD c) { m_dwDisabledTextColor = c; Invalidate(); }
void CLabelUI::SetFont(int index) { m_iFont = index; Invalidate(); }
void CLabelUI::SetTextPadding(RECT rc) { m_rcTextPadding = rc; Invalidate(); }
void CLabelUI::SetShowHtml(bool b) { m_bShowHtml = b; Invalidate(); }

const CAttributeTable& CLabelUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& CLabelUI::Attributes()
{
    using C = CLabelUI;
    // Built once, on the first call, and shared by all labels; the parent's table is passed in so
    // inherited attributes are found too.
    static const CAttributeTable table(&CControlUI::Attributes(), {
        AttributeOf<C>(L"align", [](C& c, const std::wstring& v) {
            // The old alignment is cleared first so that bits cannot pile up. DT_LEFT is 0, so any
            // value other than center or right leaves the text left aligned.
            c.m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
            if (v.find(L"center") != std::wstring::npos)
                c.m_uTextStyle |= DT_CENTER;
            else if (v.find(L"right") != std::wstring::npos)
                c.m_uTextStyle |= DT_RIGHT;
        }),
        AttributeOf<C>(L"valign", [](C& c, const std::wstring& v) {
            c.m_uTextStyle &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
            // A plain "center" counts only as the whole value, while "vcenter" and "bottom" may be
            // part of a longer one; anything else means top, as DT_TOP is 0.
            if (v.find(L"vcenter") != std::wstring::npos || v == L"center")
                c.m_uTextStyle |= DT_VCENTER;
            else if (v.find(L"bottom") != std::wstring::npos)
                c.m_uTextStyle |= DT_BOTTOM;
        }),
        AttributeOf<C>(L"wordbreak", [](C& c, const std::wstring& v) {
            // The two bits change together because DT_SINGLELINE would keep the text on one line
            // despite DT_WORDBREAK.
            if (ParseBool(v)) {
                c.m_uTextStyle |= DT_WORDBREAK;
                c.m_uTextStyle &= ~DT_SINGLELINE;
            } else {
                c.m_uTextStyle &= ~DT_WORDBREAK;
                c.m_uTextStyle |= DT_SINGLELINE;
            }
        }),
        AttributeOf<C>(L"endellipsis", [](C& c, const std::wstring& v) {
            if (ParseBool(v))
                c.m_uTextStyle |= DT_END_ELLIPSIS;
            else
                c.m_uTextStyle &= ~DT_END_ELLIPSIS;
        }),
        AttributeOf<C>(L"font", [](C& c, const std::wstring& v) { c.SetFont(ParseLeadingInt(v).value_or(-1)); }),
        AttributeOf<C>(L"textcolor", [](C& c, const std::wstring& v) { c.SetTextColor(ParseColor(v)); }),
        AttributeOf<C>(L"disabledtextcolor", [](C& c, const std::wstring& v) { c.SetDisabledTextColor(ParseColor(v)); }),
        AttributeOf<C>(L"textpadding", [](C& c, const std::wstring& v) { c.SetTextPadding(ParseRect(v)); }),
        AttributeOf<C>(L"showhtml", [](C& c, const std::wstring& v) { c.SetShowHtml(ParseBool(v)); }),
    });
    return table;
}

void CLabelUI::PaintText(HDC hDC)
{
    if (m_sText.empty() || !m_pManager)
        return;
    // A colour of 0 means not set and falls back to the manager's default. A disabled label
    // ignores its normal colour and chooses in the same way between its own disabled colour and
    // the default one.
    DWORD color = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    if (!IsEnabled())
        color = m_dwDisabledTextColor ? m_dwDisabledTextColor : m_pManager->GetDefaultDisabledColor();
    RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
            m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    if (m_bShowHtml)
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText, color, m_iFont, m_uTextStyle);
    else
        CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, color, m_iFont, m_uTextStyle);
}

CTextUI::CTextUI()
{
    // Assigned rather than added, which drops the label's DT_VCENTER and DT_SINGLELINE.
    m_uTextStyle = DT_WORDBREAK;
}

std::wstring CTextUI::GetClass() const
{
    return L"TextUI";
}

void* CTextUI::GetInterface(const std::wstring& name)
{
    return name == L"Text" ? this : CLabelUI::GetInterface(name);
}

} // namespace DuiLib
