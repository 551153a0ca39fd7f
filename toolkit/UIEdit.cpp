// The one-line text field.
#include "toolkit/UIEdit.h"

#include "common/TextHelpers.h"
#include "toolkit/TextLayout.h"
#include "toolkit/UIRender.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cwctype>

namespace DuiLib {

namespace {
constexpr UINT kCaretTimer = 1;
constexpr int kCaretBlinkMs = 500;

// Pango counts in UTF-8 bytes and the field in wchar_t, so caret and selection positions pass
// through here before they reach a layout. For "aé", position 2 becomes byte 3, as é takes two
// bytes. `chars` must not exceed the text length, or only the whole text is counted.
int ByteIndex(const std::wstring& text, int chars)
{
    return static_cast<int>(WideToUtf8(text.substr(0, static_cast<std::size_t>(chars))).size());
}

// Letters and digits of any script make words; spaces, punctuation and path separators part them.
bool IsWordChar(wchar_t ch)
{
    // Tested first because the underscore is punctuation to the checks below and would split an
    // identifier.
    if (ch == L'_')
        return true;
    if (ch < 0x80)
        return std::iswalnum(static_cast<wint_t>(ch)) != 0;
    return !std::iswspace(static_cast<wint_t>(ch)) && !std::iswpunct(static_cast<wint_t>(ch));
}

// A one-line field takes no line breaks or other control characters from pasted text.
std::wstring OneLine(const std::wstring& text)
{
    // Such characters are dropped, not replaced by spaces: "a", a tab and "b" become "ab".
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t ch : text)
        if (ch >= 0x20 && ch != 0x7F)
            out += ch;
    return out;
}

// The colour is laid out as 0xAARRGGBB and cairo wants each part from 0 to 1: 0x80FF0000 gives red
// 1.0 and alpha 128/255, about one half.
void SetSource(HDC hDC, DWORD color)
{
    cairo_set_source_rgba(hDC, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          ((color >> 24) & 0xFF) / 255.0);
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

// Cuts the text to the limit and puts the caret, with no selection, at its end. It does not go
// through Changed, the path that reports edits made by the user.
void CEditUI::SetText(const std::wstring& text)
{
    std::wstring clipped = text.size() > m_uMaxChar ? text.substr(0, m_uMaxChar) : text;
    CLabelUI::SetText(clipped);
    m_iCaret = m_iAnchor = static_cast<int>(m_sText.size());
}

void CEditUI::SetCaret(int i)
{
    MoveCaret(i, false);
}

// `start` becomes the anchor and `end` the caret, so a start beyond the end is allowed and puts
// the caret at the front of the selection. Both are clamped: SetSel(3, 99) on five characters
// selects from 3 to 5.
void CEditUI::SetSel(int start, int end)
{
    int size = static_cast<int>(m_sText.size());
    m_iAnchor = std::clamp(start, 0, size);
    m_iCaret = std::clamp(end, 0, size);
    m_bCaretShown = true;
    Invalidate();
}

// The selection is what lies between anchor and caret. With `extend` the anchor stays and the
// selection grows or shrinks; without it both meet and the selection is gone. Key handling passes
// caret - 1 or caret + 1 unchecked and relies on the clamp here.
void CEditUI::MoveCaret(int i, bool extend)
{
    m_iCaret = std::clamp(i, 0, static_cast<int>(m_sText.size()));
    if (!extend)
        m_iAnchor = m_iCaret;
    // Restarts the visible phase, so the caret does not vanish while it is being moved.
    m_bCaretShown = true;
    Invalidate();
}

std::wstring CEditUI::GetSelText() const
{
    return m_sText.substr(static_cast<std::size_t>(GetSelStart()), static_cast<std::size_t>(GetSelEnd() - GetSelStart()));
}

// Changes only the text and the caret; the caller must call Changed afterwards. The range is not
// clamped, so it has to satisfy 0 <= start <= end <= text length.
void CEditUI::DeleteRange(int start, int end)
{
    m_sText.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    m_iCaret = m_iAnchor = start;
}

// Typing and pasting both come through here, so the character filter and the length limit hold for
// both. With a limit of 10 and 8 characters of which 3 are selected, 5 are kept and there is room
// for 5: a paste of 7 loses its last 2.
void CEditUI::ReplaceSel(const std::wstring& text)
{
    std::wstring insert = OneLine(text);
    int start = GetSelStart(), end = GetSelEnd();
    std::size_t kept = m_sText.size() - static_cast<std::size_t>(end - start);
    // The text may already be longer than a limit lowered later; the unsigned subtraction would
    // then wrap to a huge room.
    std::size_t room = kept < m_uMaxChar ? m_uMaxChar - kept : 0;
    if (insert.size() > room)
        insert.resize(room);
    // Nothing to insert and nothing selected means no change, so no notification. With a
    // selection, an empty insert still deletes it.
    if (insert.empty() && start == end)
        return;
    DeleteRange(start, end);
    m_sText.insert(static_cast<std::size_t>(start), insert);
    m_iCaret = m_iAnchor = start + static_cast<int>(insert.size());
    Changed();
}

// Called once text and caret are final, because a "textchanged" handler may read either of them.
void CEditUI::Changed()
{
    m_bCaretShown = true;
    Invalidate();
    if (m_pManager)
        m_pManager->SendNotify(this, L"textchanged");
}

// Skips separators first, then the word before them: in "foo bar" followed by two spaces, position
// 9 goes to 7 and then to 4, the start of "bar".
int CEditUI::WordStartBefore(int i) const
{
    while (i > 0 && !IsWordChar(m_sText[static_cast<std::size_t>(i - 1)]))
        --i;
    while (i > 0 && IsWordChar(m_sText[static_cast<std::size_t>(i - 1)]))
        --i;
    return i;
}

// The mirror of WordStartBefore: in "foo bar", position 3 skips the space and ends at 7.
int CEditUI::WordEndAfter(int i) const
{
    int size = static_cast<int>(m_sText.size());
    while (i < size && !IsWordChar(m_sText[static_cast<std::size_t>(i)]))
        ++i;
    while (i < size && IsWordChar(m_sText[static_cast<std::size_t>(i)]))
        ++i;
    return i;
}

void CEditUI::SetEnabled(bool bEnable)
{
    CLabelUI::SetEnabled(bEnable);
    // Mouse moves are not checked against the enabled state in DoEvent, so a drag under way has to
    // be ended here.
    if (!bEnable) {
        m_uInputState = 0;
        m_bMouseSelecting = false;
    }
}

const CAttributeTable& CEditUI::GetAttributes() const
{
    return Attributes();
}

const CAttributeTable& CEditUI::Attributes()
{
    using C = CEditUI;
    // A maxchar whose parsed number is zero or negative sets the limit to 255.
    std::vector<CAttributeTable::_tagEntry> entries = {
        AttributeOf<C>(L"readonly", [](C& c, const std::wstring& v) { c.SetReadOnly(ParseBool(v)); }),
        AttributeOf<C>(L"maxchar", [](C& c, const std::wstring& v) { c.SetMaxChar(static_cast<UINT>(ParseRect(v).left > 0 ? ParseRect(v).left : 255)); }),
        AttributeOf<C>(L"selectedbkcolor", [](C& c, const std::wstring& v) { c.m_dwSelectedBkColor = ParseColor(v); }),
    };
    for (auto& entry : StateImageAttributes(&C::m_stateImages, false))
        entries.push_back(std::move(entry));
    static const CAttributeTable table(&CLabelUI::Attributes(), std::move(entries));
    return table;
}

// Reverses the placement done in PaintText: the padded left edge is taken off and the scroll
// added. With the edge at 14 and a scroll of 20, a click at 50 falls on layout position 56.
int CEditUI::CharAtPoint(POINT pt)
{
    if (!m_pManager)
        return m_iCaret;
    PangoLayout* layout = CreateTextLayout(m_pManager->GetPaintDC(), m_pManager, m_sText, m_iFont, false);
    int x = pt.x - (m_rcItem.left + m_rcTextPadding.left) + m_iScroll;
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
    std::string utf8 = WideToUtf8(m_sText);
    // Pango answers with a byte index, so the bytes before it are decoded and counted. `trailing`
    // moves the caret past the character when the click fell on its right half: in "aé" a click
    // there gives byte 1, one character, plus 1, so position 2.
    int chars = static_cast<int>(Utf8ToWide(utf8.substr(0, static_cast<std::size_t>(index))).size());
    g_object_unref(layout);
    return std::clamp(chars + trailing, 0, static_cast<int>(m_sText.size()));
}

bool CEditUI::HandleKey(const TEventUI& event)
{
    bool shift = (event.wKeyState & MK_SHIFT) != 0;
    // AltGr arrives as Ctrl with Alt and must not trigger commands, since it types characters on
    // many keyboards.
    bool control = (event.wKeyState & MK_CONTROL) != 0 && !(event.wKeyState & MK_ALT);
    bool selection = GetSelStart() != GetSelEnd();
    int size = static_cast<int>(m_sText.size());
    switch (event.chKey) {
    case VK_BACK:
    case VK_DELETE:
        if (m_bReadOnly)
            return true;
        // A selection takes precedence: Ctrl and the direction of the key matter only when nothing
        // is selected.
        if (selection) {
            DeleteRange(GetSelStart(), GetSelEnd());
            Changed();
        } else if (event.chKey == VK_BACK && m_iCaret > 0) {
            DeleteRange(control ? WordStartBefore(m_iCaret) : m_iCaret - 1, m_iCaret);
            Changed();
        } else if (event.chKey == VK_DELETE && m_iCaret < size) {
            DeleteRange(m_iCaret, control ? WordEndAfter(m_iCaret) : m_iCaret + 1);
            Changed();
        }
        return true;
    case VK_LEFT:
        // A plain arrow with a selection drops it and goes to its edge on that side, instead of
        // moving one character from the caret.
        if (selection && !shift && !control)
            MoveCaret(GetSelStart(), false);
        else
            MoveCaret(control ? WordStartBefore(m_iCaret) : m_iCaret - 1, shift);
        return true;
    case VK_RIGHT:
        if (selection && !shift && !control)
            MoveCaret(GetSelEnd(), false);
        else
            MoveCaret(control ? WordEndAfter(m_iCaret) : m_iCaret + 1, shift);
        return true;
    case VK_HOME: MoveCaret(0, shift); return true;
    case VK_END: MoveCaret(size, shift); return true;
    case VK_RETURN:
        if (m_pManager)
            m_pManager->SendNotify(this, L"return");
        return true;
    default:
        break;
    }
    if (!control)
        return false;
    switch (event.chKey) {
    case 'A': SetSel(0, size); return true;
    case 'C':
        if (selection)
            SetClipboardText(GetSelText());
        return true;
    case 'X':
        // The text is removed only after the clipboard has accepted it, so a failed copy loses
        // nothing.
        if (selection && !m_bReadOnly && SetClipboardText(GetSelText())) {
            DeleteRange(GetSelStart(), GetSelEnd());
            Changed();
        }
        return true;
    case 'V':
        if (!m_bReadOnly)
            ReplaceSel(GetClipboardText());
        return true;
    default:
        return false;
    }
}

void CEditUI::DoEvent(TEventUI& event)
{
    // Runs first so that the hover and press bits in m_uInputState stay current; events it reports
    // as handled go no further.
    if (TrackHover(*this, event, m_uInputState))
        return;
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
        CLabelUI::DoEvent(event);
        m_bCaretShown = true;
        // The timer runs only while the field has focus; each tick flips the caret, so a full
        // blink takes one second.
        if (m_pManager)
            m_pManager->SetTimer(this, kCaretTimer, kCaretBlinkMs);
        return;
    case UIEVENT_KILLFOCUS:
        CLabelUI::DoEvent(event);
        m_bMouseSelecting = false;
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
        if (!IsEnabled() || !m_pManager)
            return;
        SetFocus();
        // With Shift the anchor stays, so the click extends the present selection. Otherwise it
        // sets the anchor from which the drag in UIEVENT_MOUSEMOVE selects.
        MoveCaret(CharAtPoint(event.ptMouse), (event.wKeyState & MK_SHIFT) != 0);
        m_bMouseSelecting = true;
        return;
    case UIEVENT_DBLCLICK:
        if (!IsEnabled() || !m_pManager)
            return;
        SetFocus();
        {
            int at = CharAtPoint(event.ptMouse);
            int size = static_cast<int>(m_sText.size());
            // The word under the pointer: the character right of the click, else the one left of it.
            int probe = at < size && IsWordChar(m_sText[static_cast<std::size_t>(at)]) ? at : at - 1;
            if (probe >= 0 && probe < size && IsWordChar(m_sText[static_cast<std::size_t>(probe)])) {
                // Grows from the probe in both directions. In "foo bar" a double click that lands
                // at position 3 finds a space, probes position 2 and selects 0 to 3.
                int start = probe, end = probe + 1;
                while (start > 0 && IsWordChar(m_sText[static_cast<std::size_t>(start - 1)]))
                    --start;
                while (end < size && IsWordChar(m_sText[static_cast<std::size_t>(end)]))
                    ++end;
                SetSel(start, end);
            } else {
                MoveCaret(at, false);
            }
        }
        // Ends the drag, as a small mouse move would otherwise replace the word selection.
        m_bMouseSelecting = false;
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_bMouseSelecting)
            MoveCaret(CharAtPoint(event.ptMouse), true);
        return;
    case UIEVENT_BUTTONUP:
        m_bMouseSelecting = false;
        return;
    // Characters below 0x20, such as those of Backspace and Return, are dropped here because
    // HandleKey deals with those keys.
    case UIEVENT_CHAR:
        // Ctrl with a letter is a command, not text; AltGr (Ctrl+Alt) still types.
        if (!IsEnabled() || m_bReadOnly || event.chKey < 0x20 || event.chKey == 0x7F ||
            ((event.wKeyState & MK_CONTROL) && !(event.wKeyState & MK_ALT)))
            return;
        ReplaceSel(std::wstring(1, event.chKey));
        return;
    case UIEVENT_KEYDOWN:
        if (IsEnabled())
            HandleKey(event);
        return;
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

void CEditUI::TellCaretPlace(int caretX, int top, int height) const
{
    if (m_pManager && m_pManager->GetPaintWindow())
        SetCaretPos(m_pManager->GetPaintWindow(), caretX, top, height);
}

// Besides drawing, this settles m_iScroll, which CharAtPoint reads to place the mouse, so the
// scroll follows a caret move only at the next paint.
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
    // Pango units become pixels here. In a field 100 wide, a caret at 150 with no scroll gives a
    // scroll of 51, which shows it in column 99, the last one.
    int caretX = PANGO_PIXELS(strong.x);
    // Scroll so the caret stays inside the field.
    if (caretX - m_iScroll > width - 1)
        m_iScroll = caretX - width + 1;
    if (caretX - m_iScroll < 0)
        m_iScroll = caretX;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // After a deletion the text may end short of the right edge while still scrolled. Text 120
    // wide in a field of 100 with a scroll of 60 goes back to 21; text that fits goes back to 0.
    if (logical.width - m_iScroll < width - 1 && m_iScroll > 0)
        m_iScroll = logical.width - width + 1 > 0 ? logical.width - width + 1 : 0;
    // A colour of 0 stands for "not set" and takes the manager's default.
    DWORD color = m_dwTextColor ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    if (!IsEnabled())
        color = m_dwDisabledTextColor ? m_dwDisabledTextColor : m_pManager->GetDefaultDisabledColor();
    int y = rc.top + (rc.bottom - rc.top - logical.height) / 2;
    cairo_save(hDC);
    cairo_rectangle(hDC, rc.left, rc.top, width, rc.bottom - rc.top);
    cairo_clip(hDC);
    if (GetSelStart() != GetSelEnd()) {
        PangoRectangle from, to;
        pango_layout_index_to_pos(layout, ByteIndex(m_sText, GetSelStart()), &from);
        pango_layout_index_to_pos(layout, ByteIndex(m_sText, GetSelEnd()), &to);
        // In right-to-left text the end of a selection lies left of its start, hence the minimum
        // and maximum.
        int left = PANGO_PIXELS(std::min(from.x, to.x)), right = PANGO_PIXELS(std::max(from.x, to.x));
        // Filled before the text is drawn, so the letters stay on top of it.
        SetSource(hDC, m_dwSelectedBkColor);
        cairo_rectangle(hDC, rc.left - m_iScroll + left, y, right - left, logical.height);
        cairo_fill(hDC);
    }
    SetSource(hDC, color);
    cairo_move_to(hDC, rc.left - m_iScroll, y);
    pango_cairo_show_layout(hDC, layout);
    if (IsFocused() && IsEnabled() && !m_bReadOnly) {
        if (m_bCaretShown) {
            // The half pixel centres the one-pixel line on a pixel column; on the boundary cairo
            // would smear it over two.
            double x = rc.left - m_iScroll + caretX + 0.5;
            cairo_set_line_width(hDC, 1.0);
            cairo_move_to(hDC, x, y);
            cairo_line_to(hDC, x, y + logical.height);
            cairo_stroke(hDC);
        }
        // Told in the hidden phase of the blink as well, so the reported place does not depend on
        // the timer.
        TellCaretPlace(rc.left - m_iScroll + caretX, y, logical.height);
    }
    cairo_restore(hDC);
    g_object_unref(layout);
}

} // namespace DuiLib
