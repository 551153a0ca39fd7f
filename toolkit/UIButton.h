#pragma once
// Buttons and their selectable kinds. A button sends "click" when the left button is released over it, and
// when Space or Return is pressed while it has the focus.
// An option (and a check box) sends "click" first and changes its selected state afterwards, so a "click"
// handler reads the state from before the click.
#include "toolkit/UILabel.h"
#include "toolkit/UIStateImages.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;

    // Sends "click"; false when the control is hidden or disabled.
    bool Activate() override;
    bool IsTabStop() const override { return true; }
    bool ShowsOwnFocus() const override { return m_stateImages.HasFocusedImage(); }
    void SetEnabled(bool bEnable = true) override;
    void DoEvent(TEventUI& event) override;

    UINT GetButtonState() const { return m_uButtonState; }

    // The layout attributes of the class, its own and inherited (UIAttributes.h).
    static const CAttributeTable& Attributes();
    const CAttributeTable& GetAttributes() const override;
    void PaintText(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;

protected:
    UINT m_uButtonState = 0;
    DWORD m_dwHotTextColor = 0;
    DWORD m_dwPushedTextColor = 0;
    DWORD m_dwHotBkColor = 0;
    CStateImages m_stateImages;
};

class COptionUI : public CButtonUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;

    // Sends "click", then toggles (or, in a group, selects) the option and sends "selectchanged".
    bool Activate() override;
    bool IsSelected() const { return m_bSelected; }
    // Changes the state without "click"; sends "selectchanged" when it changes and bTriggerEvent is set.
    virtual void Selected(bool bSelected, bool bTriggerEvent = true);
    const std::wstring& GetGroup() const { return m_sGroupName; }
    void SetGroup(const std::wstring& group) { m_sGroupName = group; }
    void SetSelectedImage(const std::wstring& s) { m_sSelectedImage = s; Invalidate(); }
    void SetSelectedHotImage(const std::wstring& s) { m_sSelectedHotImage = s; Invalidate(); }

    // The layout attributes of the class, its own and inherited (UIAttributes.h).
    static const CAttributeTable& Attributes();
    const CAttributeTable& GetAttributes() const override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

protected:
    bool m_bSelected = false;
    std::wstring m_sGroupName;
    std::wstring m_sSelectedImage, m_sSelectedHotImage;
    DWORD m_dwSelectedTextColor = 0;
    DWORD m_dwSelectedBkColor = 0;
};

class CCheckBoxUI : public COptionUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
};

} // namespace DuiLib
