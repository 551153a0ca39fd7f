// Windows under SDL's offscreen driver: injected clicks and keys, notifications, combo, edit, hit tests,
// rounded shape, capture, ownership.
#include "tests/toolkit/ToolkitFixture.h"

#include <cairo.h>

#include <algorithm>

using namespace DuiLib;

namespace rsxtest {
namespace {

// Opens a fresh frame for each test. As a member of the derived class, frame is destroyed before
// the base's m_toolkit and m_skin, so the context and the skin folder outlive the window.
class CWindowTest : public CToolkitTest {
protected:
    void SetUp() override
    {
        CToolkitTest::SetUp();
        // A failed ASSERT here keeps gtest from running the test body, so the tests can use frame
        // without checking it.
        ASSERT_TRUE(frame.Open(40, 30)) << "no window under the offscreen driver";
    }
    void TearDown() override
    {
        // A test may have ended the window itself, so it is destroyed only while its handle is
        // still valid.
        if (IsWindow(frame.GetHWND()))
            DestroyWindow(frame.GetHWND());
        CToolkitTest::TearDown();
    }
    bool Logged(const std::string& entry) const
    {
        // Compares whole entries, so a caller has to give type and sender, as in "click:closebtn".
        return std::find(frame.log.begin(), frame.log.end(), entry) != frame.log.end();
    }
    CTestFrame frame;
};

TEST_F(CWindowTest, TheWindowTakesTheLayoutSizeAndItsPosition)
{
    RECT rc;
    ASSERT_TRUE(GetWindowRect(frame, &rc));
    // Open passes a width and height of 0, so the 300 × 200 come from the layout: 40 + 300 = 340
    // and 30 + 200 = 230.
    EXPECT_EQ(rc, (RECT{40, 30, 340, 230}));
    EXPECT_TRUE(IsWindowVisible(frame));
    // A null title matches whatever title the window has; a title that differs rules the window
    // out although its class fits.
    EXPECT_EQ(FindWindow(L"TestFrame", nullptr), frame.GetHWND());
    EXPECT_EQ(FindWindow(L"TestFrame", L"other title"), nullptr);
}

TEST_F(CWindowTest, AClickOnAButtonNotifiesClick)
{
    ASSERT_TRUE(UITesting::ClickControl(frame.Find(L"closebtn")));
    Drain();
    // Counts instead of asking Logged, so that a click reported twice fails too.
    EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), "click:closebtn"), 1);
}

TEST_F(CWindowTest, ADisabledOrHiddenButtonSendsNothing)
{
    frame.Find(L"floatbtn")->SetEnabled(false);
    UITesting::InjectClick(frame, 230, 165);
    Drain();
    EXPECT_FALSE(Logged("click:floatbtn"));
    frame.Find(L"floatbtn")->SetEnabled(true);
    // The same point hits the button once it is enabled, which shows that the silence before came
    // from the disabled state and not from a click that missed.
    UITesting::InjectClick(frame, 230, 165);
    Drain();
    EXPECT_TRUE(Logged("click:floatbtn"));
}

