// restorix-tool effect --in-window: plays a transition in a real AnimLayout of a download-window-sized
// window (offscreen) and writes the pictures that window showed, run as the program it is.
#include "tests/support/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Pixels are stored row after row without padding, so in a picture 650 wide the pixel (3, 2) is
// word 2 * 650 + 3 = 1303. At checks no bounds; callers assert the size first.
struct _tagPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A file that cannot be read gives a 0 x 0 picture instead of a failure, which the callers' size
// checks then report.
_tagPng ReadPng(const std::string& path)
{
    _tagPng png;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        png.width = cairo_image_surface_get_width(surface);
        png.height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < png.height; ++y) {
            // Rows are found by the stride, which may be larger than width * 4, and only the
            // width's own pixels are copied.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            png.pixels.insert(png.pixels.end(), row, row + png.width);
        }
    }
    cairo_surface_destroy(surface);
    return png;
}

// An opaque slide of the carousel's size: colour bands with a dark box.
void WriteSlide(const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 650, 396);
    cairo_t* cr = cairo_create(surface);
    // Ten bands of 65 columns fill the 650 exactly; band 3 covers columns 195 to 259 with red 0.3
    // and blue 0.7.
    for (int band = 0; band < 10; ++band) {
        cairo_set_source_rgb(cr, band / 10.0, 0.4, 1.0 - band / 10.0);
        cairo_rectangle(cr, band * 65, 0, 65, 396);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_rectangle(cr, 200, 120, 250, 150);
    cairo_fill(cr);
    cairo_destroy(cr);
    // A failed assertion leaves only this function, but since SetUp calls it, the fatal failure
    // also keeps the test body from running.
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

int CountFrames(const std::string& folder)
{
    int frames = 0;
    // Searching backwards from position 0 can match only at the start of the name, so
    // contact-sheet.png and after.png are not counted. The folder must exist, or the iterator
    // throws; callers check the tool's exit code first.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        frames += entry.path().filename().string().rfind("frame-", 0) == 0;
    return frames;
}

bool InsideControl(int x, int y)
{
    // The control starts at 0,0 and the callers count up from 0, so only the far edges need
    // testing: (649, 395) is inside, (0, 396) is not.
    return x < 650 && y < 396;
}

class EffectInWindowTool : public ::testing::Test {
protected:
    void SetUp() override { WriteSlide(slide_); }
    rsxtest::CIsolatedUser user_;
    rsxtest::CTempFolder folder_{"rsx-effect-window"};
    // Must stay below folder_, since members are initialized in declaration order and this one
    // uses the folder's path.
    std::string slide_ = folder_.Folder() + "slide.png";
};

TEST_F(EffectInWindowTool, WritesTheWindowsFramesOfTheTransitionAndItsNormalPaintingAfterIt)
{
    std::string out = folder_.Folder() + "out";
    rsxtest::ProgramRun run = rsxtest::RunTool({"effect", "7", slide_, out, "--in-window"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("11 frames of effect 7"), std::string::npos) << run.out;
    // Slide 7 on the control's width of 650 plans 11 frames.
    ASSERT_EQ(CountFrames(out), 11);
    EXPECT_TRUE(std::filesystem::exists(out + "/contact-sheet.png"));
    _tagPng first = ReadPng(out + "/frame-0001.png"), last = ReadPng(out + "/frame-0011.png");
    _tagPng after = ReadPng(out + "/after.png");
    for (const _tagPng* png : {&first, &last, &after}) {
        ASSERT_EQ(png->width, 650);
        ASSERT_EQ(png->height, 520);
    }
    // Mismatches are counted and checked once after the loop, so a bad picture gives one failure
    // per rule instead of up to 338,000, one for each pixel.
    int outsideChanged = 0, lastDiffers = 0, firstShowsPicture = 0;
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 650; ++x) {
            if (!InsideControl(x, y)) {
                outsideChanged += first.At(x, y) != after.At(x, y);
                continue;
            }
            // The whole control is compared, corners included, because both pictures come from the
            // same window shape.
            lastDiffers += last.At(x, y) != after.At(x, y);
            // The 20 pixel margin at the top and sides leaves out the window's round corners. None
            // is needed at the bottom, as the control ends at row 396, well above the window's
            // lower corners at 520.
            if (y >= 20 && x >= 20 && x < 630)
                firstShowsPicture += first.At(x, y) != 0xFFFFFFFFu;
        }
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_EQ(lastDiffers, 0) << "the last frame is not what the window paints after the transition";
    EXPECT_EQ(firstShowsPicture, 0) << "the first frame of a slide shows only the background beneath";
}

TEST_F(EffectInWindowTool, PlaysInTheSkinsOwnDownloadWindowLayout)
{
    std::string skin = rsxtest::SourceDir() + "/skin_anima";
    std::string out = folder_.Folder() + "skin-out";
    rsxtest::ProgramRun run =
        rsxtest::RunTool({"effect", "26", skin + "/Download_Pic3.png", out, "--in-window", "--skin", skin});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountFrames(out), 10);
    // Only the size is checked here, since the rest of the picture depends on the skin's own
    // layout.
    _tagPng after = ReadPng(out + "/after.png");
    EXPECT_EQ(after.width, 650);
    EXPECT_EQ(after.height, 520);
}

TEST_F(EffectInWindowTool, RefusesWhatItCannotShow)
{
    std::string skin = rsxtest::SourceDir() + "/skin_anima";
    std::string out = folder_.Folder() + "refused";
    struct _tagCase {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit code 2 answers arguments that do not go together or an effect number that is not
    // accepted, such as --skin without --in-window. Exit code 1 answers well-formed arguments
    // whose files do not serve: a missing picture, a slide that lies outside the skin, or a skin
    // folder holding no skin.
    const _tagCase cases[] = {
        {{"effect", "7", slide_, out, "--in-window", "--leaving"}, 2},
        {{"effect", "7", slide_, out, "--skin", skin}, 2},
        {{"effect", "7", slide_, out, "--on-screen"}, 2},
        {{"effect", "86", slide_, out, "--in-window"}, 2},
        {{"effect", "7", folder_.Folder() + "missing.png", out, "--in-window"}, 1},
        {{"effect", "7", slide_, out, "--in-window", "--skin", skin}, 1},
        {{"effect", "7", slide_, out, "--in-window", "--skin", folder_.Path()}, 1},
    };
    for (const _tagCase& c : cases) {
        rsxtest::ProgramRun run = rsxtest::RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << " " << c.args.back() << ": " << run.err;
        EXPECT_FALSE(run.err.empty());
    }
    // All cases share one output folder, so a single check after the loop shows that none of them
    // wrote a first frame; it also passes when the folder was never created.
    EXPECT_FALSE(std::filesystem::exists(out + "/frame-0001.png"));
}

} // namespace
