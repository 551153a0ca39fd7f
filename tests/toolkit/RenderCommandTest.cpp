// restorix-tool render: a layout of a skin folder into a PNG of the layout's size.
#include "tests/support/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace rsxtest {
namespace {

// Runs the tool's render command and judges it by its exit code, its error output and single
// pixels of the PNG it writes, read back through cairo. The short RunTool passes on the exit code
// alone; the second test needs the error text too and calls the fuller function of the same name.
// Each test writes into a temporary folder of its own.
int RunTool(const std::vector<std::string>& args) { return rsxtest::RunTool(args).exitCode; }

TEST(CRenderCommandTest, RendersALayoutAtItsSizeAndRefusesBadInput)
{
    CTempFolder out("rsx-render");
    std::string layouts = SourceDir() + "/tests/toolkit/layouts";
    std::string png = out.Folder() + "test.png";
    ASSERT_EQ(RunTool({"render", layouts, "ToolkitTestUI.xml", png}), 0);
    cairo_surface_t* picture = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(picture), 300);
    EXPECT_EQ(cairo_image_surface_get_height(picture), 200);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    int stride = cairo_image_surface_get_stride(picture);
    // Each pixel takes four bytes with alpha at offset 3, so x = 5 in row 100 has its alpha at 100
    // × stride + 23.
    EXPECT_EQ(data[0 * stride + 3], 0);           // rounded corner
    EXPECT_EQ(data[100 * stride + 5 * 4 + 3], 255);  // inside
    cairo_surface_destroy(picture);

    EXPECT_EQ(RunTool({"render", layouts, "Missing.xml", png}), 1);
    EXPECT_EQ(RunTool({"render", out.Path() + "/none", "ToolkitTestUI.xml", png}), 1);
    EXPECT_EQ(RunTool({"render", layouts, "ToolkitTestUI.xml", out.Folder() + "no/such/folder.png"}), 1);
    EXPECT_EQ(RunTool({"render", layouts, "ToolkitTestUI.xml", png, "--lang", "xx"}), 1);  // no catalogue
    // A command line without the layout and the output gives 2, whereas the well-formed requests
    // above that cannot be carried out give 1.
    EXPECT_EQ(RunTool({"render", layouts}), 2);
    // A language the skin lists without a catalogue renders in English, as the program shows it.
    std::string skin = SourceDir() + "/skin_anima";
    EXPECT_EQ(RunTool({"render", skin, "MainUI.xml", png, "--lang", "en"}), 0);
    EXPECT_EQ(RunTool({"render", skin, "WarnUI.xml", png, "--lang", "en"}), 0);
}

TEST(CRenderCommandTest, TheWindowsOwnControlsBuildAsInTheProgramAndUnknownElementsFail)
{
    CTempFolder skin("rsx-render-skin");
    // The first panel takes rows 0 to 19 of the 40 and the second the remaining 20, so rows 10 and
    // 30 sampled below lie in the middle of each.
    WriteFile(skin.Folder() + "Panels.xml",
              "<Window size=\"60,40\"><VerticalLayout><DownloadCtrl bkcolor=\"#FF00FF00\" height=\"20\"/>"
              "<animlayout bkcolor=\"#FF0000FF\"/></VerticalLayout></Window>");
    WriteFile(skin.Folder() + "Misspelt.xml", "<Window size=\"60,40\"><downloadctrl/></Window>");
    std::string png = skin.Folder() + "out.png";
    // The qualifier is needed: the plain name would find the shorter function above, which returns
    // an int.
    ProgramRun run = rsxtest::RunTool({"render", skin.Path(), "Panels.xml", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    cairo_surface_t* picture = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    int stride = cairo_image_surface_get_stride(picture);
    EXPECT_EQ(data[10 * stride + 10 * 4 + 1], 255);  // green panel on top
    EXPECT_EQ(data[30 * stride + 10 * 4 + 0], 255);  // blue animated layout below
    cairo_surface_destroy(picture);

    run = rsxtest::RunTool({"render", skin.Path(), "Misspelt.xml", png});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("unknown element <downloadctrl>"), std::string::npos) << run.err;
}

} // namespace
} // namespace rsxtest
