#pragma once
// A one-line text field: typing, Backspace, Delete, Left, Right, Home and End edit it; a click places the
// caret. Every change sends "textchanged"; Return sends "return".
#include "toolkit/UILabel.h"
#include "toolkit/UIStateImages.h"

namespace DuiLib {

class CEditUI : public CLabelUI {
public:
    CEditUI();
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;

    void SetText(const std::wstring& text) override;
    void SetReadOnly(bool b) { m_bReadOnly = b; }
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetMaxChar(UINT n) { m_uMaxChar = n; }
    UINT GetMaxChar() const { return m_uMaxChar; }
    // Caret position as a character index into the text.
    int GetCaret() const { return m_iCaret; }
    void SetCaret(int i);
    void SetEnabled(bool bEnable = true) override;

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

private:
    UINT m_uMaxChar = 255;
    bool m_bReadOnly = false;
    int m_iCaret = 0;
    int m_iScroll = 0;
    bool m_bCaretShown = true;
    UINT m_uInputState = 0;
    CStateImages m_stateImages;
};

} // namespace DuiLib
