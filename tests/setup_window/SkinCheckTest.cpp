// check-skin on the shipped skin (nothing to report) and on copies broken the ways a publisher breaks them.
#include "setup_window/SkinCheck.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Changes the first occurrence only. A missing `from` fails the test, so an edit to the shipped
// skin cannot quietly turn a breakage into no change; the assertion leaves just this helper, and
// the calling test runs on.
void Replace(const fs::path& path, const std::string& from, const std::string& to)
{
    std::string text = rsxtest::ReadFile(path);
    size_t pos = text.find(from);
    ASSERT_NE(pos, std::string::npos) << from;
    text.replace(pos, from.size(), to);
    // The temporary stream closes at the end of this statement, so a following Replace on the same
    // file reads the new text.
    std::ofstream(path) << text;
}

// One line per finding, as "file: message", so an expected text can cover the file's name and the
// message together.
std::string Joined(const std::vector<_tagSkinFinding>& findings)
{
    std::string all;
    for (const auto& f : findings)
        all += f.file + ": " + f.message + "\n";
    return all;
}

// Through the tool, which registers the windows' own controls as the program does.
TEST(SkinCheck, ShippedSkinHasNothingToReport)
{
    for (const std::string& skin : {rsxtest::SourceDir() + "/skin_anima", rsxtest::BinaryDir() + "/bin/skin_anima"}) {
        rsxtest::ProgramRun run = rsxtest::RunTool({"check-skin", skin});
        EXPECT_EQ(run.exitCode, 0) << skin;
        // Warnings leave the exit code at 0, so the output must be empty as well.
        EXPECT_EQ(run.out + run.err, "") << skin;
    }
}

TEST(SkinCheck, SettingsFileThatIsNotUtf8IsAWarning)
{
    rsxtest::CTempFolder folder;
    fs::path skin = fs::path(folder.Path()) / "skin";
    fs::copy(rsxtest::SourceDir() + "/skin_anima", skin, fs::copy_options::recursive);
    std::string config = rsxtest::ReadFile(skin / "Config.ini");
    // In Windows-1252 the byte E9 is an accented e. In UTF-8 it opens a three-byte sequence, and
    // neither the "s" nor the line end after it can continue one, so the file is not valid UTF-8.
    // The semicolon makes the line a comment, which leaves the settings as they were.
    rsxtest::WriteFile((skin / "Config.ini").string(), config + "; r\xE9sum\xE9\r\n");
    rsxtest::ProgramRun run = rsxtest::RunTool({"check-skin", skin.string()});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "Config.ini: warning: not UTF-8, read as Windows-1252 (save it as UTF-8)\n");
}

