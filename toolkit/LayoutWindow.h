#pragma once
// CLayoutWindow: a plain window around one layout, for tools, benchmarks and tests that need the toolkit's
// real painting without a skinned frame of their own.
#include "toolkit/UIBase.h"
#include "toolkit/UIManager.h"

#include <string>

namespace DuiLib {

class CLayoutWindow : public CWindowWnd {
public:
    // `layout` is a layout file name below the resource path or the layout's own text; `className` names the
    // window class. The layout is built when the window is created.
    explicit CLayoutWindow(std::wstring layout, std::wstring className = L"LayoutWindow");
    LPCTSTR GetWindowClassName() const override;
    // Why the layout could not be built, which makes Create fail; empty otherwise.
    const std::string& GetBuildError() const { return m_buildError; }

    CPaintManagerUI pm;

protected:
    // WM_CREATE builds the layout from the control registry; every message then goes to the paint manager
    // first. Window thread only.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring m_layout;
    std::wstring m_className;
    std::string m_buildError;
};

} // namespace DuiLib