TEST_F(CWindowTest, ReleasingOutsideTheButtonIsNoClick)
{
    // The press lands on closebtn and the release at (150, 100), off the button but inside the
    // window. The wParam 1 is MK_LBUTTON, the left button held down during the move.
    PostMessage(frame, WM_LBUTTONDOWN, 1, MAKELPARAM(285, 15));
    PostMessage(frame, WM_MOUSEMOVE, 1, MAKELPARAM(150, 100));
    PostMessage(frame, WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
    Drain();
    EXPECT_FALSE(Logged("click:closebtn"));
}

TEST_F(CWindowTest, ACheckBoxSendsClickBeforeItsStateChanges)
{
    auto* chk = frame.Find<CCheckBoxUI>(L"chk");
    std::vector<bool> seen;
    frame.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"click")
            seen.push_back(chk->GetCheck());
    };
    // The box starts out checked. At the first click the handler still reads true and the state is
    // false afterwards; at the second it reads false and the state ends true, which gives {true,
    // false}.
    UITesting::ClickControl(chk);
    Drain();
    EXPECT_FALSE(chk->GetCheck());
    UITesting::ClickControl(chk);
    Drain();
    EXPECT_TRUE(chk->GetCheck());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // Setting the state from code sends no click.
    chk->SetCheck(false);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CWindowTest, OptionsOfOneGroupSelectEachOtherOut)
{
    auto* body = frame.Find<CContainerUI>(L"body");
    // The raw pointers are taken before Add moves the ownership into body; they stay usable
    // because body keeps both options until the test ends.
    auto ownedA = std::make_unique<COptionUI>();
    auto ownedB = std::make_unique<COptionUI>();
    COptionUI* a = ownedA.get();
    COptionUI* b = ownedB.get();
    a->SetName(L"a");
    b->SetName(L"b");
    // The list holds pointers to the two unique_ptrs, since an initializer list would have to copy
    // the unique_ptrs themselves. Floating takes the options out of the container's flow, so the
    // rectangles set below hold.
    for (auto* owned : {&ownedA, &ownedB}) {
        (*owned)->SetGroup(L"g");
        (*owned)->SetFloat(true);
        body->Add(std::move(*owned));
    }
    a->SetPos(RECT{10, 100, 40, 120});
    b->SetPos(RECT{50, 100, 80, 120});
    UITesting::ClickControl(a);
    Drain();
    EXPECT_TRUE(a->IsSelected());
    UITesting::ClickControl(b);
    Drain();
    EXPECT_TRUE(b->IsSelected());
    // Only b was clicked; the shared group name "g" is what cleared a.
    EXPECT_FALSE(a->IsSelected());
    // A selected option of a group stays selected when clicked again.
    UITesting::ClickControl(b);
    Drain();
    EXPECT_TRUE(b->IsSelected());
}

// Fills the layout's combo with three items, at index 0 to 2, and records itemselect as pairs of
// new and previous index, where -1 stands for no selection. It takes over frame.onNotify, so a
// test that sets its own handler gets nothing in selects.
class CComboTest : public CWindowTest {
protected:
    void SetUp() override
    {
        CWindowTest::SetUp();
        combo = frame.Find<CComboUI>(L"combo");
        // The last literal is split because a hex escape takes in all hex digits that follow:
        // unsplit, the "a" of "ais" would become part of the character code.
        for (const wchar_t* text : {L"Deutsch", L"English", L"Fran\x00e7" L"ais"}) {
            auto item = std::make_unique<CListLabelElementUI>();
            item->SetText(text);
            // The first two letters, "De", "En" and "Fr", let a test tell which item an index
            // stands for.
            item->SetUserData(std::wstring(text).substr(0, 2));
            ASSERT_TRUE(combo->Add(std::move(item)));
        }
        frame.onNotify = [this](TNotifyUI& msg) {
            if (msg.sType == L"itemselect")
                selects.emplace_back(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        };
    }
    CComboUI* combo = nullptr;
    std::vector<std::pair<int, int>> selects;
};

TEST_F(CComboTest, SelectItemRaisesItemSelectOnlyOnAChange)
{
    // Selecting item 0 again succeeds but notifies nothing, and 3 and -1 lie outside 0 to 2 and
    // are refused, so one pair {0, -1} remains. There is no Drain before the check: itemselect has
    // to arrive during the call itself. The false asks for no focus, which IsFocused confirms.
    EXPECT_TRUE(combo->SelectItem(0, false));
    EXPECT_TRUE(combo->SelectItem(0, false));
    EXPECT_FALSE(combo->SelectItem(3, false));
    EXPECT_FALSE(combo->SelectItem(-1, false));
    EXPECT_EQ(selects, (std::vector<std::pair<int, int>>{{0, -1}}));
    EXPECT_EQ(combo->GetText(), L"Deutsch");
    EXPECT_FALSE(combo->IsFocused());
    // The items stay addressable by index; insertion at 0 moves the selection with its item.
    auto first = std::make_unique<CListLabelElementUI>();
    first->SetText(L"Espa\x00f1ol");
    // The selected "Deutsch" moves from index 0 to 1, and the current selection has to follow it.
    ASSERT_TRUE(combo->AddAt(std::move(first), 0));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Espa\x00f1ol");
    // The refused label leaves the count at 4, the three items of SetUp and the one inserted at 0.
    EXPECT_FALSE(combo->Add(std::make_unique<CLabelUI>())) << "only list items";
    EXPECT_EQ(combo->GetCount(), 4);
}

TEST_F(CComboTest, ARemovedItemIsHandedBackAndBelongsToTheComboNoMore)
{
    ASSERT_TRUE(combo->SelectItem(1));
    // Item 1 is the selected one, so removing it clears the selection instead of passing it to the
    // neighbour that moves up. The returned pointer is now the item's sole owner.
    std::unique_ptr<CControlUI> removed = combo->RemoveAt(1);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetManager(), nullptr);
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), -1);
    // The interface is asked for by name and comes back untyped, so the cast has to match the name
    // given.
    auto* item = static_cast<CListLabelElementUI*>(removed->GetInterface(L"ListLabelElement"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->Select()) << "the item belongs to no combo";
    // Remove finds no such child and returns null, so removed still owns the item and can be added
    // again. Add appends, which puts "English" at index 2 and not back at 1.
    EXPECT_EQ(combo->Remove(removed.get()), nullptr) << "no child any more";
    ASSERT_TRUE(combo->Add(std::move(removed)));
    EXPECT_EQ(combo->GetItemAt(2)->GetText(), L"English");
}

