// The message queue: modal loops, messages posted from worker threads, timers, quitting.
#include "tests/toolkit/ToolkitFixture.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace DuiLib;

namespace rsxtest {
namespace {

// Exercises the toolkit's message queue through one frame window that SetUp opens for each test. A
// test puts a handler in frame.onMessage or sets a hook that runs while the loop idles, lets
// ShowModal, MessageLoop, Pump or Drain do the dispatching, and then checks what the captured
// locals recorded. The handlers set handled for messages they take over and return 0 otherwise.
// The window is opened after the base SetUp and destroyed before the base TearDown.
class CMessageTest : public CToolkitTest {
protected:
    void SetUp() override
    {
        CToolkitTest::SetUp();
        ASSERT_TRUE(frame.Open(100, 100));
    }
    void TearDown() override
    {
        // Several tests destroy the frame themselves, so the handle is checked first. The frame
        // still holds the test's handler here, although the locals it captured are gone: a handler
        // must touch them only for its own message, not for those sent on destruction.
        if (IsWindow(frame.GetHWND()))
            DestroyWindow(frame.GetHWND());
        CToolkitTest::TearDown();
    }
    CTestFrame frame;
};

TEST_F(CMessageTest, ShowModalDisablesTheOwnerAndReturnsTheCloseCode)
{
    CTestDialog dialog;
    ASSERT_NE(dialog.Create(frame, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 200, 100), nullptr);
    dialog.CenterWindow();
    RECT rc;
    GetWindowRect(dialog, &rc);
    // The left edge is 100 + (300 − 200) / 2 = 150 and the top 100 + (200 − 100) / 2 = 150; adding
    // the dialog's 200 × 100 gives 350 and 250.
    EXPECT_EQ(rc, (RECT{150, 150, 350, 250}));  // centred over the 300 × 200 owner at (100, 100)
    bool ownerDisabledDuringModal = false;
    // The hook runs again at each idle pass, and step gives the two clicks a pass each: the
    // owner's click is dealt with while the dialog is still modal, and only then does okbtn end
    // the loop.
    int step = 0;
    UITesting::SetIdleHook([&] {
        if (step == 0) {
            ownerDisabledDuringModal = !IsWindowEnabled(frame) && IsWindowVisible(dialog);
            UITesting::ClickControl(frame.Find(L"closebtn"));  // input to the disabled owner is dropped
            step = 1;
        } else if (step == 1) {
            UITesting::ClickControl(dialog.GetPaintManager()->FindControl(L"okbtn"));
            step = 2;
        }
    });
    UINT code = dialog.ShowModal();
    UITesting::SetIdleHook(nullptr);
    EXPECT_EQ(code, IDOK);
    EXPECT_TRUE(ownerDisabledDuringModal);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_FALSE(IsWindow(dialog.GetHWND()));
    EXPECT_TRUE(frame.log.empty());
    EXPECT_EQ(std::count(dialog.log.begin(), dialog.log.end(), "click:okbtn"), 1);
}

TEST_F(CMessageTest, TheCloseButtonGivesItsOwnCodeAndEscapeClosesOnlyWhenAllowed)
{
    {
        CTestDialog dialog;
        ASSERT_NE(dialog.Create(frame, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 200, 100), nullptr);
        UITesting::SetIdleHook([&] { UITesting::ClickControl(dialog.GetPaintManager()->FindControl(L"closebtn")); });
        EXPECT_EQ(dialog.ShowModal(), IDCLOSE);
    }
    {
        CTestDialog dialog;
        ASSERT_NE(dialog.Create(frame, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 200, 100), nullptr);
        UITesting::SetIdleHook([&] { UITesting::InjectKey(dialog, VK_ESCAPE); });
        EXPECT_EQ(dialog.ShowModal(), IDCANCEL);
    }
    {
        CTestDialog dialog;
        dialog.escapeCloses = false;
        ASSERT_NE(dialog.Create(frame, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 200, 100), nullptr);
        int rounds = 0;
        bool openAfterKeys = false;
        UITesting::SetIdleHook([&] {
            if (rounds == 0) {
                UITesting::InjectKey(dialog, VK_ESCAPE);
                UITesting::InjectKey(dialog, VK_RETURN);
            } else if (rounds == 3) {
                openAfterKeys = IsWindow(dialog.GetHWND());
                dialog.Close(IDCANCEL);
            }
            ++rounds;
        });
        EXPECT_EQ(dialog.ShowModal(), IDCANCEL);
        // Close(IDCANCEL) gives the same code as Escape would, so the code alone proves nothing.
        // Had a key closed the dialog, the loop would have ended before pass 3 and openAfterKeys
        // would still be false.
        EXPECT_TRUE(openAfterKeys);
    }
    UITesting::SetIdleHook(nullptr);
}

TEST_F(CMessageTest, AQuitDuringAModalLoopEndsItAndReachesTheOuterLoop)
{
    CTestDialog dialog;
    ASSERT_NE(dialog.Create(frame, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 200, 100), nullptr);
    UITesting::SetIdleHook([] { PostQuitMessage(7); });
    dialog.ShowModal();
    // Removed before Drain, since another idle pass would post a second quit.
    UITesting::SetIdleHook(nullptr);
    EXPECT_TRUE(IsWindowEnabled(frame));
    Drain();
    int code = 0;
    EXPECT_TRUE(UITesting::TakeQuit(&code));
    EXPECT_EQ(code, 7);
    DestroyWindow(dialog);
}

TEST_F(CMessageTest, TheEndOfTheSessionClosesAModalDialogFirstAndReachesItsOwnerOnceTheLoopHasEnded)
{
    CTestDialog dialog;
    ASSERT_NE(dialog.Create(frame, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 200, 100), nullptr);
    int ownerTold = 0;
    bool ownerToldAfterTheDialog = false;
    frame.onMessage = [&](UINT uMsg, WPARAM, LPARAM, bool&) -> LRESULT {
        if (uMsg == WM_ENDSESSION) {
            ++ownerTold;
            // Recorded at the moment the message arrives, because a check after the loop could not
            // tell whether the dialog had gone first.
            ownerToldAfterTheDialog = !IsWindow(dialog.GetHWND()) && IsWindowEnabled(frame);
        }
        return 0;  // left to the default handling, which destroys the window
    };
    bool ended = false;
    UITesting::SetIdleHook([&] {
        if (!ended)
            UITesting::EndSession(), ended = true;
    });
    UINT code = dialog.ShowModal();
    UITesting::SetIdleHook(nullptr);
    EXPECT_EQ(code, IDCLOSE);
    EXPECT_EQ(ownerTold, 0) << "the owner was disabled while the dialog ran";
    // The owner's message is still outstanding when ShowModal returns; this run of the queue
    // delivers it.
    Drain();
    EXPECT_EQ(ownerTold, 1);
    EXPECT_TRUE(ownerToldAfterTheDialog);
    EXPECT_FALSE(IsWindow(frame.GetHWND()));
    // A window opened afterwards is told at once.
    CTestFrame late;
    ASSERT_TRUE(late.Open());
    Drain();
    EXPECT_FALSE(IsWindow(late.GetHWND()));
}

TEST_F(CMessageTest, MessagesPostedFromWorkerThreadsAllArriveOnTheWindowThread)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    const std::thread::id uiThread = std::this_thread::get_id();
    int received = 0;
    bool allOnUiThread = true;
    std::vector<int> lastPerThread(kThreads, -1);
    bool inOrder = true;
    frame.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) -> LRESULT {
        if (uMsg != WM_USER + 101)
            return 0;
        handled = true;
        allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
        int thread = static_cast<int>(wParam), seq = static_cast<int>(lParam);
        // Order is checked per sender: different workers may interleave, but each one's numbers
        // must rise by one. From the start value −1 the first number expected is 0; a 2 straight
        // after it would clear inOrder for good.
        inOrder = inOrder && seq == lastPerThread[thread] + 1;
        lastPerThread[thread] = seq;
        // Message 4 × 500 = 2000 ends the loop. Nothing else in this test posts a quit, so a lost
        // message would leave MessageLoop waiting.
        if (++received == kThreads * kPerThread)
            PostQuitMessage(0);
        return 0;
    };
    std::vector<std::thread> workers;
    HWND target = frame.GetHWND();
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, target] {
            for (int i = 0; i < kPerThread; ++i)
                PostMessage(target, WM_USER + 101, static_cast<WPARAM>(t), i);
        });
    CPaintManagerUI::MessageLoop();
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(received, kThreads * kPerThread);
    EXPECT_TRUE(allOnUiThread);
    EXPECT_TRUE(inOrder);
}

