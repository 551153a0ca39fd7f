// The animated layout as a control of the toolkit: its registration, its names and its vertical layout.
#include "anim_layout/AnimLayout.h"
#include "toolkit/UIControlRegistry.h"
#include "toolkit/UIDlgBuilder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DuiLib;

namespace {

// Matching ignores case for the element name, so all three spellings must build the same class,
// while the interface name is matched exactly. The rectangles follow from the 100 x 80 window: the
// inset of 2 leaves 2..98 across and 2..78 down, "top" takes its 20 rows as 2..22, and "rest",
// which has no height, gets what remains, 22..78.
TEST(AnimLayoutTest, LayoutsNameItInAnyCaseAndItStacksItsChildrenLikeAVerticalLayout)
{
    CControlRegistry controls;
    RegisterAnimLayout(controls);
    for (const wchar_t* element : {L"AnimLayout", L"animlayout", L"ANIMLAYOUT"}) {
        std::wstring tag(element);
        CPaintManagerUI pm;
        CDialogBuilder builder(controls);
        std::unique_ptr<CControlUI> built = builder.Create(L"<Window size=\"100,80\"><" + tag + L" name=\"anim\" inset=\"2,2,2,2\">"
                                          L"<Label name=\"top\" height=\"20\"/><Label name=\"rest\"/></" + tag +
                                          L"></Window>",
                                          nullptr, nullptr, &pm);
        ASSERT_NE(built, nullptr) << builder.GetLastErrorText();
        // The raw pointer is taken before the move, because built gives the control up to the
        // manager on the next line.
        CControlUI* root = built.get();
        pm.AttachDialog(std::move(built));
        pm.UpdateLayout();
        EXPECT_EQ(root->GetClass(), L"AnimLayoutUI");
        EXPECT_EQ(root->GetInterface(L"AnimLayout"), root);
        EXPECT_EQ(root->GetInterface(L"animlayout"), nullptr) << "the interface name is exact";
        EXPECT_EQ(root->GetInterface(L"VerticalLayout"), root);
        EXPECT_EQ(root->GetInterface(L"Container"), root);
        EXPECT_EQ(pm.FindControl(L"top")->GetPos(), (RECT{2, 2, 98, 22}));
        EXPECT_EQ(pm.FindControl(L"rest")->GetPos(), (RECT{2, 22, 98, 78}));
    }
}

TEST(AnimLayoutTest, StartEffectIsRefusedWhenThereIsNothingToCaptureAndEndsAtOnceWithoutAWindow)
{
    CControlRegistry controls;
    RegisterAnimLayout(controls);
    struct _tagCase {
        const wchar_t* size;
        bool started;
        // An upper bound on clock readings. Zero demands that a refused start returns before the
        // clock is read at all.
        int mostClockReadings;
    };
    // An empty control captures nothing; one under 10 pixels a side is refused by the manager; a control
    // whose manager has no window plays its first frame to nobody and stops.
    const _tagCase cases[] = {{L"0,0", false, 0}, {L"8,8", false, 0}, {L"100,80", true, 2}};
    for (const _tagCase& c : cases) {
        CPaintManagerUI pm;
        CDialogBuilder builder(controls);
        std::unique_ptr<CControlUI> built = builder.Create(std::wstring(L"<Window size=\"") + c.size + L"\"><AnimLayout bkcolor=\"#FF336699\">"
                                          L"<Label text=\"caption\"/></AnimLayout></Window>",
                                          nullptr, nullptr, &pm);
        ASSERT_NE(built, nullptr) << builder.GetLastErrorText();
        CControlUI* root = built.get();
        pm.AttachDialog(std::move(built));
        auto* anim = static_cast<AnimLayout*>(root->GetInterface(L"AnimLayout"));
        int readings = 0;
        // Each reading moves the clock by 50, so the first gives 50 and the second 100, and the
        // empty sleep function keeps the play from taking real time. The counter is shared so that
        // it lives as long as the clock function held by the control's manager.
        auto now = std::make_shared<std::uint64_t>(0);
        anim->SetEffectManager(std::make_unique<CWndEffect>(
            [now, &readings] {
                ++readings;
                return *now += 50;
            },
            [](std::uint32_t) {}));
        EXPECT_EQ(anim->StartEffect(7), c.started) << c.size;
        EXPECT_LE(readings, c.mostClockReadings) << c.size;
        // Holds for all three cases: a refused start must leave no playing state behind, and an
        // accepted one has finished its play before StartEffect returns.
        EXPECT_FALSE(anim->IsPlaying());
    }
}

} // namespace