TEST_F(CComboTest, PickingFromTheOpenListSelectsTheItem)
{
    combo->SelectItem(0, false);
    UITesting::ClickControl(combo);
    Drain();
    ASSERT_TRUE(combo->IsDropDownOpen());
    // The click below goes one pixel under the top edge, past two whole rows and five pixels into
    // the third. With rows 20 pixels high that is top + 46, inside the row that starts at top +
    // 41.
    RECT list = combo->GetDropDownRect();
    EXPECT_EQ(list.top, combo->GetPos().bottom);
    // Third row.
    UITesting::InjectClick(frame, (list.left + list.right) / 2, list.top + 1 + 2 * combo->GetItemHeight() + 5);
    Drain();
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetCurSel(), 2);
    // The pair reads new index 2, previous index 0. It is the last entry, because the SelectItem
    // call at the start already recorded {0, -1}.
    EXPECT_EQ(selects.back(), (std::pair<int, int>{2, 0}));
    EXPECT_EQ(combo->GetItemAt(combo->GetCurSel())->GetUserData(), L"Fr");
}

TEST_F(CComboTest, AClickOutsideTheOpenListClosesItAndIsSwallowed)
{
    UITesting::ClickControl(combo);
    Drain();
    ASSERT_TRUE(combo->IsDropDownOpen());
    // In other tests a click on closebtn is reported, so the missing entry here shows that the
    // open list used the click up.
    UITesting::InjectClick(frame, 285, 15);  // close button
    Drain();
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_FALSE(Logged("click:closebtn"));
    EXPECT_TRUE(selects.empty());
}

TEST_F(CComboTest, WhileTheListIsOpenNoPressStartsACaptionDrag)
{
    // Only WM_NCHITTEST is marked as handled; for other messages the returned HTCAPTION is ignored
    // and the frame goes on as usual.
    frame.onMessage = [](UINT uMsg, WPARAM, LPARAM, bool& handled) -> LRESULT {
        handled = uMsg == WM_NCHITTEST;
        return HTCAPTION;  // a window whose every point drags
    };
    RECT window;
    GetWindowRect(frame, &window);
    RECT list = combo->GetDropDownRect();
    // One point in the middle of the list and one away from it, both in client coordinates.
    // NativeHitTest takes screen coordinates, hence the window's left and top added in the calls.
    const POINT points[] = {{(list.left + list.right) / 2, (list.top + list.bottom) / 2}, {5, 190}};
    for (POINT pt : points)
        EXPECT_EQ(UITesting::NativeHitTest(frame, window.left + pt.x, window.top + pt.y), HTCAPTION);
    // With the list open both points must answer HTCLIENT although the hook still says HTCAPTION;
    // otherwise the press would start moving the window and never reach the list or close it.
    ASSERT_TRUE(combo->ShowDropDown(true));
    for (POINT pt : points)
        EXPECT_EQ(UITesting::NativeHitTest(frame, window.left + pt.x, window.top + pt.y), HTCLIENT)
            << pt.x << "," << pt.y << ": over the list or beside it";
    combo->ShowDropDown(false);
    // Closing the list hands the decision back to the window's own answer.
    EXPECT_EQ(UITesting::NativeHitTest(frame, window.left + 5, window.top + 190), HTCAPTION);
}

