// restorix-tool effect: plays a transition on a PNG and writes its frames and a contact sheet.
#include "../support/TestSupport.h"
#include "EffectTestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Puts the effect subcommand in front and keeps only the exit code; the tool's output is dropped.
int RunTool(const std::vector<std::string>& args)
{
    std::vector<std::string> withCommand{"effect"};
    withCommand.insert(withCommand.end(), args.begin(), args.end());
    return rsxtest::RunTool(withCommand).exitCode;
}

// Writes a picture of the test pattern as a PNG.
void WritePng(const std::string& path, int width, int height)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(width, height);
    // Cairo draws on the caller's memory without copying it, so the vector must outlive the
    // surface. The pattern is opaque, so its colours are already valid for ARGB32, which expects
    // them multiplied by alpha.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.data()),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

std::vector<std::uint32_t> ReadPng(const std::string& path, int& width, int& height)
{
    // On failure cairo returns an error surface, not null, so the status is checked and the
    // surface is destroyed either way. The caller then gets an empty vector, with width and height
    // unchanged.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::vector<std::uint32_t> pixels;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y) {
            // Cairo's stride is in bytes and may exceed width x 4, so rows are copied one at a
            // time without the padding.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            pixels.insert(pixels.end(), row, row + width);
        }
    }
    cairo_surface_destroy(surface);
    return pixels;
}

int CountFrames(const std::string& folder)
{
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        frames += entry.path().filename().string().rfind("frame-", 0) == 0;
    return frames;
}

TEST(EffectTool, WritesEveryFrameAndAContactSheet)
{
    rsxtest::CIsolatedUser user;
    rsxtest::CTempFolder folder;
    std::string png = folder.Folder() + "slide.png";
    WritePng(png, 131, 97);
    // The counts belong to a 131 x 97 picture: effect 7 steps 13 pixels, needs 11 steps for 131
    // and adds the starting frame, which makes 12.
    struct _tagCase {
        const char* number;
        bool leaving;
        int frames;
    } cases[] = {{"7", false, 12}, {"7", true, 12}, {"74", false, 11}, {"82", false, 30}, {"43", true, 8}};
    for (const auto& c : cases) {
        // Effect 7 runs both ways, so each direction gets its own folder; otherwise frames of one
        // run could be counted in the other.
        std::string out = folder.Folder() + "out-" + c.number + (c.leaving ? "-leaving" : "");
        std::vector<std::string> args = {c.number, png, out};
        if (c.leaving)
            args.push_back("--leaving");
        ASSERT_EQ(RunTool(args), 0) << c.number;
        EXPECT_EQ(CountFrames(out), c.frames) << c.number;
        EXPECT_TRUE(std::filesystem::exists(out + "/contact-sheet.png"));
        int width = 0, height = 0;
        // Frame numbers are padded to four digits: 12 becomes frame-0012.png.
        std::vector<std::uint32_t> last = ReadPng(out + "/frame-" + std::string(4 - std::to_string(c.frames).size(), '0') +
                                                      std::to_string(c.frames) + ".png",
                                                  width, height);
        ASSERT_EQ(width, 131);
        ASSERT_EQ(height, 97);
        if (c.leaving)
            EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](std::uint32_t p) { return p == 0; }));
        else
            EXPECT_EQ(last, rsxtest::MakePicture(131, 97)) << "entering ends on the picture";
    }
}

TEST(EffectTool, RefusesBadArguments)
{
    rsxtest::CIsolatedUser user;
    rsxtest::CTempFolder folder;
    std::string png = folder.Folder() + "slide.png";
    WritePng(png, 40, 30);
    std::string tiny = folder.Folder() + "tiny.png";
    WritePng(tiny, 8, 30);
    // Numbers just outside 2 to 85, trailing letters and a missing output folder are bad arguments
    // and give 2. A source picture that is missing or too small gives 1.
    EXPECT_EQ(RunTool({"1", png, folder.Folder() + "a"}), 2);
    EXPECT_EQ(RunTool({"86", png, folder.Folder() + "a"}), 2);
    EXPECT_EQ(RunTool({"7x", png, folder.Folder() + "a"}), 2);
    EXPECT_EQ(RunTool({"7", png}), 2);
    EXPECT_EQ(RunTool({"7", folder.Folder() + "missing.png", folder.Folder() + "a"}), 1);
    EXPECT_EQ(RunTool({"7", tiny, folder.Folder() + "a"}), 1) << "sides under 10 pixels";
    // The refused runs that name an output folder share this one, so a single check shows that
    // none of them wrote a first frame.
    EXPECT_FALSE(std::filesystem::exists(folder.Folder() + "a/frame-0001.png"));
}

} // namespace