TEST_F(CMessageTest, PostingToAWindowThatGoesAwayFailsCleanly)
{
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::atomic<bool> refused{false};
    HWND target = frame.GetHWND();
    std::thread worker([&] {
        while (!stop) {
            if (PostMessage(target, WM_USER + 5, 0, 0))
                ++accepted;
            else
                refused = true;
        }
    });
    int handled = 0;
    // The worker may have posted already, but its messages are handled only once this thread
    // pumps, so the handler is in place for the first one.
    frame.onMessage = [&](UINT uMsg, WPARAM, LPARAM, bool& h) -> LRESULT {
        if (uMsg == WM_USER + 5) {
            h = true;
            ++handled;
        }
        return 0;
    };
    Pump([&] { return handled >= 50; });
    DestroyWindow(frame);
    Pump([&] { return refused.load(); });
    // This must come before join: the worker goes on posting until it sees the flag, even after a
    // refusal.
    stop = true;
    worker.join();
    Drain();
    EXPECT_TRUE(refused);
    EXPECT_GE(handled, 50);
}

TEST_F(CMessageTest, TimersRepeatUntilKilled)
{
    int ticks = 0;
    frame.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (uMsg == WM_TIMER && wParam == 4) {
            handled = true;
            if (++ticks == 3)
                KillTimer(frame, 4);
        }
        return 0;
    };
    EXPECT_EQ(SetTimer(frame, 4, 10), 4u);
    EXPECT_TRUE(Pump([&] { return ticks >= 3; }));
    // The condition is never true, so this runs to its limit of 20, twice the timer's interval, in
    // which a surviving timer could bring ticks to 4.
    Pump([] { return false; }, 20);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(KillTimer(frame, 4));
    EXPECT_EQ(SetTimer(nullptr, 4, 10), 0u);
}