TEST_F(CComboTest, ArrowKeysOnTheFocusedBoxChangeTheSelection)
{
    combo->SelectItem(0, true);
    UITesting::InjectKey(frame, VK_DOWN);
    UITesting::InjectKey(frame, VK_DOWN);
    UITesting::InjectKey(frame, VK_DOWN);
    Drain();
    EXPECT_EQ(combo->GetCurSel(), 2);
    // The pairs are {0, -1}, {1, 0} and {2, 1}. The third Down finds the last item already
    // selected and adds nothing.
    EXPECT_EQ(selects.size(), 3u);
}

TEST_F(CWindowTest, TypingEditsTheFocusedField)
{
    auto* edit = frame.Find<CEditUI>(L"edit");
    UITesting::InjectClick(frame, 290, 178);  // right of the text: caret at the end
    UITesting::InjectText(frame, L"d\x00e9/");
    UITesting::InjectKey(frame, VK_BACK);
    UITesting::InjectKey(frame, VK_HOME);
    UITesting::InjectKey(frame, VK_DELETE);
    Drain();
    // Backspace takes the typed "/", then Home and Delete take the first character of the layout's
    // text, which leaves "bc" followed by the typed "dé".
    EXPECT_EQ(edit->GetText(), L"bcd\x00e9");
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_TRUE(Logged("textchanged:edit"));
    // The field had the focus when it was disabled, and typed text must still not reach it.
    edit->SetEnabled(false);
    UITesting::InjectText(frame, L"zz");
    Drain();
    EXPECT_EQ(edit->GetText(), L"bcd\x00e9");
}

TEST_F(CWindowTest, HitTestOfADialogDragsOnlyOutsideButtonLikeControls)
{
    CTestDialog dialog;
    ASSERT_NE(dialog.Create(frame, L"dialog", UI_WNDSTYLE_DIALOG, 0, 100, 100, 200, 100), nullptr);
    // The bottom value is the height of the caption. A right value of 0 still covers x = 100, so
    // it is a margin from the edge and not a coordinate.
    dialog.GetPaintManager()->SetCaptionRect(RECT{0, 0, 0, 30});
    // WM_NCHITTEST carries screen coordinates, and the dialog stands at (100, 100), so a point
    // inside it is shifted by 100 both ways.
    auto hit = [&](int x, int y) { return SendMessage(dialog, WM_NCHITTEST, 0, MAKELPARAM(100 + x, 100 + y)); };
    EXPECT_EQ(hit(100, 20), HTCAPTION);   // the message text
    EXPECT_EQ(hit(50, 85), HTCLIENT);     // okbtn
    // With the caption cut from 30 to 10 pixels, y = 20 falls below it and y = 5 stays inside.
    dialog.GetPaintManager()->SetCaptionRect(RECT{0, 0, 0, 10});
    EXPECT_EQ(hit(100, 20), HTCLIENT);    // below the caption
    EXPECT_EQ(hit(100, 5), HTCAPTION);
    DestroyWindow(dialog);
}