// All breakages go into one copy of the skin, so this also shows that one finding does not stop
// the check from reaching the others.
TEST(SkinCheck, EachKindOfBreakageIsReported)
{
    rsxtest::CTempFolder folder;
    fs::path skin = fs::path(folder.Path()) / "skin";
    fs::copy(rsxtest::SourceDir() + "/skin_anima", skin, fs::copy_options::recursive);
    // The report lists this image under "(program)" rather than under a layout file.
    fs::remove(skin / "Sigh.png");
    // The file still exists, so this must give the "not a readable PNG file" message and not the
    // one for a missing image.
    std::ofstream(skin / "inquiry.png") << "not a picture";
    Replace(skin / "WarnUI.xml", "name=\"Yesbtn\"", "name=\"YesButton\"");
    Replace(skin / "WarnUI.xml", "<Window size=", "<Window shadow=\"true\" size=");
    Replace(skin / "QuitUI.xml", "<Font id=\"1\" name=\"DejaVu Sans\" size=\"11\"", "<Font id=\"1\" name=\"DejaVu Sans\" size=\"11\" weight=\"700\"");
    // One edit, two findings: the control has the wrong type, and its maxchar attribute is unknown
    // to a Label.
    Replace(skin / "MainUI.xml", "<Edit name=\"filepathedit\"", "<Label name=\"filepathedit\"");
    Replace(skin / "MainUI.xml", "userdata=\"EULA\"", "userdata=\"Licence\"");
    // The font table has no entry 12, so the reference leads nowhere.
    Replace(skin / "QuitUI.xml", "font=\"4\" textcolor=\"#FF6B7280\"", "font=\"12\" textcolor=\"#FF6B7280\"");
    Replace(skin / "CloseUI.xml", "name=\"DejaVu Sans\" size=\"11\"", "name=\"No Such Family\" size=\"11\"");
    fs::remove(skin / "Download_Pic3.png");
    // The three edits to this layout are looked for only in the tool's output further down.
    Replace(skin / "DownloadUI.xml", "<Button name=\"StartNow\"", "<Label name=\"StartNow\"");
    // Renumbering the entry leaves font 14 undefined, the reverse of the QuitUI.xml case, where
    // the reference is changed and the table stays.
    Replace(skin / "DownloadUI.xml", "<Font id=\"14\"", "<Font id=\"24\"");
    Replace(skin / "DownloadUI.xml", "name=\"DownloadCtrl\"", "name=\"ProgressPanel\"");
    // The tags are never closed, so parsing fails. The next file is well-formed but names an
    // element that is no known control, so it parses and fails only when built.
    std::ofstream(skin / "Broken.xml") << "<Window><VerticalLayout>";
    std::ofstream(skin / "Unknown.xml") << "<Window size=\"10,10\"><Gizmo /></Window>";
    fs::path po = skin / "po" / "de.po";
    if (fs::exists(po)) {
        // Empties the translation of "Later" and hands its old text to a new entry: msgstr "X"
        // becomes msgstr "" followed by msgid "Unused" and msgstr "X". The rest of the old line
        // closes the new entry, so the catalogue stays well-formed.
        Replace(po, "msgid \"Later\"\nmsgstr \"", "msgid \"Later\"\nmsgstr \"\"\n\nmsgid \"Unused\"\nmsgstr \"");
    }

    // This registry is empty, so only the library's own controls are known here.
    std::string report = Joined(CheckSkin(skin.string(), DuiLib::CControlRegistry()));
    // Each text is searched for in the whole report, so the order of findings and any additional
    // ones do not matter.
    for (const char* expected : {
             "(program): image \"Sigh.png\" does not exist",
             "image \"inquiry.png\" is not a readable PNG file",
             "WarnUI.xml: control \"Yesbtn\" is missing",
             "WarnUI.xml: unknown attribute shadow of <Window>",
             "QuitUI.xml: unknown attribute weight of <Font> \"DejaVu Sans\"",
             "MainUI.xml: control \"filepathedit\" is a Label, expected an Edit",
             "MainUI.xml: unknown attribute maxchar of <Label> \"filepathedit\"",
             "MainUI.xml: \"LicenseClick\" has user data \"Licence\", which is no message id",
             "QuitUI.xml: \"Tipstext\" names font 12, which the font table lacks",
             "CloseUI.xml: font family \"No Such Family\" is not installed",
             "Broken.xml: the layout does not parse",
             "Unknown.xml: the layout does not build",
             "(program): image \"Download_Pic3.png\" does not exist",
         })
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\nreport:\n" << report;
    if (fs::exists(po)) {
        EXPECT_NE(report.find("po/de.po: no translation of \"Later\""), std::string::npos) << report;
    }

    // The download window's layout builds only with its controls registered, as the tool does.
    rsxtest::ProgramRun run = rsxtest::RunTool({"check-skin", skin.string()});
    // Unlike the encoding warning, these findings must make the tool fail.
    EXPECT_NE(run.exitCode, 0);
    for (const char* expected : {
             "DownloadUI.xml: control \"StartNow\" is a Label, expected a Button",
             "DownloadUI.xml: unknown attribute normalimage of <Label> \"StartNow\"",
             "DownloadUI.xml: font 14 is missing from the font table",
             "DownloadUI.xml: control \"DownloadCtrl\" is missing",
         })
        EXPECT_NE((run.out + run.err).find(expected), std::string::npos) << expected << "\nreport:\n" << run.out + run.err;

    // Comes last because the checks above need findings from inside this layout.
    fs::remove(skin / "QuitUI.xml");
    EXPECT_NE(Joined(CheckSkin(skin.string(), DuiLib::CControlRegistry())).find("QuitUI.xml: the layout is missing"), std::string::npos);
}

// Texts that do not fit their boxes in some language: the finding names the language, the control and the
// overflow in pixels.
TEST(SkinCheck, TextsThatOverflowTheirBoxesInALanguageAreReported)
{
    // Each case replaces `from` with `to` in one file. `expected` is the start of the finding, and
    // ends before the number where the exact overflow is not pinned down. In the first case the
    // box shrinks from 40 px (52 to 92) to 24 px (60 to 84); a 12 px overflow means the text needs
    // 36 px, which fitted before.
    struct {
        const char* file;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        // The warning's heading at its old height of one line loses its second line in Russian.
        {"WarnUI.xml", "name=\"TipstextTitle\" float=\"true\" pos=\"96,52,434,92\"",
         "name=\"TipstextTitle\" float=\"true\" pos=\"96,60,434,84\"",
         "WarnUI.xml: language ru: the text of \"TipstextTitle\" is 12 px taller than its box"},
        {"po/de.po", "msgid \"Yes\"\nmsgstr \"Ja\"", "msgid \"Yes\"\nmsgstr \"Ja, ganz bestimmt und unwiderruflich\"",
         "WarnUI.xml: language de: the text of \"Yesbtn\" is "},
        {"MainUI.xml", "name=\"LicenseTps\" float=\"true\" pos=\"62,", "name=\"LicenseTps\" float=\"true\" pos=\"92,",
         "MainUI.xml: language ru: the licence line is "},
    };
    // A fresh copy for each case keeps one case's breakage out of the next report.
    for (const auto& c : cases) {
        rsxtest::CTempFolder folder;
        fs::path skin = fs::path(folder.Path()) / "skin";
        fs::copy(rsxtest::SourceDir() + "/skin_anima", skin, fs::copy_options::recursive);
        Replace(skin / c.file, c.from, c.to);
        std::string report = Joined(CheckSkin(skin.string(), DuiLib::CControlRegistry()));
        size_t at = report.find(c.expected);
        // Must stop the test here, since `at` is the starting point of the next search.
        ASSERT_NE(at, std::string::npos) << c.expected << "\nreport:\n" << report;
        // Searching from `at` keeps an earlier finding's pixel count from satisfying the check.
        EXPECT_NE(report.find(" px ", at), std::string::npos) << report;
    }
}

} // namespace
