// The setup window in-process: licence check, custom panel, quit / warning / already-installed dialogs,
// "Install Now", folder picker, language switch and the window-frame rules.
#include "tests/setup_window/SetupWindowFixture.h"

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "platform/Registry.h"
#include "settings/LanguageTable.h"
#include "setup_window/SetupWindowRun.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

TEST_F(SetupWindowTest, AWindowTheDisplayRefusesLeavesNoWindowObjectBehind)
{
    // The count is compared with its value before the run, so objects that already exist do not
    // matter.
    int before = UITesting::LiveWindowObjects();
    UITesting::FailNativeCreations(1);
    RunSetupWindow(context_, languages_);
    // The failure setting lives outside the window, so it is reset here before other tests create
    // theirs.
    UITesting::FailNativeCreations(0);
    EXPECT_EQ(UITesting::LiveWindowObjects(), before);
    EXPECT_FALSE(UITesting::TakeQuit()) << "no message loop ran";
}

TEST_F(SetupWindowTest, LicenceBoxEnablesInstallNowExactlyWhileChecked)
{
    OpenWindow();
    auto* box = static_cast<CCheckBoxUI*>(Control(L"chkOption"));
    CControlUI* installNow = Control(L"InstallNow");
    // The box starts out checked and the button enabled; the two clicks then take the pair through
    // off and back to on, so a button that merely stays enabled fails.
    ASSERT_TRUE(box->GetCheck());
    ASSERT_TRUE(installNow->IsEnabled());
    ASSERT_TRUE(Click(L"chkOption", [&] { return !box->GetCheck(); }));
    EXPECT_FALSE(installNow->IsEnabled());
    ASSERT_TRUE(Click(L"chkOption", [&] { return box->GetCheck(); }));
    EXPECT_TRUE(installNow->IsEnabled());

    auto* experience = static_cast<CCheckBoxUI*>(Control(L"chkExperience"));
    CControlUI* panel = Control(L"customHorizeontalLayout");
    // The experience box sits in the custom panel, so the panel must be open before a click can
    // reach it.
    ASSERT_TRUE(Click(L"CustomInstall", [&] { return panel->IsVisible(); }));
    ASSERT_TRUE(Click(L"chkExperience", [&] { return !experience->GetCheck(); }));
    EXPECT_FALSE(context_.GetAgreeImprove());
    ASSERT_TRUE(Click(L"chkExperience", [&] { return experience->GetCheck(); }));
    EXPECT_TRUE(context_.GetAgreeImprove());
}

TEST_F(SetupWindowTest, CustomPanelAddsOneHundredTwentyPixelsAndSwapsTheBackground)
{
    OpenWindow();
    CControlUI* panel = Control(L"customHorizeontalLayout");
    CControlUI* background = Control(L"VerticalLayout_background");
    RECT before = WindowRect();
    ASSERT_FALSE(panel->IsVisible());
    ASSERT_TRUE(Click(L"CustomInstall", [&] { return panel->IsVisible(); }));
    RECT expanded = WindowRect();
    // The window grows downwards only: 520 pixels become 640, while the left and top edges and the
    // width stay as they were.
    EXPECT_EQ(expanded.bottom - expanded.top, before.bottom - before.top + 120);
    EXPECT_EQ(expanded.right - expanded.left, before.right - before.left);
    EXPECT_EQ(expanded.left, before.left);
    EXPECT_EQ(expanded.top, before.top);
    EXPECT_EQ(background->GetBkImage(), L"file='Main_Big.png'");
    ASSERT_TRUE(Click(L"CustomInstall", [&] { return !panel->IsVisible(); }));
    RECT collapsed = WindowRect();
    EXPECT_EQ(collapsed.bottom - collapsed.top, before.bottom - before.top);
    EXPECT_EQ(background->GetBkImage(), L"file='Main.png'");
}

