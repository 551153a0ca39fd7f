// restorix-tool's config, languages and translate commands, run as a process on the shipped skin and on
// test skins.
#include "tests/settings/TestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


namespace {

using ToolRun = rsxtest::ProgramRun;
using rsxtest::RunTool;

const std::string kShippedSkin = rsxtest::BinaryDir() + "/bin/skin_anima";

class ToolCommandsTest : public ::testing::Test {
protected:
    rsxtest::CIsolatedUser user_;
    rsxtest::CTempFolder skin_{"rsx-test-skin"};  // a skin folder under a name of its own
};

TEST_F(ToolCommandsTest, ConfigOfTheShippedSkin)
{
    ToolRun run = RunTool({"config", kShippedSkin});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\n"
              "  \"defaultDirName\": \"/Brindlex Restorix\",\n"
              "  \"defaultExeName\": \"/Brindlex Restorix\",\n"
              "  \"licenseLink\": \"https://www.brindlex.example/restorix/eula.html\",\n"
              "  \"privacyLink\": \"https://www.brindlex.example/restorix/privacy.html\",\n"
              "  \"installNetframe\": \"0\",\n"
              "  \"configExtras\": [\n"
              "    [\"BrindlexRestorixSetup.run\", \"CConfigOLInteract,Brindlex Restorix\"],\n"
              "    [\"NDP452-Prerequisite.run\", \"CCInnosetupOLInteract\"],\n"
              "    [\"exe\", \"CConfigOLInteract,Brindlex Restorix\"]\n"
              "  ]\n"
              "}\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ToolCommandsTest, ConfigEscapesAndKeepsMapOrder)
{
    rsxtest::WriteBytes(skin_.Folder() + "Config.ini",
                        "\xEF\xBB\xBF[Config]\r\nlicense_link_http=https://x.example/?a=\"q\"&b=c\\d\r\n"
                        "install_software_defaultdir_name=/R\xC3\xA9storix\t\xE6\x97\xA5\r\n"
                        "z.run=Z\r\nA.run=A\r\nz.run=second\r\n");
    ToolRun run = RunTool({"config", skin_.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\n"
              "  \"defaultDirName\": \"/R\xC3\xA9storix\\t\xE6\x97\xA5\",\n"
              "  \"defaultExeName\": \"\",\n"
              "  \"licenseLink\": \"https://x.example/?a=\\\"q\\\"&b=c\\\\d\",\n"
              "  \"privacyLink\": \"\",\n"
              "  \"installNetframe\": \"\",\n"
              "  \"configExtras\": [\n"
              "    [\"A.run\", \"A\"],\n"
              "    [\"z.run\", \"Z\"]\n"
              "  ]\n"
              "}\n");
}

TEST_F(ToolCommandsTest, ConfigWithoutSectionPrintsEmptyFields)
{
    rsxtest::WriteBytes(skin_.Folder() + "Config.ini", "[Download]\r\nserver_host=h\r\n");
    ToolRun run = RunTool({"config", skin_.Folder()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"defaultDirName\": \"\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"configExtras\": []\n}"), std::string::npos) << run.out;
}

TEST_F(ToolCommandsTest, LanguagesOfTheShippedSkin)
{
    ToolRun run = RunTool({"languages", kShippedSkin});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* pair : {"[\"Deutsch\", \"de\"]", "[\"Fran\xC3\xA7" "ais\", \"fr\"]", "[\"English\", \"en\"]",
                             "[\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\", \"ja\"]", "[\"de\", \"german\"]",
                             "[\"en\", \"english\"]", "[\"tr\", \"turkish\"]"})
        EXPECT_NE(run.out.find(pair), std::string::npos) << pair;
    EXPECT_LT(run.out.find("\"displayNames\""), run.out.find("\"installerLanguages\""));
}

TEST_F(ToolCommandsTest, LanguagesOfATestSkin)
{
    rsxtest::WriteBytes(skin_.Folder() + "Language.ini",
                        "[Language]\r\nZulu=zu\r\nAlpha=al=alpha\r\nAlpha=xx=other\r\n\r\nAfter=af=after\r\n");
    ToolRun run = RunTool({"languages", skin_.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\n"
              "  \"displayNames\": [\n"
              "    [\"Alpha\", \"al\"],\n"
              "    [\"Zulu\", \"zu\"]\n"
              "  ],\n"
              "  \"installerLanguages\": [\n"
              "    [\"al\", \"alpha\"],\n"
              "    [\"xx\", \"other\"]\n"
              "  ]\n"
              "}\n");
}

TEST_F(ToolCommandsTest, TranslateWithTheShippedCatalogues)
{
    const std::string caution = "<f 1><c #7C7C7C>CAUTION: NEVER INSTALL THE SOFTWARE ON THE DRIVE THAT CONTAINS "
                                "LOST DATA.<n>THIS MAY CAUSE DISK OVERWRITE AND PERMANENT DATA LOSS!!!</c></f>";
    struct {
        const char* code;
        std::string id;
        std::string text;
    } cases[] = {
        {"de", "Install Now", "Jetzt installieren\n"},
        {"ja", "Yes", "\xE3\x81\xAF\xE3\x81\x84\n"},
        {"de", "not a message id", "not a message id\n"},
        {"en", "Install Now", "Install Now\n"},  // listed, no catalogue: the id, as the program shows it
        {"de", caution, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ToolRun run = RunTool({"translate", kShippedSkin, c.code, c.id});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (!c.text.empty()) {
            EXPECT_EQ(run.out, c.text);
        } else {
            EXPECT_EQ(run.out.rfind("<f 1><c #7C7C7C>ACHTUNG:", 0), 0u) << run.out;
            EXPECT_EQ(run.out.substr(run.out.size() - 9), "</c></f>\n");
        }
    }
}

TEST_F(ToolCommandsTest, TranslateWithATestCatalogue)
{
    ASSERT_TRUE(rsxtest::CompileCatalogue(skin_.Folder() + "lang", "de", {{"Retry", "Erneut versuchen"}}));
    ToolRun run = RunTool({"translate", skin_.Path(), "de", "Retry"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Erneut versuchen\n");
}

TEST_F(ToolCommandsTest, ErrorsGoToStandardErrorWithNonZeroExit)
{
    std::string missing = skin_.Folder() + "missing";
    struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"config without folder", {"config"}, 2},
        {"config with two folders", {"config", kShippedSkin, kShippedSkin}, 2},
        {"config of a missing folder", {"config", missing}, 1},
        {"config without Config.ini", {"config", skin_.Path()}, 1},
        {"languages of a missing folder", {"languages", missing}, 1},
        {"languages without Language.ini", {"languages", skin_.Path()}, 1},
        {"translate with too few arguments", {"translate", kShippedSkin, "de"}, 2},
        {"translate without catalogue", {"translate", kShippedSkin, "xx", "Retry"}, 1},
        {"translate with a path for a code", {"translate", kShippedSkin, "../de", "Retry"}, 1},
        {"translate with invalid UTF-8", {"translate", kShippedSkin, "de", "\xC3("}, 1},
        {"unknown command", {"frobnicate"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("restorix-tool: ", 0), 0u) << run.err;
    }
}

} // namespace