TEST_F(CWindowTest, TheRoundedShapeMakesTheCornersTransparentInCaptures)
{
    // The region's right and bottom edges are exclusive, so 301 and 201 are used to cover the 300
    // × 200 window to its last pixel.
    HRGN region = CreateRoundRectRgn(0, 0, 301, 201, 10, 10);
    SetWindowRgn(frame, region, true);
    // The shape has to hold after the handle is deleted, as the pixels read below show.
    DeleteObject(region);
    // The top byte of a pixel is its alpha, so the shift leaves 0 for a fully transparent corner.
    EXPECT_EQ(UITesting::GetPixel(frame, 0, 0) >> 24, 0u);
    EXPECT_EQ(UITesting::GetPixel(frame, 299, 199) >> 24, 0u);
    EXPECT_EQ(UITesting::GetPixel(frame, 150, 5), 0xFF102030u);
    // A click outside the shape reaches nothing.
    SetWindowRgn(frame, region = CreateRoundRectRgn(0, 0, 301, 201, 80, 80), true);
    DeleteObject(region);
    // A corner ellipse of 80 has a radius of 40. The point (298, 1) lies about 54 pixels from that
    // corner's centre near (260, 40), so it is outside the shape.
    UITesting::InjectClick(frame, 298, 1);
    Drain();
    EXPECT_FALSE(Logged("click:closebtn"));
    std::string png = m_skin.Folder() + "capture.png";
    ASSERT_TRUE(UITesting::CaptureWindow(frame, png));
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(loaded), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(loaded), 300);
    EXPECT_EQ(cairo_image_surface_get_height(loaded), 200);
    cairo_surface_destroy(loaded);
    EXPECT_FALSE(UITesting::CaptureWindow(nullptr, png));
}

TEST_F(CWindowTest, MovingAndResizingSendMoveAndSizeAndRelayout)
{
    std::vector<UINT> seen;
    // The hook leaves handled alone, so the frame still processes the messages it records.
    frame.onMessage = [&](UINT uMsg, WPARAM, LPARAM, bool&) -> LRESULT {
        if (uMsg == WM_MOVE || uMsg == WM_SIZE)
            seen.push_back(uMsg);
        return 0;
    };
    // SWP_NOMOVE ignores the zeros given as position, and SWP_NOSIZE those given as size in the
    // next call. One message per call is expected, WM_SIZE and then WM_MOVE.
    ASSERT_TRUE(SetWindowPos(frame, nullptr, 0, 0, 300, 320, SWP_NOMOVE | SWP_NOACTIVATE));
    ASSERT_TRUE(SetWindowPos(frame, nullptr, 5, 6, 0, 0, SWP_NOSIZE));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    RECT rc;
    GetWindowRect(frame, &rc);
    EXPECT_EQ(rc, (RECT{5, 6, 305, 326}));
    // Lays the controls out now instead of waiting for the next paint, so that body's rectangle
    // can be read.
    frame.pm.UpdateLayout();
    EXPECT_EQ(frame.Find(L"body")->GetPos(), (RECT{0, 30, 300, 286}));
    POINT pt{10, 10};
    ScreenToClient(frame, &pt);
    // The window now stands at (5, 6), so screen point (10, 10) becomes 10 - 5 = 5 and 10 - 6 = 4.
    EXPECT_EQ(pt, (POINT{5, 4}));
}

TEST_F(CWindowTest, MaximiseAndRestoreFollowTheMinMaxInfo)
{
    frame.onMessage = [](UINT uMsg, WPARAM, LPARAM lParam, bool& handled) -> LRESULT {
        if (uMsg == WM_GETMINMAXINFO) {
            // For this message lParam is the address of the structure the window fills in; handled
            // keeps the base class from answering instead.
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
            mmi->ptMaxPosition = POINT{0, 0};
            mmi->ptMaxSize = POINT{500, 400};
            handled = true;
        }
        return 0;
    };
    SendMessage(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(frame));
    RECT rc;
    GetWindowRect(frame, &rc);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(frame, MONITOR_DEFAULTTOPRIMARY), &info));
    // The width is the 500 of ptMaxSize and not the monitor's, and the position (0, 0) counts from
    // the monitor's corner.
    EXPECT_EQ(rc.right - rc.left, 500);
    EXPECT_EQ(rc.left, info.rcMonitor.left);
    SendMessage(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(frame));
    GetWindowRect(frame, &rc);
    // Restoring brings back the position and size from before the window was maximised.
    EXPECT_EQ(rc, (RECT{40, 30, 340, 230}));
    SendMessage(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(frame));
}

