#pragma once
// A progress bar: background as any control, the filled part (forecolor and/or foreimage) from the left
// (or from the bottom when vertical) in proportion to value within [min, max].
#include "toolkit/UILabel.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    std::wstring GetClass() const override;
    void* GetInterface(const std::wstring& name) override;

    int GetMinValue() const { return m_nMin; }
    void SetMinValue(int n);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int n);
    int GetValue() const { return m_nValue; }
    // Clamped to [min, max].
    void SetValue(int n);
    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool b) { m_bHorizontal = b; Invalidate(); }
    void SetForeImage(const std::wstring& s) { m_sForeImage = s; Invalidate(); }
    void SetForeColor(DWORD c) { m_dwForeColor = c; Invalidate(); }

    // The layout attributes of the class, its own and inherited (UIAttributes.h).
    static const CAttributeTable& Attributes();
    const CAttributeTable& GetAttributes() const override;
    void PaintStatusImage(HDC hDC) override;

private:
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    bool m_bHorizontal = true;
    DWORD m_dwForeColor = 0;
    std::wstring m_sForeImage;
};

} // namespace DuiLib
