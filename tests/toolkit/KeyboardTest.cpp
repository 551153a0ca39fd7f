// The keyboard as people use it, injected as real key messages under SDL's offscreen driver: Tab order and
// its focus ring, Space and Return on buttons, the combo's keys and its list's scroll bar, and editing,
// selecting and the clipboard in the text field.
#include "tests/toolkit/ToolkitFixture.h"

#include <algorithm>

using namespace DuiLib;

namespace rsxtest {
namespace {

// One key with the modifiers held (MK_*), or, when `text` is set, that text typed.
struct _tagStroke {
    WPARAM vk = 0;
    WORD modifiers = 0;
    // Press looks at this field to choose its route: empty text sends vk with its modifiers, while
    // any text is typed and the other two fields are ignored.
    std::wstring text;
};

_tagStroke Key(WPARAM vk, WORD modifiers = 0)
{
    return _tagStroke{vk, modifiers, {}};
}

_tagStroke Type(const std::wstring& text)
{
    return _tagStroke{0, 0, text};
}

// Fixture that gives a test its own open frame and plays keyboard input written as data. Tables
// hold vectors of strokes made by Key and Type, Press injects them and drains the queue, and the
// test then reads the state through FocusName, Clicks or the control pointers.
class CKeyboardTest : public CToolkitTest {
protected:
    void SetUp() override
    {
        CToolkitTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with the two
        // control pointers still null. TearDown runs even then.
        ASSERT_TRUE(frame.Open(40, 30));
        combo = frame.Find<CComboUI>(L"combo");
        edit = frame.Find<CEditUI>(L"edit");
        frame.onNotify = [this](TNotifyUI& msg) {
            if (msg.sType == L"itemselect")
                selects.push_back(static_cast<int>(msg.wParam));
        };
    }
    void TearDown() override
    {
        // The check covers a frame that never opened. The window has to go before the base class
        // tears down what it set up.
        if (IsWindow(frame.GetHWND()))
            DestroyWindow(frame.GetHWND());
        CToolkitTest::TearDown();
    }
    // A failed injection leaves this helper but not the calling test: the remaining strokes and
    // the Drain are skipped, and the test goes on to its own checks. Since draining comes after
    // the last stroke, a test sees the end state of a sequence and not the steps between.
    void Press(const std::vector<_tagStroke>& strokes)
    {
        for (const _tagStroke& s : strokes)
            ASSERT_TRUE(s.text.empty() ? UITesting::InjectKey(frame, s.vk, s.modifiers) : UITesting::InjectText(frame, s.text));
        Drain();
    }
    std::string FocusName() const
    {
        CControlUI* focus = frame.pm.GetFocus();
        return focus ? Utf8(focus->GetName()) : "(none)";
    }
    // Ownership of the items moves to the combo. Numbering starts at 0 in each call, so calls with
    // 3 and then 7 give ten items, of which the last seven are named "Item 0" to "Item 6" again.
    void AddItems(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<CListLabelElementUI>();
            item->SetText(L"Item " + std::to_wstring(i));
            ASSERT_TRUE(combo->Add(std::move(item)));
        }
    }
    // The log is not cleared between the cases of a test, so this is a running total since the
    // frame was set up, not the clicks of the latest Press.
    long Clicks(const std::string& name) const { return std::count(frame.log.begin(), frame.log.end(), "click:" + name); }

