/*
 * Gives the toolkit tests a skin folder, a frame window and a dialog to run against. SetUp fills a
 * temporary folder with layouts and a small picture and makes it the resource path, so it has to
 * run before a test opens a window. Open creates the frame; WM_CREATE arrives during that call and
 * builds the control tree, and later messages pass a test's hook, then the paint manager, then the
 * base class. Both window classes write notifications to a log the tests read back.
 */
#include "tests/toolkit/ToolkitFixture.h"

#include "common/TextHelpers.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

namespace rsxtest {
namespace {
// Every window of these tests lives on SDL's offscreen driver, before SDL starts.
const bool kOffscreen = [] { return setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0; }();
} // namespace

std::string Utf8(const std::wstring& text)
{
    return WideToUtf8(text);
}

void CTestFrame::Notify(DuiLib::TNotifyUI& msg)
{
    log.push_back(Utf8(msg.sType) + ":" + (msg.pSender ? Utf8(msg.pSender->GetName()) : std::string()));
    if (onNotify)
        onNotify(msg);
}

bool CTestFrame::Open(int x, int y, DuiLib::HWND owner)
{
    if (!Create(owner, L"Test frame", DuiLib::UI_WNDSTYLE_DIALOG, 0, x, y, 0, 0))
        return false;
    ShowWindow(true);
    DuiLib::CPaintManagerUI::ProcessPendingMessages();
    return true;
}

DuiLib::LRESULT CTestFrame::HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam)
{
    using namespace DuiLib;
    // Handled ahead of onMessage, so the hook does not see WM_CREATE. The -1 for a layout that
    // does not build is the Win32 answer that refuses creation.
    if (uMsg == WM_CREATE) {
        pm.Init(m_hWnd);
        CDialogBuilder builder(Toolkit().Controls());
        std::unique_ptr<CControlUI> root = builder.Create(m_layout, nullptr, nullptr, &pm);
        if (!root)
            return -1;
        pm.AttachDialog(std::move(root));
        pm.AddNotifier(this);
        return 0;
    }
    if (onMessage) {
        bool handled = false;
        // The hook's result counts only when it sets handled; otherwise it is dropped and the
        // message goes on.
        LRESULT r = onMessage(uMsg, wParam, lParam, handled);
        if (handled)
            return r;
    }
    LRESULT r = 0;
    if (pm.MessageHandler(uMsg, wParam, lParam, r))
        return r;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CTestFrame::OnFinalMessage(DuiLib::HWND)
{
    if (finalFlag)
        *finalFlag = true;
}

void CTestDialog::Notify(DuiLib::TNotifyUI& msg)
{
    log.push_back(Utf8(msg.sType) + ":" + (msg.pSender ? Utf8(msg.pSender->GetName()) : std::string()));
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"okbtn")
        Close(DuiLib::IDOK);
    else if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"closebtn")
        Close(DuiLib::IDCLOSE);
    WindowImplBase::Notify(msg);
}

DuiLib::LRESULT CTestDialog::ResponseDefaultKeyEvent(DuiLib::WPARAM wParam)
{
    if (escapeCloses)
        return WindowImplBase::ResponseDefaultKeyEvent(wParam);
    // Escape gives 1 and other keys 0, and the base class sees neither.
    return wParam == DuiLib::VK_ESCAPE;
}

void CToolkitTest::SetUp()
{
    ASSERT_TRUE(kOffscreen);
    ASSERT_FALSE(m_skin.Path().empty());
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(SourceDir() + "/tests/toolkit/layouts"))
        fs::copy_file(entry.path(), m_skin.Folder() + entry.path().filename().string());
    // A 4 × 4 opaque blue picture for image attributes.
    cairo_surface_t* px = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(px);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(px, (m_skin.Folder() + "px.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(px);
    // Set last, once the layouts and px.png are in place.
    DuiLib::CPaintManagerUI::SetResourcePath(m_skin.WFolder());
}

} // namespace rsxtest
