// The animated layout as a control of the toolkit: its registration, its names and its vertical layout.
#include "anim_layout/AnimLayout.h"
#include "toolkit/UIDlgBuilder.h"

#include <gtest/gtest.h>

using namespace DuiLib;

namespace {

TEST(AnimLayoutTest, LayoutsNameItInAnyCaseAndItStacksItsChildrenLikeAVerticalLayout)
{
    RegisterAnimLayout();
    for (const wchar_t* element : {L"AnimLayout", L"animlayout", L"ANIMLAYOUT"}) {
        std::wstring tag(element);
        CPaintManagerUI pm;
        CDialogBuilder builder;
        CControlUI* root = builder.Create(L"<Window size=\"100,80\"><" + tag + L" name=\"anim\" inset=\"2,2,2,2\">"
                                          L"<Label name=\"top\" height=\"20\"/><Label name=\"rest\"/></" + tag +
                                          L"></Window>",
                                          nullptr, nullptr, &pm);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorText();
        pm.AttachDialog(root);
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

} // namespace