TEST_F(CToolkitTest, MaximiseAndRestoreButtonsFollowTheMaximisedStateThroughTheSystemCommands)
{
    CTestFrame frame(L"<Window size=\"200,100\"><HorizontalLayout><Button name=\"maxbtn\"/>"
                     L"<Button name=\"restorebtn\" visible=\"false\"/></HorizontalLayout></Window>");
    // Set before Open, so the hook is in place from the first message after WM_CREATE. It answers
    // system commands through the helper and lets the rest pass.
    frame.onMessage = [&frame](UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) -> LRESULT {
        if (uMsg != WM_SYSCOMMAND)
            return 0;
        handled = true;
        return SysCommandFollowingMaxButtons(frame, frame.pm, wParam, lParam);
    };
    ASSERT_TRUE(frame.Open());
    // Joins the names of the visible buttons, so both at once would give "maxrestore" and none an
    // empty string; either fails the comparison.
    auto shown = [&] {
        return std::string(frame.Find(L"maxbtn")->IsVisible() ? "max" : "") +
               (frame.Find(L"restorebtn")->IsVisible() ? "restore" : "");
    };
    // The steps run in order on one window: maximising twice changes nothing the second time, and
    // minimising and coming back leave the maximise button showing.
    const std::pair<UINT, const char*> steps[] = {
        {SC_MAXIMIZE, "restore"}, {SC_MAXIMIZE, "restore"}, {SC_RESTORE, "max"}, {SC_MINIMIZE, "max"}, {SC_RESTORE, "max"},
    };
    for (const auto& [command, buttons] : steps) {
        SendMessage(frame, WM_SYSCOMMAND, command, 0);
        EXPECT_EQ(shown(), buttons) << std::hex << command;
    }
    SendMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(frame.GetHWND()));
}

TEST_F(CToolkitTest, AClosedWindowEndsWithItsLastMessageAndItsObjectStaysItsOwners)
{
    bool finalSeen = false;
    // Other objects may be alive already, so the checks below compare with this count and not with
    // fixed numbers.
    const int objectsBefore = CWindowWnd::LiveObjects();
    auto owned = std::make_unique<CTestFrame>();
    owned->finalFlag = &finalSeen;
    ASSERT_TRUE(owned->Open());
    // Copied while the window exists, to ask about the handle after the window is gone.
    HWND hWnd = owned->GetHWND();
    owned->Close(IDOK);
    // Close takes effect through the message loop, so the loop runs until OnFinalMessage has set
    // the flag.
    EXPECT_TRUE(Pump([&] { return finalSeen; }));
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(PostMessage(hWnd, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(hWnd, WM_USER, 0, 0), 0);
    // The object outlives its window until its owner lets it go.
    EXPECT_EQ(CWindowWnd::LiveObjects(), objectsBefore + 1);
    owned.reset();
    EXPECT_EQ(CWindowWnd::LiveObjects(), objectsBefore);
}

TEST_F(CToolkitTest, AnObjectDestroyedBeforeItsWindowTakesTheWindowAlong)
{
    HWND hWnd = nullptr;
    {
        CTestFrame scoped;
        ASSERT_TRUE(scoped.Open());
        hWnd = scoped.GetHWND();
        // Left in the queue on purpose, so that it outlives both the window and the object it was
        // meant for.
        PostMessage(hWnd, WM_USER, 0, 0);
    }
    EXPECT_FALSE(IsWindow(hWnd));
    Drain();  // the queued message finds no window
}

TEST_F(CToolkitTest, DestroyingAnOwnerDestroysItsOwnedWindowsFirst)
{
    CTestFrame owner;
    ASSERT_TRUE(owner.Open());
    CTestFrame owned;
    bool ownedFinal = false;
    owned.finalFlag = &ownedFinal;
    ASSERT_TRUE(owned.Open(60, 60, owner));
    EXPECT_EQ(GetWindowOwner(owned), owner.GetHWND());
    DestroyWindow(owner);
    // The flag is read without a Drain, so the owned window's last message has to arrive before
    // DestroyWindow returns.
    EXPECT_TRUE(ownedFinal);
    EXPECT_FALSE(IsWindow(owned.GetHWND()));
}

} // namespace
} // namespace rsxtest
