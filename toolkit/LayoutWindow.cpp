/*
 * Builds a layout into a paint manager when its window is created, then offers each later message
 * to that manager before the base window class.
 */
#include "toolkit/LayoutWindow.h"

#include "toolkit/ToolkitContext.h"
#include "toolkit/UIDlgBuilder.h"

namespace DuiLib {

CLayoutWindow::CLayoutWindow(std::wstring layout, std::wstring className)
    : m_layout(std::move(layout)), m_className(std::move(className))
{
}

LPCTSTR CLayoutWindow::GetWindowClassName() const { return m_className.c_str(); }

LRESULT CLayoutWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_CREATE) {
        pm.Init(m_hWnd);
        CDialogBuilder builder(Toolkit().Controls());
        std::unique_ptr<CControlUI> root = builder.Create(m_layout, nullptr, nullptr, &pm);
        if (!root) {
            // The builder ends with this block, so its error text is kept in a member; returning
            // -1 from WM_CREATE makes the creation fail.
            m_buildError = builder.GetLastErrorText();
            return -1;
        }
        pm.AttachDialog(std::move(root));
        return 0;
    }
    LRESULT r = 0;
    if (pm.MessageHandler(uMsg, wParam, lParam, r))
        return r;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

} // namespace DuiLib
