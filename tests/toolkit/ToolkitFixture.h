#pragma once
// Shared pieces of the toolkit tests: a skin folder in a temporary folder, a plain frame window built from
// the test layout, and a WindowImplBase dialog.
#include "tests/support/TestSupport.h"
#include "toolkit/UITesting.h"
#include "toolkit/UIlib.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace rsxtest {

// Owned by the test (a local or a unique_ptr), as every window is owned by whoever creates it.
class CTestFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit CTestFrame(std::wstring layout = L"ToolkitTestUI.xml") : m_layout(std::move(layout)) {}
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"TestFrame"; }
    void Notify(DuiLib::TNotifyUI& msg) override;
    // Creates the window at (x, y), shows it and lets it paint once.
    bool Open(int x = 40, int y = 30, DuiLib::HWND owner = nullptr);
    template <class T = DuiLib::CControlUI>
    T* Find(const wchar_t* name) { return static_cast<T*>(pm.FindControl(name)); }

    DuiLib::CPaintManagerUI pm;
    // "type:sender" of every notification, in order.
    std::vector<std::string> log;
    std::function<void(DuiLib::TNotifyUI&)> onNotify;
    // Sees every message first; set handled to stop it.
    std::function<DuiLib::LRESULT(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool&)> onMessage;
    bool* finalFlag = nullptr;

protected:
    DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND hWnd) override;

private:
    std::wstring m_layout;
};

class CTestDialog : public DuiLib::WindowImplBase {
public:
    DuiLib::LPCTSTR GetWindowClassName() const override { return L"TestDialog"; }
    void Notify(DuiLib::TNotifyUI& msg) override;
    bool escapeCloses = true;
    std::vector<std::string> log;

protected:
    std::wstring GetSkinFolder() override { return L""; }
    std::wstring GetSkinFile() override { return L"ToolkitTestDialog.xml"; }
    DuiLib::LRESULT ResponseDefaultKeyEvent(DuiLib::WPARAM wParam) override;
};

class CToolkitTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Runs the message loop until `done` holds (false when it never does).
    static bool Pump(const std::function<bool()>& done, int rounds = 400) { return DuiLib::UITesting::PumpUntil(done, rounds); }
    // Handles what is queued now.
    static void Drain() { DuiLib::UITesting::PumpUntil([] { return false; }, 2); }
    // The control classes of the test's own toolkit context.
    DuiLib::CControlRegistry& Controls() { return m_toolkit.Controls(); }

    // Each test's windows, messages, timers and registered controls are its own.
    DuiLib::CToolkitContext m_toolkit;
    CTempFolder m_skin{"rsx-toolkit"};
};

std::string Utf8(const std::wstring& text);

} // namespace rsxtest
