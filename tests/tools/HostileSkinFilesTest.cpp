// Every file of a skin is read only as a regular file of a bounded size: a FIFO, a link to a device, a folder
// or an oversized file under a skin file's name gives a clear error that names the file, through each
// command that reads it, and never a hang or an abort.
#include "tests/support/NonRegularFiles.h"
#include "tests/support/PngFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kShippedSkin = rsxtest::BinaryDir() + "/bin/skin_anima";

struct _tagKind {
    const char* what;
    std::function<void(const std::string& path, size_t bound)> plant;
    const char* reason;  // what the error says
};

struct _tagReader {
    const char* what;
    const char* file;  // below the skin folder
    size_t bound;      // the reader's size bound
    std::function<std::vector<std::string>(const std::string& skin, const std::string& out)> args;
};

TEST(HostileSkinFiles, EveryKindOfFileThroughEveryReader)
{
    std::vector<_tagKind> kinds = {
        {"oversized",
         [](const std::string& p, size_t bound) {
             // A sparse file: its size is past the bound without writing the bytes.
             rsxtest::WriteFile(p, "");
             fs::resize_file(p, bound + 1);
         },
         "larger than"},
    };
    for (const auto& kind : rsxtest::kNonRegularFiles)
        kinds.push_back({kind.what, [plant = kind.plant](const std::string& p, size_t) { plant(p); }, kind.reason});
    const _tagReader readers[] = {
        {"config", "Config.ini", 1 << 20, [](const std::string& s, const std::string&) {
             return std::vector<std::string>{"config", s};
         }},
        {"languages", "Language.ini", 1 << 20, [](const std::string& s, const std::string&) {
             return std::vector<std::string>{"languages", s};
         }},
        {"translate", "lang/de/LC_MESSAGES/de.mo", 8 << 20, [](const std::string& s, const std::string&) {
             return std::vector<std::string>{"translate", s, "de", "Retry"};
         }},
        {"check-skin of a catalogue", "lang/de/LC_MESSAGES/de.mo", 8 << 20,
         [](const std::string& s, const std::string&) { return std::vector<std::string>{"check-skin", s}; }},
        {"check-skin of a layout", "QuitUI.xml", 4 << 20,
         [](const std::string& s, const std::string&) { return std::vector<std::string>{"check-skin", s}; }},
        {"check-skin of an image", "Sigh.png", 16 << 20,
         [](const std::string& s, const std::string&) { return std::vector<std::string>{"check-skin", s}; }},
        {"render of a layout", "QuitUI.xml", 4 << 20, [](const std::string& s, const std::string& out) {
             return std::vector<std::string>{"render", s, "QuitUI.xml", out};
         }},
    };
    rsxtest::CIsolatedUser user;
    for (const auto& reader : readers) {
        for (const auto& kind : kinds) {
            std::string label = std::string(reader.what) + " / " + kind.what;
            rsxtest::CTempFolder folder;
            std::string skin = folder.Folder() + "skin";
            fs::copy(kShippedSkin, skin, fs::copy_options::recursive);
            std::string path = skin + "/" + reader.file;
            fs::remove(path);
            kind.plant(path, reader.bound);
            rsxtest::ProgramRun run = rsxtest::RunTool(reader.args(skin, folder.Folder() + "out.png"));
            std::string said = run.out + run.err;
            EXPECT_EQ(run.exitCode, 1) << label << ": " << said;
            EXPECT_NE(said.find(reader.file), std::string::npos) << label << ": the error names the file: " << said;
            EXPECT_NE(said.find(kind.reason), std::string::npos) << label << ": " << said;
        }
    }
}