TEST_F(SetupWindowTest, QuitDialogIsCentredOverTheWindowAndOnlyQuitbtnEndsIt)
{
    OpenWindow();
    // Moves the window away from its centred start position, so a dialog centred on the screen
    // instead of on its owner would miss the expected place.
    SetWindowPos(hWnd_, nullptr, 37, 55, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT main = WindowRect();
    RECT dialogRect{};
    // The dialog's rectangle has to be read inside the hook, while the dialog exists; after the
    // click it is gone.
    WhenDialogOpens(L"CQuitDialog", [&](HWND dialog) {
        GetWindowRect(dialog, &dialogRect);
        UITesting::ClickControl(DialogControl(dialog, L"Cancelbtn"));
    });
    // Both halves are needed: without dialogHandled_ the wait would already hold before the dialog
    // has opened.
    ASSERT_TRUE(Click(L"closebtn", [&] { return dialogHandled_ && !Dialog(L"CQuitDialog"); }));
    // With a main window of 650 x 520 the dialog's left edge is 37 + (650 - 454) / 2 = 135 and its
    // top edge 55 + (520 - 242) / 2 = 194.
    EXPECT_EQ(dialogRect.left, 37 + (main.right - main.left - 454) / 2);
    EXPECT_EQ(dialogRect.top, 55 + (main.bottom - main.top - 242) / 2);
    EXPECT_EQ(dialogRect.right - dialogRect.left, 454);
    EXPECT_EQ(dialogRect.bottom - dialogRect.top, 242);
    EXPECT_FALSE(WindowGone());
    EXPECT_EQ(context_.GetChoice(), 2);

    // Arming again also clears dialogHandled_; left over from the first dialog, it would let the
    // next wait end too early.
    AnswerDialog(L"CQuitDialog", L"closebtn");
    ASSERT_TRUE(Click(L"closebtn", [&] { return dialogHandled_ && !Dialog(L"CQuitDialog"); }));
    EXPECT_FALSE(WindowGone());
    EXPECT_EQ(context_.GetChoice(), 0);

    AnswerDialog(L"CQuitDialog", L"Quitbtn");
    ASSERT_TRUE(Click(L"closebtn", [&] { return WindowGone(); }));
    // The close button and "Quitbtn" both leave choice 0, so it is the vanished window, not the
    // choice, that tells quitting from dismissing the dialog.
    EXPECT_EQ(context_.GetChoice(), 0);
    EXPECT_TRUE(Pump([] { return UITesting::TakeQuit(); })) << "the window ends its message loop";
}

TEST_F(SetupWindowTest, TheEndOfTheSessionAnswersAnOpenDialogAsItsCloseButtonAndEndsTheWindowWithoutInstalling)
{
    const std::pair<const wchar_t*, const wchar_t*> openers[] = {{L"closebtn", L"CQuitDialog"},
                                                                 {L"InstallNow", L"CWarnDialog"}};
    for (const auto& [opener, dialogClass] : openers) {
        SCOPED_TRACE(WideToUtf8(dialogClass));
        // The second round replaces the window object of the first, whose native window is already
        // gone by then.
        OpenWindow();
        // SetUp leaves 0 here. Starting from 1 means the 0 expected below must have been written
        // while the session ended.
        context_.SetChoice(1);
        WhenDialogOpens(dialogClass, [](HWND) { UITesting::EndSession(); });
        ASSERT_TRUE(Click(opener, [&] { return WindowGone(); }));
        EXPECT_EQ(Dialog(dialogClass), nullptr);
        EXPECT_EQ(context_.GetChoice(), 0) << "no download window follows";
        EXPECT_TRUE(Pump([] { return UITesting::TakeQuit(); })) << "the window ends its message loop";
        // The ended session would carry over into the next round's window, so it is lifted before
        // that one is opened.
        UITesting::ResumeSession();
    }
    EXPECT_FALSE(IsExistingFolder(programFiles_ + L"/Brindlex Restorix"));
}

TEST_F(SetupWindowTest, EscapeAndReturnCloseNoDialog)
{
    OpenWindow();
    int step = 0;
    HWND seen = nullptr;
    // Counts the idle rounds in which the dialog is up: Escape in round 0, Return in round 1, the
    // click in round 20. The rounds between give a wrongly accepted key time to close the dialog.
    UITesting::SetIdleHook([&] {
        HWND dialog = Dialog(L"CQuitDialog");
        if (!dialog)
            return;
        seen = dialog;
        if (step == 0)
            UITesting::InjectKey(dialog, VK_ESCAPE);
        else if (step == 1)
            UITesting::InjectKey(dialog, VK_RETURN);
        else if (step == 20)
            UITesting::ClickControl(DialogControl(dialog, L"Cancelbtn"));
        ++step;
    });
    // Had a key closed the dialog, the hook would stop counting, step would stay below 21 and this
    // wait would run out.
    ASSERT_TRUE(Click(L"closebtn", [&] { return step > 20 && !Dialog(L"CQuitDialog"); }));
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(context_.GetChoice(), 2) << "only the click answered the dialog";
    EXPECT_FALSE(WindowGone());
}

// Everything a user chooses can be reached by keyboard: Tab through the window, Space on the boxes and the
// panel, a typed folder, Return on "Install Now"; in the warning Tab and Space answer, Return does not.
TEST_F(SetupWindowTest, TheKeyboardAloneInstallsAndTheWarningTakesTabAndSpaceButNotReturn)
{
    OpenWindow();
    auto press = [this](WPARAM vk, WORD modifiers = 0) { UITesting::InjectKey(hWnd_, vk, modifiers); };
    auto focus = [this] {
        CControlUI* c = window_->GetPaintManager().GetFocus();
        return c ? c->GetName() : std::wstring(L"(none)");
    };
    // Each row starts from the focus the row before left behind. The seventh Tab reaches
    // "CustomInstall" and the eighth wraps to "minbtn", because the controls of the closed panel
    // are skipped; two steps back from there pass "CustomInstall" and end on "PrivacyClick".
    struct {
        int tabs;  // negative: Shift+Tab
        const wchar_t* focused;
    } order[] = {{1, L"minbtn"}, {1, L"closebtn"}, {1, L"InstallNow"}, {1, L"chkOption"}, {1, L"LicenseClick"},
                 {1, L"PrivacyClick"}, {1, L"CustomInstall"}, {1, L"minbtn"}, {-2, L"PrivacyClick"}};
    for (const auto& step : order) {
        for (int i = 0; i < (step.tabs < 0 ? -step.tabs : step.tabs); ++i)
            press(VK_TAB, step.tabs < 0 ? MK_SHIFT : 0);
        Drain();
        EXPECT_EQ(focus(), step.focused);
    }
    // The last row left the focus on "PrivacyClick", so one Tab reaches "CustomInstall".
    press(VK_TAB);
    press(VK_SPACE);  // "Custom Installation"
    Drain();
    ASSERT_TRUE(Control(L"customHorizeontalLayout")->IsVisible());
    press(VK_TAB);
    Drain();
    ASSERT_EQ(focus(), L"filepathedit");
    // Selects the text already in the field, so the typed folder replaces it instead of being
    // added to it.
    press('A', MK_CONTROL);
    UITesting::InjectText(hWnd_, Wide(Path("typed")));
    for (const wchar_t* next : {L"filepathbtn", L"Languagecombo", L"chkExperience"}) {
        press(VK_TAB);
        Drain();
        EXPECT_EQ(focus(), next);
    }
    press(VK_SPACE);
    Drain();
    // SetUp switched the agreement on, so false here proves that Space reached the box.
    EXPECT_FALSE(context_.GetAgreeImprove());

    int step = 0;
    bool openAfterReturn = false;
    UITesting::SetIdleHook([&] {
        HWND dialog = Dialog(L"CWarnDialog");
        if (!dialog)
            return;
        // Two Tabs put the focus on "Yesbtn" before Return is sent, which makes this the case in
        // which Return would be most likely to answer.
        if (step == 0) {
            UITesting::InjectKey(dialog, VK_TAB);
            UITesting::InjectKey(dialog, VK_TAB);
            UITesting::InjectKey(dialog, VK_RETURN);
        } else if (step == 10) {
            // Reached only if the dialog is still up ten rounds later. If Return had closed it,
            // the flag would stay false and the check after the loop would say so.
            openAfterReturn = true;
            CControlUI* focused = DialogControl(dialog, L"Yesbtn");
            EXPECT_TRUE(focused && focused->IsFocused());
            UITesting::InjectKey(dialog, VK_SPACE);
        }
        ++step;
    });
    // From "chkExperience" the way back is the language combo, the folder button, the field,
    // "CustomInstall", "PrivacyClick", "LicenseClick", "chkOption" and "InstallNow": eight steps
    // now that the panel is open.
    for (int i = 0; i < 8; ++i)
        press(VK_TAB, MK_SHIFT);  // back to "Install Now"
    Drain();
    ASSERT_EQ(focus(), L"InstallNow");
    press(VK_RETURN);
    ASSERT_TRUE(Pump([&] { return WindowGone(); }));
    EXPECT_TRUE(openAfterReturn) << "Return answered the warning";
    EXPECT_EQ(context_.GetChoice(), 1);
    EXPECT_EQ(context_.GetInstallDir(), Wide(Path("typed/Brindlex Restorix")));
    EXPECT_TRUE(IsExistingFolder(context_.GetInstallDir()));
}

TEST_F(SetupWindowTest, InstallNowAfterWarningNormalisesAndCreatesTheFolder)
{
    OpenWindow();
    // A place other than the centred one shows that the position kept in the context is the
    // window's real last position.
    SetWindowPos(hWnd_, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Read now, because the window no longer exists when the position is compared.
    RECT rc = WindowRect();
    // Spaces on both sides and two slashes at the end must all go before the product folder is
    // added: "  …/target/sub//  " becomes "…/target/sub/Brindlex Restorix". Neither "target" nor
    // "sub" exists yet, so the whole chain has to be created.
    Control(L"filepathedit")->SetText(L"  " + Wide(Path("target/sub")) + L"//  ");
    AnswerDialog(L"CWarnDialog", L"Yesbtn");
    ASSERT_TRUE(Click(L"InstallNow", [&] { return WindowGone(); }));
    EXPECT_EQ(context_.GetChoice(), 1);
    EXPECT_EQ(context_.GetInstallDir(), Wide(Path("target/sub/Brindlex Restorix")));
    EXPECT_TRUE(IsExistingFolder(context_.GetInstallDir()));
    EXPECT_EQ(context_.GetWindowPos().left, rc.left);
    EXPECT_EQ(context_.GetWindowPos().top, rc.top);
}

TEST_F(SetupWindowTest, WarningNoKeepsTheWindowAndRelativeFolderFallsBackToProgramFolder)
{
    OpenWindow();
    Control(L"filepathedit")->SetText(L"relative/place");
    AnswerDialog(L"CWarnDialog", L"Nobtn");
    ASSERT_TRUE(Click(L"InstallNow", [&] { return dialogHandled_ && !Dialog(L"CWarnDialog"); }));
    EXPECT_FALSE(WindowGone());
    // "Nobtn" leaves 2 and the window open, and the field keeps its text for the second attempt
    // below.
    EXPECT_EQ(context_.GetChoice(), 2);

    AnswerDialog(L"CWarnDialog", L"Yesbtn");
    ASSERT_TRUE(Click(L"InstallNow", [&] { return WindowGone(); }));
    EXPECT_EQ(context_.GetChoice(), 1);
    // The relative text is dropped as a whole: no part of "relative/place" appears in the folder
    // that is installed into.
    EXPECT_EQ(context_.GetInstallDir(), programFiles_ + L"/Brindlex Restorix");
    EXPECT_TRUE(IsExistingFolder(context_.GetInstallDir()));
}

TEST_F(SetupWindowTest, FolderThatCannotBeCreatedKeepsTheWindowOpen)
{
    OpenWindow();
    // A file where the program folder should be: neither the typed folder nor the fall-back can be made.
    std::ofstream(Path("blocker")) << "x";
    context_.SetProgramFilesDir(Wide(Path("blocker")));
    Control(L"filepathedit")->SetText(Wide(Path("blocker/inside")));
    AnswerDialog(L"CWarnDialog", L"Yesbtn");
    ASSERT_TRUE(Click(L"InstallNow", [&] { return dialogHandled_ && !Dialog(L"CWarnDialog"); }));
    // Gives a window that is wrongly closing the time to go; checked at once, it might still be
    // there.
    Drain();
    EXPECT_FALSE(WindowGone());
    EXPECT_EQ(context_.GetChoice(), 1) << "the dialog's answer stays; the window does not complete";
    EXPECT_TRUE(Control(L"FolderNote")->IsVisible());
}

// A folder the user named that cannot be made is said on the line under the field (the panel opens to show
// it) instead of silently installing somewhere else; changing the text takes the line away.
TEST_F(SetupWindowTest, AFolderThatCannotBeMadeIsSaidUnderTheFieldUntilTheTextChanges)
{
    OpenWindow();
    std::ofstream(Path("blocker")) << "x";
    CControlUI* edit = Control(L"filepathedit");
    CControlUI* note = Control(L"FolderNote");
    edit->SetText(Wide(Path("blocker/inside")));
    AnswerDialog(L"CWarnDialog", L"Yesbtn");
    ASSERT_TRUE(Click(L"InstallNow", [&] { return dialogHandled_ && !Dialog(L"CWarnDialog"); }));
    Drain();
    EXPECT_FALSE(WindowGone());
    EXPECT_TRUE(note->IsVisible());
    // The test never opened the panel itself, so it is the failed attempt that made it visible.
    EXPECT_TRUE(Control(L"customHorizeontalLayout")->IsVisible());
    EXPECT_EQ(note->GetText(), L"The folder cannot be created or written to. Please choose another folder.");
    EXPECT_FALSE(IsExistingFolder(programFiles_ + L"/Brindlex Restorix")) << "no silent fall-back";
    // The key goes to the focused control, so the field needs the focus for Backspace to change
    // its text.
    edit->SetFocus();
    UITesting::InjectKey(hWnd_, VK_BACK);
    Drain();
    EXPECT_FALSE(note->IsVisible());
    // A text that names no folder at all still means the Program Files folder.
    edit->SetText(L"");
    // The earlier hook has already fired once and would ignore this second dialog, so it is armed
    // anew.
    AnswerDialog(L"CWarnDialog", L"Yesbtn");
    ASSERT_TRUE(Click(L"InstallNow", [&] { return WindowGone(); }));
    EXPECT_EQ(context_.GetInstallDir(), programFiles_ + L"/Brindlex Restorix");
}

TEST_F(SetupWindowTest, WithoutAFolderPickerTheFolderButtonSaysToTypeTheFolder)
{
    // This folder is not created, so neither zenity nor kdialog can be found through PATH.
    user_.Env().Set("PATH", Path("empty-bin"));
    OpenWindow();
    CControlUI* note = Control(L"FolderNote");
    ASSERT_TRUE(Click(L"CustomInstall", [&] { return Control(L"customHorizeontalLayout")->IsVisible(); }));
    ASSERT_TRUE(Click(L"filepathbtn", [&] { return note->IsVisible(); }));
    EXPECT_EQ(note->GetText(), L"No folder picker is installed. Type the folder in the field.");
}

TEST_F(SetupWindowTest, AlreadyInstalledOpenProgramStartsItAndEndsWithChoiceZero)
{
    fs::path installed = Path("installed");
    fs::path marker = Path("program-ran");
    rsxtest::WriteScript(installed / "Brindlex Restorix", "pwd > '" + marker.string() + "'\n");
    // Written before OpenWindow, because the field is expected to show the registered folder as
    // soon as the window is up. The value ends in a slash and lacks the product name, which is
    // added to it.
    ASSERT_TRUE(CRegistry::SetString(HKEY_LOCAL_MACHINE, kUninstallKey, kInstallLocationValue,
                                     Wide(installed.string() + "/")));
    OpenWindow();
    EXPECT_EQ(Control(L"filepathedit")->GetText(), Wide(installed.string() + "/Brindlex Restorix"));

    std::wstring image;
    WhenDialogOpens(L"CInstallCheckDialog", [&](HWND dialog) {
        image = DialogControl(dialog, L"msg_img")->GetBkImage();
        // In this dialog "Cancelbtn" starts the installed program and ends with choice 0, whereas
        // "Quitbtn" goes on to reinstall with choice 1.
        UITesting::ClickControl(DialogControl(dialog, L"Cancelbtn"));
    });
    ASSERT_TRUE(Click(L"InstallNow", [&] { return WindowGone(); }));
    EXPECT_EQ(image, L"file='Sigh.png'");
    EXPECT_EQ(context_.GetChoice(), 0);
    // The program runs on its own after the window has gone, so the marker is polled for up to 500
    // x 10 ms, about five seconds.
    for (int i = 0; i < 500 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the marker before pwd has written to it, so a short pause keeps the read
    // from finding an empty file.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(marker);
    std::string folder;
    std::getline(in, folder);
    // Links are resolved on the expected side, since pwd may report the folder by its physical
    // path.
    EXPECT_EQ(fs::path(folder), fs::weakly_canonical(installed)) << "started in its own folder";
}

TEST_F(SetupWindowTest, AlreadyInstalledReinstallGoesOnWithoutTheWarning)
{
    // This location already ends in the product folder, which must not be added a second time.
    ASSERT_TRUE(CRegistry::SetString(HKEY_LOCAL_MACHINE, kUninstallKey, kInstallLocationValue,
                                     Wide(Path("installed/Brindlex Restorix"))));
    OpenWindow();
    EXPECT_EQ(Control(L"filepathedit")->GetText(), Wide(Path("installed/Brindlex Restorix")));
    bool warned = false;
    WhenDialogOpens(L"CInstallCheckDialog", [&](HWND dialog) {
        warned = Dialog(L"CWarnDialog") != nullptr;
        UITesting::ClickControl(DialogControl(dialog, L"Quitbtn"));
    });
    // The hook answers one dialog class only. A warning that came up after this dialog would stay
    // unanswered, and the window would not go within the wait.
    ASSERT_TRUE(Click(L"InstallNow", [&] { return WindowGone(); }));
    EXPECT_FALSE(warned);
    EXPECT_EQ(context_.GetChoice(), 1);
    EXPECT_EQ(context_.GetInstallDir(), Wide(Path("installed/Brindlex Restorix")));
}

TEST_F(SetupWindowTest, DialogsShowTheirIconAndTexts)
{
    OpenWindow();
    std::wstring image, title, button;
    // The texts are copied while the dialog is open, because its controls cannot be asked once it
    // has closed.
    WhenDialogOpens(L"CWarnDialog", [&](HWND dialog) {
        image = DialogControl(dialog, L"msg_img")->GetBkImage();
        title = DialogControl(dialog, L"TipTitle")->GetText();
        button = DialogControl(dialog, L"Yesbtn")->GetText();
        UITesting::ClickControl(DialogControl(dialog, L"closebtn"));
    });
    ASSERT_TRUE(Click(L"InstallNow", [&] { return dialogHandled_ && !Dialog(L"CWarnDialog"); }));
    EXPECT_EQ(image, L"file='inquiry.png'");
    EXPECT_EQ(title, L"Warning");
    EXPECT_EQ(button, L"Yes");
    // The warning's own close button leaves 0, unlike "Nobtn", which leaves 2; the window stays
    // open in both cases.
    EXPECT_EQ(context_.GetChoice(), 0);
    EXPECT_FALSE(WindowGone());
}

TEST_F(SetupWindowTest, PickingALanguageRetextsTheWindowAndSetsTheInstallerLanguage)
{
    OpenWindow();
    auto* combo = static_cast<CComboUI*>(Control(L"Languagecombo"));
    ASSERT_EQ(Control(L"InstallNow")->GetText(), L"Install Now");
    EXPECT_EQ(combo->GetItemAt(0)->GetUserData(), L"en") << "the user's language comes first";
    // The position of German depends on how the list is ordered, so it is looked up by its code
    // instead of being fixed.
    int german = -1;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (combo->GetItemAt(i)->GetUserData() == L"de")
            german = i;
    ASSERT_GE(german, 0) << "the skin lists German";

    // Taken before the language changes, to compare the layout of the licence line afterwards.
    RECT tipsBefore = Control(L"LicenseTps")->GetPos();
    CControlUI* panel = Control(L"customHorizeontalLayout");
    ASSERT_TRUE(Click(L"CustomInstall", [&] { return panel->IsVisible(); }));
    ASSERT_TRUE(Click(L"Languagecombo", [&] { return combo->IsDropDownOpen(); }))
        << combo->GetPos().left << "," << combo->GetPos().top << "," << combo->GetPos().right << ","
        << combo->GetPos().bottom << " count " << combo->GetCount() << " enabled " << combo->IsEnabled();
    RECT list = combo->GetDropDownRect();
    // Aims at the middle of the German row. With rows of 28 pixels and index 3 that is 3 * 28 + 14
    // = 98 pixels below the list's top edge.
    int y = list.top + german * combo->GetItemHeight() + combo->GetItemHeight() / 2;
    ASSERT_LT(y, list.bottom) << "German is visible in the open list";
    ASSERT_TRUE(UITesting::InjectClick(hWnd_, (list.left + list.right) / 2, y));
    ASSERT_TRUE(Pump([&] { return combo->GetCurSel() == german; }));

    std::wstring germanText = Translate(L"Install Now");
    // Guards the comparisons below: if the translation were the English text itself, they would
    // pass without any language change.
    EXPECT_NE(germanText, L"Install Now");
    EXPECT_EQ(Control(L"InstallNow")->GetText(), germanText);
    EXPECT_EQ(Control(L"LicenseTps")->GetText(), Translate(L"I have read and accept"));
    EXPECT_EQ(context_.GetInstallerLanguage(), L"german");
    // The licence line is laid out again for the new words, one after the other.
    RECT tips = Control(L"LicenseTps")->GetPos(), link = Control(L"LicenseClick")->GetPos();
    EXPECT_EQ(tips.left, tipsBefore.left);
    EXPECT_EQ(link.left, tips.right);

    // "zh" changes nothing: no catalogue, no re-texting, no installer language.
    auto chinese = std::make_unique<CListLabelElementUI>();
    chinese->SetText(L"中文");
    chinese->SetUserData(L"zh");
    combo->Add(std::move(chinese));
    // A text no catalogue would give: any re-texting of the window would overwrite it.
    Control(L"InstallNow")->SetText(L"marker");
    ASSERT_TRUE(combo->SelectItem(combo->GetCount() - 1));
    EXPECT_EQ(Control(L"InstallNow")->GetText(), L"marker");
    EXPECT_EQ(context_.GetInstallerLanguage(), L"german");
    EXPECT_EQ(Translate(L"Install Now"), germanText);
}

TEST_F(SetupWindowTest, FolderPickerAnswerGetsTheProductFolder)
{
    fs::path bin = Path("bin");
    fs::path answer = Path("answer");
    // The script reads the answer file each time it runs, so a case changes the answer without
    // touching the script.
    rsxtest::WriteScript(bin / "zenity", "cat '" + answer.string() + "'\n");
    // The private folder comes first, so this zenity is found before an installed one; the system
    // folders are needed for cat.
    user_.Env().Set("PATH", bin.string() + ":/usr/bin:/bin");
    OpenWindow();
    CControlUI* edit = Control(L"filepathedit");
    CControlUI* panel = Control(L"customHorizeontalLayout");
    ASSERT_TRUE(Click(L"CustomInstall", [&] { return panel->IsVisible(); }));
    std::wstring installDir = context_.GetInstallDir();

    // Covers an ordinary folder, the root, which must not give a double slash, and a folder
    // already named like the product, which is not extended again. Neighbouring cases expect
    // different texts, so a wait cannot pass on the text of the case before.
    struct Case {
        std::string picked;
        std::wstring shown;
    } cases[] = {
        {"/data/apps", L"/data/apps/Brindlex Restorix"},
        {"/", L"/Brindlex Restorix"},
        {"/data/Brindlex Restorix", L"/data/Brindlex Restorix"},
    };
    for (const auto& c : cases) {
        // The temporary stream is closed at the end of this statement, so the answer is complete
        // on disk before the click starts the picker.
        std::ofstream(answer) << c.picked << "\n";
        ASSERT_TRUE(Click(L"filepathbtn", [&] { return edit->GetText() == c.shown; })) << c.picked;
    }
    EXPECT_EQ(context_.GetInstallDir(), installDir) << "the picker changes only the field";
}

TEST_F(SetupWindowTest, CaptionDragsEverywhereButOnControlsThatTakeTheMouse)
{
    OpenWindow();
    RECT rc = WindowRect();
    auto hitAt = [&](int x, int y) {
        // WM_NCHITTEST expects screen coordinates, so the window's corner is added to a point
        // inside it: with the window at (100, 50), the point (100, 150) is sent as (200, 200).
        return SendMessage(hWnd_, WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y));
    };
    auto centre = [&](const wchar_t* name) {
        RECT r = Control(name)->GetPos();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    POINT button = centre(L"InstallNow"), label = centre(L"LicenseTps"), box = centre(L"chkOption");
    // HTCAPTION makes the window system treat the spot as a title bar and drag the window;
    // HTCLIENT leaves the mouse to the control.
    EXPECT_EQ(hitAt(100, 150), HTCAPTION) << "background";
    EXPECT_EQ(hitAt(label.x, label.y), HTCAPTION) << "a label drags";
    EXPECT_EQ(hitAt(button.x, button.y), HTCLIENT);
    EXPECT_EQ(hitAt(box.x, box.y), HTCLIENT);
    // A double click on a caption would normally maximise a window; here it is answered with 0 and
    // the size stays.
    EXPECT_EQ(SendMessage(hWnd_, WM_NCLBUTTONDBLCLK, 0, 0), 0);
    EXPECT_FALSE(IsZoomed(hWnd_));
}

} // namespace

namespace {

TEST_F(SetupWindowTest, UnlistedUserLanguageKeepsDisplayOrderAndTheTimerSwitchesToTheFirst)
{
    // Set before OpenWindow, so the window starts with a language that is not in the list and none
    // is moved to the front.
    user_.Env().Set("LANG", "xx_XX.UTF-8");
    OpenWindow();
    auto* combo = static_cast<CComboUI*>(Control(L"Languagecombo"));
    const auto& names = languages_.GetDisplayNames();
    ASSERT_GT(combo->GetCount(), 1);
    // Walks the names in step with the combo's items, so a single item out of order fails with its
    // index.
    auto expected = names.begin();
    for (int i = 0; i < combo->GetCount(); ++i, ++expected)
        EXPECT_EQ(combo->GetItemAt(i)->GetText(), expected->first) << "item " << i;
    std::wstring firstCode = names.begin()->second;
    std::wstring installer = languages_.GetInstallerLanguage(WideToUtf8(firstCode));
    // The first language may have no installer language. In that case the "english" from SetUp has
    // to stand, not an empty name.
    EXPECT_EQ(context_.GetInstallerLanguage(), installer.empty() ? L"english" : installer);
}

} // namespace
