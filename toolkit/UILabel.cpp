// Labels and multi-line texts.
#include "toolkit/UILabel.h"

#include "common/TextHelpers.h"
#include "toolkit/UIRender.h"

namespace DuiLib {

CLabelUI::CLabelUI() = default;

std::wstring CLabelUI::GetClass() const
{
    return L"LabelUI";
}

void* CLabelUI::GetInterface(const std::wstring& name)
{
    return name == L"Label" ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetTextStyle(UINT uStyle) { m_uTextStyle = uStyle; Invalidate(); }
void CLabelUI::SetTextColor(DWORD c) { m_dwTextColor = c; Invalidate(); }
void CLabelUI::SetDisabledTextColor(DWORD c) { m_dwDisabledTextColor = c; Invalidate(); }
void CLabelUI::SetFont(int index) { m_iFont = index; Invalidate(); }
void CLabelUI::SetTextPadding(RECT rc) { m_rcTextPadding = rc; Invalidate(); }
void CLabelUI::SetShowHtml(bool b) { m_bShowHtml = b; Invalidate(); }

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"align") {
        m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (value.find(L"center") != std::wstring::npos)
            m_uTextStyle |= DT_CENTER;
        else if (value.find(L"right") != std::wstring::npos)
            m_uTextStyle |= DT_RIGHT;
    } else if (name == L"valign") {
        m_uTextStyle &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
        if (value.find(L"vcenter") != std::wstring::npos || value == L"center")
            m_uTextStyle |= DT_VCENTER;
        else if (value.find(L"bottom") != std::wstring::npos)
            m_uTextStyle |= DT_BOTTOM;
    } else if (name == L"wordbreak") {
        if (ParseBool(value)) {
            m_uTextStyle |= DT_WORDBREAK;
            m_uTextStyle &= ~DT_SINGLELINE;
        } else {
            m_uTextStyle &= ~DT_WORDBREAK;
            m_uTextStyle |= DT_SINGLELINE;
        }
    } else if (name == L"endellipsis") {
        if (ParseBool(value))
            m_uTextStyle |= DT_END_ELLIPSIS;
        else
            m_uTextStyle &= ~DT_END_ELLIPSIS;
    } else if (name == L"font") {
        SetFont(ParseLeadingInt(value).value_or(-1));
    } else if (name == L"textcolor") {
        SetTextColor(ParseColor(value));
    } else if (name == L"disabledtextcolor") {
        SetDisabledTextColor(ParseColor(value));
    } else if (name == L"textpadding") {
        SetTextPadding(ParseRect(value));
    } else if (name == L"showhtml") {
        SetShowHtml(ParseBool(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CLabelUI::PaintText(HDC hDC)
{
    if (m_sText.empty() || !m_pManager)
        return;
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