TEST_F(CMessageTest, RestartingATimerReplacesIt)
{
    int ticks = 0;
    frame.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (uMsg == WM_TIMER && wParam == 1) {
            handled = true;
            ++ticks;
            // Ends one timer at the first tick. Had the second SetTimer added a timer beside the
            // first, the other could still tick during the further wait and make ticks 2.
            KillTimer(frame, 1);
        }
        return 0;
    };
    SetTimer(frame, 1, 10);
    SetTimer(frame, 1, 10);
    EXPECT_TRUE(Pump([&] { return ticks >= 1; }));
    Pump([] { return false; }, 10);
    EXPECT_EQ(ticks, 1);
}

// A timer whose handling outlasts its interval is due again whenever the loop asks; what the window system
// delivers meanwhile (here the end of the session, as SIGTERM brings it) still comes through.
TEST_F(CMessageTest, ATimerThatIsAlwaysDueLeavesRoomForTheWindowSystemsEvents)
{
    int ticks = 0;
    bool told = false;
    frame.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
        if (uMsg == WM_TIMER && wParam == 5) {
            handled = true;
            if (++ticks == 1) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));  // three intervals
        }
        if (uMsg == WM_ENDSESSION)
            told = true;
        return 0;
    };
    ASSERT_EQ(SetTimer(frame, 5, 1), 5u);
    MSG msg;
    // told is tested before GetMessage, so the loop does not wait for one more message once the
    // news is in. The bound of 100 turns a starved event into a failed check.
    for (int handledMessages = 0; handledMessages < 100 && !told && GetMessage(&msg); ++handledMessages)
        DispatchMessage(&msg);
    KillTimer(frame, 5);
    EXPECT_TRUE(told) << "the end of the session still waited after " << ticks << " ticks";
    UITesting::ResumeSession();
}

// A window that sets a short timer while it is made (the setup window places its licence line that way, once
// it is laid out) shows its first frame after that timer has run, not a frame the timer changes at once. A timer
// that keeps coming due holds the first frame back only briefly: the window is still painted.
TEST_F(CMessageTest, AWindowsFirstPaintComesAfterTheShortTimerItSetWhileBeingMade)
{
    // With 10 the handler kills the timer at its first run; with 1 the timer keeps going, and the
    // first paint has to come all the same.
    for (UINT elapse : {10u, 1u}) {
        SCOPED_TRACE(elapse);
        CTestFrame window;
        std::vector<UINT> seen;
        window.onMessage = [&](UINT uMsg, WPARAM wParam, LPARAM, bool& handled) -> LRESULT {
            if (uMsg == WM_TIMER && wParam == 7) {
                handled = true;
                // A run of ticks is kept as one entry: tick, tick, tick, paint is recorded as
                // WM_TIMER, WM_PAINT.
                if (seen.empty() || seen.back() != WM_TIMER)
                    seen.push_back(WM_TIMER);
                if (elapse == 10)
                    KillTimer(window, 7);
            }
            if (uMsg == WM_PAINT)
                seen.push_back(WM_PAINT);
            return 0;
        };
        ASSERT_NE(window.Create(nullptr, L"Timed frame", UI_WNDSTYLE_DIALOG & ~WS_VISIBLE, 0, 60, 60, 0, 0), nullptr);
        ASSERT_EQ(SetTimer(window, 7, elapse), 7u);
        window.ShowWindow(true);
        MSG msg;
        for (int handled = 0; handled < 20000 && std::count(seen.begin(), seen.end(), WM_PAINT) == 0 &&
                              GetMessage(&msg);
             ++handled)
            DispatchMessage(&msg);
        KillTimer(window, 7);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), WM_TIMER) << "the first frame came before the timer: " << ::testing::PrintToString(seen);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_PAINT), 1) << "the window was never painted";
        // Destroyed while seen still exists: seen is declared after window and so goes out of
        // scope before it, yet the handler uses it.
        DestroyWindow(window);
        Drain();
    }
}

TEST_F(CMessageTest, TheMessageLoopEndsOnQuitAfterTheWindowIsDestroyed)
{
    frame.onMessage = [&](UINT uMsg, WPARAM, LPARAM, bool&) -> LRESULT {
        // The quit hangs on WM_DESTROY, so the return of MessageLoop shows that the window went
        // first.
        if (uMsg == WM_DESTROY)
            PostQuitMessage(0);
        return 0;
    };
    SendMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4 and the desktop's close
    CPaintManagerUI::MessageLoop();
    EXPECT_FALSE(IsWindow(frame.GetHWND()));
}

} // namespace
} // namespace rsxtest