// A layout nested far beyond any real skin is refused with a reason instead of overflowing the stack.
TEST(HostileSkinFiles, DeeplyNestedLayout)
{
    rsxtest::CIsolatedUser user;
    rsxtest::CTempFolder folder;
    std::string skin = folder.Folder() + "skin";
    fs::copy(kShippedSkin, skin, fs::copy_options::recursive);
    std::string layout = "<Window size=\"100,100\">";
    for (int i = 0; i < 100000; ++i)
        layout += "<VerticalLayout>";
    for (int i = 0; i < 100000; ++i)
        layout += "</VerticalLayout>";
    layout += "</Window>";
    rsxtest::WriteFile(skin + "/Deep.xml", layout);

    rsxtest::ProgramRun check = rsxtest::RunTool({"check-skin", skin});
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_NE((check.out + check.err).find("Deep.xml: the layout does not build:"), std::string::npos)
        << check.out << check.err;
    EXPECT_NE((check.out + check.err).find("nested more than 128 levels"), std::string::npos) << check.out;

    rsxtest::ProgramRun render = rsxtest::RunTool({"render", skin, "Deep.xml", folder.Folder() + "deep.png"});
    EXPECT_EQ(render.exitCode, 1) << render.err;
    EXPECT_NE(render.err.find("Deep.xml"), std::string::npos) << render.err;
    EXPECT_NE(render.err.find("nested more than 128 levels"), std::string::npos) << render.err;
}

// A picture's size comes from its PNG header: one larger than 8192 pixels on a side is refused before it is
// decoded (a 20000 x 20000 picture is a few hundred kilobytes on disk and 1.6 GB decoded), by every reader of
// pictures, with a reason that names the file and its size; one of 8192 pixels is still taken.
TEST(HostileSkinFiles, PicturesTooLargeToDecode)
{
    struct _tagCase {
        const char* what;
        const char* picture;  // below the skin folder
        std::uint32_t width, height;
        std::function<std::vector<std::string>(const std::string& skin, const std::string& out)> args;
        int exitCode;
        const char* said;  // in the output; empty: no word of the picture's size
    };
    auto checkSkin = [](const std::string& s, const std::string&) { return std::vector<std::string>{"check-skin", s}; };
    auto render = [](const std::string& s, const std::string& out) {
        return std::vector<std::string>{"render", s, "MainUI.xml", out + "main.png"};
    };
    auto effect = [](const std::string& s, const std::string& out) {
        return std::vector<std::string>{"effect", "2", s + "/Download_Pic1.png", out + "frames"};
    };
    auto effectInWindow = [](const std::string& s, const std::string& out) {
        return std::vector<std::string>{"effect", "2", s + "/Download_Pic1.png", out + "frames", "--in-window",
                                        "--skin", s};
    };
    const _tagCase cases[] = {
        {"check-skin, 20000 x 20000", "Sigh.png", 20000, 20000, checkSkin, 1,
         "(program): image \"Sigh.png\" is 20000 x 20000 pixels, more than the 8192 x 8192 a picture may have"},
        {"check-skin, too wide", "Sigh.png", 8193, 16, checkSkin, 1, "image \"Sigh.png\" is 8193 x 16 pixels"},
        {"check-skin, too tall", "Sigh.png", 16, 8193, checkSkin, 1, "image \"Sigh.png\" is 16 x 8193 pixels"},
        {"check-skin, widest taken", "Sigh.png", 8192, 16, checkSkin, 0, ""},
        {"check-skin, picture of a layout", "Main.png", 20000, 20000, checkSkin, 1,
         "MainUI.xml: image \"Main.png\" is 20000 x 20000 pixels"},
        {"render", "Main.png", 20000, 20000, render, 0, "Main.png: 20000 x 20000 pixels, more than the 8192 x 8192"},
        {"effect", "Download_Pic1.png", 20000, 20000, effect, 1, "Download_Pic1.png: 20000 x 20000 pixels"},
        {"effect in the window", "Download_Pic1.png", 20000, 20000, effectInWindow, 1,
         "Download_Pic1.png: 20000 x 20000 pixels"},
    };
    rsxtest::CIsolatedUser user;
    for (const auto& c : cases) {
        rsxtest::CTempFolder folder;
        std::string skin = folder.Folder() + "skin";
        fs::copy(kShippedSkin, skin, fs::copy_options::recursive);
        ASSERT_TRUE(rsxtest::WriteBlackPng(skin + "/" + c.picture, c.width, c.height)) << c.what;
        rsxtest::ProgramRun run = rsxtest::RunTool(c.args(skin, folder.Folder()));
        std::string said = run.out + run.err;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << said;
        if (*c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        else
            EXPECT_EQ(said.find("pixels"), std::string::npos) << c.what << ": " << said;
    }
}

} // namespace
