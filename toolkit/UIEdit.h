#pragma once
// A one-line text field with a caret and a selection. Keys: typing (replacing the selection), Backspace,
// Delete (Ctrl: a word), Left, Right (Ctrl: by words), Home, End, Shift with any of these to select, Ctrl+A
// to select all, Ctrl+C, Ctrl+X and Ctrl+V through the desktop's clipboard. Mouse: a press places the caret
// (Shift+press extends the selection), dragging selects, a double click selects a word. Every change sends
// "textchanged"; Return sends "return".
#include "toolkit/UILabel.h"
#include "toolkit/UIStateImages.h"

namespace DuiLib {

class CEditUI : public CLabelUI {
public:
    CEditUI();
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;

    // Replaces the text (cut to the most characters the field takes); the caret goes to its end.
    void SetText(const std::wstring& text) override;
    void SetReadOnly(bool b) { m_bReadOnly = b; }
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetMaxChar(UINT n) { m_uMaxChar = n; }
    UINT GetMaxChar() const { return m_uMaxChar; }
    // Caret position as a character index into the text; setting it clears the selection.
    int GetCaret() const { return m_iCaret; }
    void SetCaret(int i);
    // Selects the characters from `start` to `end` (indices, clamped; the caret goes to `end`).
    void SetSel(int start, int end);
    // The selected range as character indices, start <= end; equal when nothing is selected.
    int GetSelStart() const { return m_iAnchor < m_iCaret ? m_iAnchor : m_iCaret; }
    int GetSelEnd() const { return m_iAnchor < m_iCaret ? m_iCaret : m_iAnchor; }
    std::wstring GetSelText() const;
    // Replaces the selection (or inserts at the caret) with `text` without its line breaks and control
    // characters, as far as the field's limit allows; sends "textchanged" when the text changed.
    void ReplaceSel(const std::wstring& text);
    void SetEnabled(bool bEnable = true) override;
    bool IsTabStop() const override { return true; }
    // The caret (and the skin's focused picture) shows the focus.
    bool ShowsOwnFocus() const override { return true; }

    // The layout attributes of the class, its own and inherited (UIAttributes.h).
    static const CAttributeTable& Attributes();
    const CAttributeTable& GetAttributes() const override;
    void DoEvent(TEventUI& event) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

private:
    bool HandleKey(const TEventUI& event);
    void MoveCaret(int i, bool extend);
    int CharAtPoint(POINT pt);
    int WordStartBefore(int i) const;
    int WordEndAfter(int i) const;
    void DeleteRange(int start, int end);
    void Changed();
    void TellCaretPlace(int caretX, int top, int height) const;

    UINT m_uMaxChar = 255;
    bool m_bReadOnly = false;
    int m_iCaret = 0;
    int m_iAnchor = 0;
    int m_iScroll = 0;
    bool m_bCaretShown = true;
    bool m_bMouseSelecting = false;
    UINT m_uInputState = 0;
    DWORD m_dwSelectedBkColor = 0xFFBFDBFE;
    CStateImages m_stateImages;
};

} // namespace DuiLib
