// The one-line text field.
#include "toolkit/UIEdit.h"

#include "common/TextHelpers.h"
#include "toolkit/TextLayout.h"
#include "toolkit/UIRender.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace DuiLib {

namespace {
constexpr UINT kCaretTimer = 1;
constexpr int kCaretBlinkMs = 500;

int ByteIndex(const std::wstring& text, int chars)
{
    return static_cast<int>(WideToUtf8(text.substr(0, static_cast<std::size_t>(chars))).size());
}
} // namespace

CEditUI::CEditUI()
{
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    m_rcTextPadding = RECT{4, 0, 4, 0};
    m_dwBackColor = 0xFFFFFFFF;
}

std::wstring CEditUI::GetClass() const
{
    return L"EditUI";
}

void* CEditUI::GetInterface(const std::wstring& name)
{
    return name == L"Edit" ? this : CLabelUI::GetInterface(name);
}

void CEditUI::SetText(const std::wstring& text)
{
    std::wstring clipped = text.size() > m_uMaxChar ? text.substr(0, m_uMaxChar) : text;
    CLabelUI::SetText(clipped);
    m_iCaret = static_cast<int>(m_sText.size());
}

void CEditUI::SetCaret(int i)
{
    if (i < 0)
        i = 0;
    if (i > static_cast<int>(m_sText.size()))
        i = static_cast<int>(m_sText.size());
    m_iCaret = i;
    m_bCaretShown = true;
    Invalidate();
}

void CEditUI::SetEnabled(bool bEnable)
{
    CLabelUI::SetEnabled(bEnable);
    if (!bEnable)
        m_uInputState = 0;
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"readonly")
        SetReadOnly(ParseBool(value));
    else if (name == L"maxchar")
        SetMaxChar(static_cast<UINT>(ParseRect(value).left > 0 ? ParseRect(value).left : 255));
    else if (!m_stateImages.SetAttribute(name, value))
        CLabelUI::SetAttribute(name, value);
}

void CEditUI::DoEvent(TEventUI& event)
{
    if (TrackHover(*this, event, m_uInputState))
        return;
    auto changed = [this] {
        m_bCaretShown = true;
        Invalidate();
        if (m_pManager)
            m_pManager->SendNotify(this, L"textchanged");
    };
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
        CLabelUI::DoEvent(event);
        m_bCaretShown = true;
        if (m_pManager)
            m_pManager->SetTimer(this, kCaretTimer, kCaretBlinkMs);
        return;
    case UIEVENT_KILLFOCUS:
        CLabelUI::DoEvent(event);
        if (m_pManager)
            m_pManager->KillTimer(this, kCaretTimer);
        return;
    case UIEVENT_TIMER:
        if (event.wParam == kCaretTimer) {
            m_bCaretShown = !m_bCaretShown;
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (!IsEnabled() || !m_pManager)
            return;
        SetFocus();
        {
            PangoLayout* layout = CreateTextLayout(m_pManager->GetPaintDC(), m_pManager, m_sText, m_iFont, false);
            int x = event.ptMouse.x - (m_rcItem.left + m_rcTextPadding.left) + m_iScroll;
            int index = 0, trailing = 0;
            pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
            std::string utf8 = WideToUtf8(m_sText);
            int chars = static_cast<int>(Utf8ToWide(utf8.substr(0, static_cast<std::size_t>(index))).size());
            g_object_unref(layout);
            SetCaret(chars + trailing);
        }
        return;
    case UIEVENT_CHAR:
        if (!IsEnabled() || m_bReadOnly || event.chKey < 0x20 || event.chKey == 0x7F)
            return;
        if (m_sText.size() >= m_uMaxChar)
            return;
        m_sText.insert(static_cast<std::size_t>(m_iCaret), 1, event.chKey);
        ++m_iCaret;
        changed();
        return;
    case UIEVENT_KEYDOWN:
        if (!IsEnabled())
            return;
        switch (event.chKey) {
        case VK_BACK:
            if (!m_bReadOnly && m_iCaret > 0) {
                m_sText.erase(static_cast<std::size_t>(m_iCaret - 1), 1);
                --m_iCaret;
                changed();
            }
            return;
        case VK_DELETE:
            if (!m_bReadOnly && m_iCaret < static_cast<int>(m_sText.size())) {
                m_sText.erase(static_cast<std::size_t>(m_iCaret), 1);
                changed();
            }
            return;
        case VK_LEFT: SetCaret(m_iCaret - 1); return;
        case VK_RIGHT: SetCaret(m_iCaret + 1); return;
        case VK_HOME: SetCaret(0); return;
        case VK_END: SetCaret(static_cast<int>(m_sText.size())); return;
        case VK_RETURN:
            if (m_pManager)
                m_pManager->SendNotify(this, L"return");
            return;
        default:
            return;
        }
    default:
        CLabelUI::DoEvent(event);
    }
}

void CEditUI::PaintStatusImage(HDC hDC)
{
    // A field being typed in keeps its focused look under the mouse.
    UINT state = VisualState(*this, m_uInputState);
    if (state & UISTATE_FOCUSED)
        state &= ~UISTATE_HOT;
    m_stateImages.Draw(*this, hDC, state);
}

void CEditUI::PaintText(HDC hDC)
{
    if (!m_pManager)
        return;
    RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
            m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    int width = rc.right - rc.left;
    PangoLayout* layout = CreateTextLayout(hDC, m_pManager, m_sText, m_iFont, false);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, ByteIndex(m_sText, m_iCaret), &strong, nullptr);
    int caretX = PANGO_PIXELS(strong.x);
    // Scroll so the caret stays inside the field.
    if (caretX - m_iScroll > width - 1)
        m_iScroll = caretX - width + 1;
    if (caretX - m_iScroll < 0)
        m_iScroll = caretX;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    if (logical.width - m_iScroll < width - 1 && m_iScroll > 0)
        m_iScroll = logical.width - width + 1 > 0 ? logical.width - width + 1 : 0;
    DWORD color = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    if (!IsEnabled())
        color = m_dwDisabledTextColor ? m_dwDisabledTextColor : m_pManager->GetDefaultDisabledColor();
    int y = rc.top + (rc.bottom - rc.top - logical.height) / 2;
    cairo_save(hDC);
    cairo_rectangle(hDC, rc.left, rc.top, width, rc.bottom - rc.top);
    cairo_clip(hDC);
    cairo_set_source_rgba(hDC, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          ((color >> 24) & 0xFF) / 255.0);
    cairo_move_to(hDC, rc.left - m_iScroll, y);
    pango_cairo_show_layout(hDC, layout);
    if (IsFocused() && m_bCaretShown && IsEnabled() && !m_bReadOnly) {
        double x = rc.left - m_iScroll + caretX + 0.5;
        cairo_set_line_width(hDC, 1.0);
        cairo_move_to(hDC, x, y);
        cairo_line_to(hDC, x, y + logical.height);
        cairo_stroke(hDC);
    }
    cairo_restore(hDC);
    g_object_unref(layout);
}

} // namespace DuiLib
