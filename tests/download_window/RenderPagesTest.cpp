// restorix-tool render draws each page of the download window from the shipped skin, in any language.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Eight runs, two languages times four pages, each write their own PNG. The raw file bytes go into
// a set, where equal files collapse into one, so a size below 8 means two runs drew the same
// picture.
TEST(RenderDownloadPages, EachPageAndLanguageDrawsItsOwnPicture)
{
    rsxtest::CTempFolder out("rsx-render-pages");
    std::string skin = rsxtest::BinaryDir() + "/bin/skin_anima";
    std::set<std::string> pictures;
    for (const char* lang : {"", "de"}) {
        for (const char* page : {"downloading", "offline", "complete", "installfailed"}) {
            // No code: the layout's own English.
            std::string png = out.Folder() + page + "-" + (*lang ? lang : "en") + ".png";
            std::vector<std::string> args{"render", skin, "DownloadUI.xml", png, "--page", page};
            if (*lang)
                args.insert(args.end(), {"--lang", lang});
            rsxtest::ProgramRun run = rsxtest::RunTool(args);
            // A failed run stops the test here, because the PNG read below may not exist.
            ASSERT_EQ(run.exitCode, 0) << page << " " << lang << ": " << run.err;
            // The whole standard output must match, so even one extra line fails the test.
            EXPECT_EQ(run.out, png + ": 650 x 520\n");
            pictures.insert(rsxtest::ReadFile(png));
        }
    }
    EXPECT_EQ(pictures.size(), 8u) << "two pages or two languages drew the same picture";
}

TEST(RenderDownloadPages, RefusesUnknownPagesAndLayoutsWithoutPages)
{
    rsxtest::CTempFolder out("rsx-render-pages");
    std::string skin = rsxtest::BinaryDir() + "/bin/skin_anima";
    std::string png = out.Folder() + "x.png";
    // An unknown page name and a missing value after --page both count as bad arguments, with exit
    // code 2. Well-formed arguments on a layout without pages give 1.
    EXPECT_EQ(rsxtest::RunTool({"render", skin, "DownloadUI.xml", png, "--page", "finished"}).exitCode, 2);
    EXPECT_EQ(rsxtest::RunTool({"render", skin, "DownloadUI.xml", png, "--page"}).exitCode, 2);
    rsxtest::ProgramRun run = rsxtest::RunTool({"render", skin, "MainUI.xml", png, "--page", "offline"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no download window layout"), std::string::npos) << run.err;
}

} // namespace