    CTestFrame frame;
    CComboUI* combo = nullptr;
    CEditUI* edit = nullptr;
    std::vector<int> selects;
};

TEST_F(CKeyboardTest, TabAndShiftTabMoveTheFocusThroughTheInputControlsInLayoutOrder)
{
    const WPARAM tab = VK_TAB;
    // The ring is closebtn, chk, combo, edit, floatbtn. Five Tabs reach its end and the sixth
    // wraps to closebtn; from no focus, Shift+Tab enters at the end, so two of them give floatbtn
    // and then edit.
    struct {
        std::vector<_tagStroke> keys;
        std::string focus;
    } cases[] = {
        {{Key(tab)}, "closebtn"},
        {{Key(tab), Key(tab)}, "chk"},
        {{Key(tab), Key(tab), Key(tab)}, "combo"},
        {{Key(tab), Key(tab), Key(tab), Key(tab)}, "edit"},
        {{Key(tab), Key(tab), Key(tab), Key(tab), Key(tab)}, "floatbtn"},
        {{Key(tab), Key(tab), Key(tab), Key(tab), Key(tab), Key(tab)}, "closebtn"},  // round again
        {{Key(tab, MK_SHIFT)}, "floatbtn"},
        {{Key(tab), Key(tab), Key(tab, MK_SHIFT)}, "closebtn"},
        {{Key(tab, MK_SHIFT), Key(tab, MK_SHIFT)}, "edit"},
    };
    for (const auto& c : cases) {
        // Clearing the focus gives each case the same start; otherwise it would count its Tabs
        // from where the previous case stopped.
        frame.pm.SetFocus(nullptr);
        Press(c.keys);
        EXPECT_EQ(FocusName(), c.focus) << c.keys.size() << " keys";
    }
    // Disabled and hidden controls are passed over.
    frame.Find(L"chk")->SetEnabled(false);
    edit->SetVisible(false);
    frame.pm.SetFocus(nullptr);
    // With chk and edit out, the ring is closebtn, combo, floatbtn, so the third Tab reaches
    // floatbtn where it reached combo before.
    Press({Key(tab), Key(tab), Key(tab)});
    EXPECT_EQ(FocusName(), "floatbtn");
}

TEST_F(CKeyboardTest, TheFocusRingShowsAfterTabAndGoesWithTheNextMousePress)
{
    CControlUI* chk = frame.Find(L"chk");
    frame.pm.UpdateLayout();
    RECT rc = chk->GetPos();
    // The sample point lies one pixel outside the left edge at half height. The ring is drawn
    // around the control, so a point inside would miss it.
    int x = rc.left - 1, y = (rc.top + rc.bottom) / 2;
    // Taken before any key, this is the picture without a ring. The last check compares with it,
    // which shows that the ring is really wiped from the surface and not just reported as hidden.
    DWORD before = UITesting::GetPixel(frame, x, y);
    Press({Key(VK_TAB), Key(VK_TAB)});
    ASSERT_EQ(FocusName(), "chk");
    EXPECT_TRUE(frame.pm.IsFocusRingShown());
    EXPECT_EQ(UITesting::GetPixel(frame, x, y), frame.pm.GetFocusRingColor()) << "the ring in the skin's colour";
    EXPECT_NE(UITesting::GetPixel(frame, x, y), before);
    UITesting::InjectClick(frame, 150, 100);
    Drain();
    EXPECT_FALSE(frame.pm.IsFocusRingShown());
    EXPECT_EQ(UITesting::GetPixel(frame, x, y), before);
}

TEST_F(CKeyboardTest, SpaceAndReturnPressTheFocusedButtonOrCheckBox)
{
    auto* chk = frame.Find<CCheckBoxUI>(L"chk");
    ASSERT_TRUE(chk->GetCheck());
    struct {
        std::vector<_tagStroke> keys;
        std::string pressed;
        // Expected totals over the whole test: Space brings chk to 1 and Return then brings it to
        // 2, and likewise for floatbtn. Reordering the cases changes the numbers.
        long clicks;
    } cases[] = {
        {{Key(VK_TAB), Key(VK_TAB), Key(VK_SPACE)}, "chk", 1},
        {{Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, "chk", 2},
        {{Key(VK_TAB, MK_SHIFT), Key(VK_SPACE)}, "floatbtn", 1},
        {{Key(VK_TAB, MK_SHIFT), Key(VK_RETURN)}, "floatbtn", 2},
    };
    for (const auto& c : cases) {
        frame.pm.SetFocus(nullptr);
        Press(c.keys);
        EXPECT_EQ(Clicks(c.pressed), c.clicks) << c.pressed;
    }
    EXPECT_TRUE(chk->GetCheck()) << "two presses: off and on again";
    // A held key presses once.
    PostMessage(frame, WM_KEYDOWN, VK_SPACE, 0);
    // Posted by hand because a stroke has no way to mark a repeat. The focus is still on floatbtn
    // from the last case with 2 clicks, so down, repeated down and up must bring the total to
    // exactly 3.
    PostMessage(frame, WM_KEYDOWN, VK_SPACE, KF_REPEAT_BIT);
    PostMessage(frame, WM_KEYUP, VK_SPACE, 0);
    Drain();
    EXPECT_EQ(Clicks("floatbtn"), 3);
}

TEST_F(CKeyboardTest, TheComboOpensWithAltDownOrF4AndPicksWithArrowsAndReturn)
{
    AddItems(3);
    combo->SelectItem(0, false);
    selects.clear();
    // Keys in an open list move a highlight that is not yet the selection. From item 0, F4, Down,
    // Down, Return highlights 1, then 2, and picks 2. Closing with F4 or Alt+Up also accepts the
    // highlight, while Escape and Tab drop it and leave item 0.
    struct {
        std::vector<_tagStroke> keys;
        bool open;
        int selected;
    } cases[] = {
        {{Key(VK_F4)}, true, 0},
        {{Key(VK_DOWN, MK_ALT)}, true, 0},
        {{Key(VK_DOWN)}, false, 1},  // closed: the arrows select directly
        {{Key(VK_F4), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)}, false, 2},
        {{Key(VK_F4), Key(VK_DOWN), Key(VK_ESCAPE)}, false, 0},
        {{Key(VK_F4), Key(VK_END), Key(VK_F4)}, false, 2},
        {{Key(VK_DOWN, MK_ALT), Key(VK_DOWN), Key(VK_UP, MK_ALT)}, false, 1},
        {{Key(VK_F4), Key(VK_DOWN), Key(VK_TAB)}, false, 0},  // Tab leaves the list as it was
    };
    for (const auto& c : cases) {
        // The first two cases leave the list open, and a further F4 would then close it instead of
        // opening it. Closing it and selecting item 0 again makes the cases independent.
        combo->ShowDropDown(false);
        combo->SelectItem(0, true);
        // The keys go to whichever control has the focus, so a case means nothing unless that is
        // the combo.
        ASSERT_EQ(FocusName(), "combo");
        Press(c.keys);
        EXPECT_EQ(combo->IsDropDownOpen(), c.open) << c.keys.size() << " keys";
        EXPECT_EQ(combo->GetCurSel(), c.selected) << c.keys.size() << " keys";
    }
    // This reads the focus left by the last case, so the Tab case has to stay at the end of the
    // table.
    EXPECT_EQ(FocusName(), "edit") << "Tab from the combo";
}

TEST_F(CKeyboardTest, ALongListShowsAScrollBarThatWheelBarAndKeysMove)
{
    AddItems(3);
    combo->SelectItem(0, true);
    ASSERT_TRUE(combo->ShowDropDown(true));
    EXPECT_FALSE(combo->HasScrollBar()) << "three rows fit";
    // The list is closed and opened again so that the next check sees it laid out for ten items.
    combo->ShowDropDown(false);
    AddItems(7);  // ten items, three rows shown
    ASSERT_TRUE(combo->ShowDropDown(true));
    ASSERT_TRUE(combo->HasScrollBar());
    RECT track = combo->GetScrollTrackRect();
    RECT list = combo->GetDropDownRect();
    EXPECT_EQ(track.right, list.right - 1);
    int cx = (track.left + track.right) / 2;

    UITesting::InjectMouseWheel(frame, (list.left + list.right) / 2, list.top + 5, -120);
    Drain();
    // A delta of -120 is one wheel notch towards the user, which moves the top row from 0 to 1.
    EXPECT_EQ(combo->GetTopIndex(), 1) << "wheel down";
    UITesting::InjectClick(frame, cx, track.bottom - 2);  // below the thumb: a page
    Drain();
    // A page on the bar is the three visible rows, so the top goes from 1 to 4.
    EXPECT_EQ(combo->GetTopIndex(), 4);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "the bar picks no item";
    // Drag the thumb to the bottom of the track.
    RECT thumb = combo->GetScrollThumbRect();
    PostMessage(frame, WM_LBUTTONDOWN, 1, MAKELPARAM(cx, (thumb.top + thumb.bottom) / 2));
    // The pointer goes 40 pixels past the track to show that the drag is clamped: with ten items
    // and three rows the last possible top row is 10 - 3 = 7.
    PostMessage(frame, WM_MOUSEMOVE, 1, MAKELPARAM(cx, track.bottom + 40));
    PostMessage(frame, WM_LBUTTONUP, 0, MAKELPARAM(cx, track.bottom + 40));
    Drain();
    EXPECT_EQ(combo->GetTopIndex(), 7);
    EXPECT_EQ(combo->GetCurSel(), 0);
    Press({Key(VK_HOME)});
    EXPECT_EQ(combo->GetTopIndex(), 0);
    Press({Key(VK_NEXT), Key(VK_NEXT)});
    EXPECT_EQ(combo->GetHotIndex(), 4);
    // Two Page Downs take the highlight from row 0 to row 4. Rows 2 to 4 are then on view, with
    // the highlight on the last of them.
    EXPECT_EQ(combo->GetTopIndex(), 2) << "the highlighted row stays in view";
    Press({Key(VK_RETURN)});
    EXPECT_EQ(combo->GetCurSel(), 4);
}

TEST_F(CKeyboardTest, KeysEditAndSelectInTheField)
{
    // The cases start with the caret behind the last character. Shift+Home thus selects all of
    // "abc"; Left then collapses the selection to its start, so "_" lands in front. Ctrl+Backspace
    // takes "Restorix" first and "Brindlex " with its space next, and Ctrl+Delete from the start
    // takes "/opt" but stops at the next slash.
    struct {
        const wchar_t* start;
        std::vector<_tagStroke> keys;
        const wchar_t* text;
        const wchar_t* selected;
    } cases[] = {
        {L"abc", {Key(VK_HOME), Key(VK_RIGHT, MK_SHIFT), Key(VK_RIGHT, MK_SHIFT)}, L"abc", L"ab"},
        {L"abc", {Key(VK_HOME), Key(VK_RIGHT, MK_SHIFT), Key(VK_RIGHT, MK_SHIFT), Type(L"X")}, L"Xc", L""},
        {L"abc", {Key(VK_HOME, MK_SHIFT)}, L"abc", L"abc"},
        {L"abc", {Key(VK_LEFT), Key(VK_END, MK_SHIFT)}, L"abc", L"c"},
        {L"abc", {Key(VK_HOME, MK_SHIFT), Key(VK_LEFT), Type(L"_")}, L"_abc", L""},
        {L"abc", {Key('A', MK_CONTROL), Type(L"z")}, L"z", L""},
        {L"abc", {Key('A', MK_CONTROL), Key(VK_DELETE)}, L"", L""},
        {L"/opt/Brindlex Restorix", {Key(VK_BACK, MK_CONTROL)}, L"/opt/Brindlex ", L""},
        {L"/opt/Brindlex Restorix", {Key(VK_BACK, MK_CONTROL), Key(VK_BACK, MK_CONTROL)}, L"/opt/", L""},
        {L"/opt/data", {Key(VK_HOME), Key(VK_DELETE, MK_CONTROL)}, L"/data", L""},
        {L"/opt/data", {Key(VK_LEFT, MK_CONTROL), Key(VK_END, MK_SHIFT)}, L"/opt/data", L"data"},
        {L"ab", {Type(L"\x0414\x0430\x043d\x043d\x044b\x0435 \x6570\x636e")}, L"ab\x0414\x0430\x043d\x043d\x044b\x0435 \x6570\x636e", L""},
    };
    for (const auto& c : cases) {
        edit->SetText(c.start);
        edit->SetFocus();
        Press(c.keys);
        EXPECT_EQ(Utf8(edit->GetText()), Utf8(c.text)) << Utf8(c.start);
        EXPECT_EQ(Utf8(edit->GetSelText()), Utf8(c.selected)) << Utf8(c.start);
    }
}

TEST_F(CKeyboardTest, CutCopyAndPasteGoThroughTheClipboard)
{
    struct {
        const wchar_t* clipboard;
        std::vector<_tagStroke> keys;
        const wchar_t* text;
        const wchar_t* clipboardAfter;
    } cases[] = {
        {L"old", {Key('A', MK_CONTROL), Key('C', MK_CONTROL)}, L"/opt/data", L"/opt/data"},
        {L"old", {Key(VK_LEFT, MK_CONTROL), Key(VK_END, MK_SHIFT), Key('X', MK_CONTROL)}, L"/opt/", L"data"},
        {L"/srv/restore", {Key('A', MK_CONTROL), Key('V', MK_CONTROL)}, L"/srv/restore", L"/srv/restore"},
        {L"/srv/a\r\n", {Key('V', MK_CONTROL)}, L"/opt/data/srv/a", L"/srv/a\r\n"},  // one line
        {L"old", {Key('C', MK_CONTROL)}, L"/opt/data", L"old"},  // nothing selected: nothing copied
    };
    for (const auto& c : cases) {
        // Setting the clipboard anew keeps text copied by an earlier case from passing for the
        // result of this one.
        ASSERT_TRUE(SetClipboardText(c.clipboard));
        edit->SetText(L"/opt/data");
        edit->SetFocus();
        Press(c.keys);
        EXPECT_EQ(Utf8(edit->GetText()), Utf8(c.text)) << Utf8(c.clipboard);
        EXPECT_EQ(Utf8(GetClipboardText()), Utf8(c.clipboardAfter)) << Utf8(c.clipboard);
    }
    // A paste stops at the field's limit; a read-only field takes none.
    edit->SetMaxChar(12);
    edit->SetText(L"/opt/");
    SetClipboardText(L"Brindlex Restorix");
    Press({Key('V', MK_CONTROL)});
    EXPECT_EQ(Utf8(edit->GetText()), "/opt/Brindle");
    edit->SetMaxChar(3);  // a limit below the text already there lets nothing more in
    Press({Key('V', MK_CONTROL), Type(L"x")});
    EXPECT_EQ(Utf8(edit->GetText()), "/opt/Brindle");
    // The limit is raised first, so that being read-only is the sole reason for refusing the input
    // below. SetText still works on a read-only field, which applies to the user's keys.
    edit->SetMaxChar(255);
    edit->SetReadOnly(true);
    edit->SetText(L"/opt/");
    Press({Key('V', MK_CONTROL), Type(L"x"), Key(VK_BACK)});
    EXPECT_EQ(Utf8(edit->GetText()), "/opt/");
}

TEST_F(CKeyboardTest, TheMouseSelectsByDraggingAndAWordByDoubleClick)
{
    edit->SetText(L"hello world");
    frame.pm.UpdateLayout();
    RECT rc = edit->GetPos();
    int y = (rc.top + rc.bottom) / 2;
    PostMessage(frame, WM_LBUTTONDOWN, 1, MAKELPARAM(rc.left + 1, y));
    // The drag ends near the right edge of the field, beyond the text, and the selection stops at
    // the last character.
    PostMessage(frame, WM_MOUSEMOVE, 1, MAKELPARAM(rc.right - 2, y));
    PostMessage(frame, WM_LBUTTONUP, 0, MAKELPARAM(rc.right - 2, y));
    Drain();
    EXPECT_EQ(Utf8(edit->GetSelText()), "hello world");
    // A double click arrives as press, release, double-click message and release, so all four are
    // posted. The point behind the text counts as its last word.
    PostMessage(frame, WM_LBUTTONDOWN, 1, MAKELPARAM(rc.right - 2, y));
    PostMessage(frame, WM_LBUTTONUP, 0, MAKELPARAM(rc.right - 2, y));
    PostMessage(frame, WM_LBUTTONDBLCLK, 1, MAKELPARAM(rc.right - 2, y));
    PostMessage(frame, WM_LBUTTONUP, 0, MAKELPARAM(rc.right - 2, y));
    Drain();
    EXPECT_EQ(Utf8(edit->GetSelText()), "world");
    Press({Type(L"there")});
    EXPECT_EQ(Utf8(edit->GetText()), "hello there");
    // Shift with a press extends the selection from the caret.
    Press({Key(VK_HOME)});
    // The mouse message carries just the left button flag, so Shift has to be known from its own
    // key message. The key-up afterwards keeps it from staying held.
    PostMessage(frame, WM_KEYDOWN, VK_SHIFT, 0);
    PostMessage(frame, WM_LBUTTONDOWN, 1, MAKELPARAM(rc.right - 2, y));
    PostMessage(frame, WM_LBUTTONUP, 0, MAKELPARAM(rc.right - 2, y));
    PostMessage(frame, WM_KEYUP, VK_SHIFT, 0);
    Drain();
    EXPECT_EQ(Utf8(edit->GetSelText()), "hello there");
}

} // namespace
} // namespace rsxtest
