// effect: plays one transition on a picture and writes every frame as a PNG plus a contact sheet, so a
// skin designer can preview the transitions on their own slides. With --in-window the transition plays in
// a real AnimLayout of a download-window-sized window, and the frames written are the pictures that window
// showed, so a publisher sees what users see.
#include "anim_layout/AnimLayout.h"
#include "common/TextHelpers.h"
#include "download_window/DownloadUI.h"
#include "effects/WndEffect.h"
#include "toolkit/UITesting.h"
#include "toolkit/UIlib.h"
#include "tools/ToolCommand.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Upper bound for the contact sheet; WriteContactSheet shrinks frames to fit it and does not
// enlarge small ones.
constexpr int kSheetWidth = 1600;

// Reads a PNG into premultiplied BGRA words through the skin's picture loader (the same size bounds as a skin
// picture); false with a message naming the file when it cannot.
bool LoadPicture(const std::string& path, std::vector<std::uint32_t>& pixels, int& width, int& height,
                 std::string& error)
{
    cairo_surface_t* png = DuiLib::CPaintManagerUI::LoadPngFile(path, error);
    if (!png)
        return false;
    width = cairo_image_surface_get_width(png);
    height = cairo_image_surface_get_height(png);
    if (width < kMinEffectSide || height < kMinEffectSide) {
        error = "'" + path + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; sides must be at least " + std::to_string(kMinEffectSide);
        cairo_surface_destroy(png);
        return false;
    }
    // Zeroed because cairo_paint blends over what is there; on transparent black the result is the
    // picture itself.
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    // Painting onto an ARGB32 surface over our buffer turns any PNG format into premultiplied BGRA.
    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                  CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    // The flush makes sure the drawing has reached pixels. The status is read while the context
    // still exists; cairo keeps the first error, so one check covers the drawing calls before it.
    cairo_surface_flush(target);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(png);
    if (!ok)
        error = "cannot convert '" + path + "'";
    return ok;
}

// Expects width * height premultiplied words with no padding between rows. The surface only
// borrows the buffer, so destroying it leaves the pixels with the caller. The pointer is not const
// because cairo's interface asks for a writable one.
bool WritePicture(const std::string& path, std::uint32_t* pixels, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// Collects every shown frame; the tool's clock makes every pass of the play loop compute one frame.
class CFrameCollector : public IUIEffectCallBack {
public:
    // Keeps only a pointer, so the buffer must outlive the collector and must not be resized while
    // effects run.
    CFrameCollector(const std::uint32_t* pixels, std::size_t count) : pixels_(pixels), count_(count) {}
    void OnEffectBegin(const void*, std::uint32_t) override {}
    void OnEffectEnd(const void*, std::uint32_t) override {}
    // Copies the whole buffer, because the next frame is drawn over it. A 650 x 396 picture costs
    // about 1 MB per frame.
    void OnEffectDraw() override { frames.emplace_back(pixels_, pixels_ + count_); }
    std::vector<std::vector<std::uint32_t>> frames;

private:
    const std::uint32_t* pixels_;
    std::size_t count_;
};

bool WriteContactSheet(const std::string& path, std::vector<std::vector<std::uint32_t>>& frames, int width, int height)
{
    int count = static_cast<int>(frames.size());
    // A near-square grid: 20 frames have a root of about 4.47, so 5 columns, and (20 + 4) / 5 = 4
    // rows. The lower bound of 1 keeps an empty list from dividing by zero.
    int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    int rows = (count + columns - 1) / columns;
    const int gap = 4;
    // The gaps are taken off before dividing. For 5 columns of 650 x 396 frames: (1600 - 24) /
    // 3250 = 0.485, cells of 315 x 192, and a sheet 5 * 315 + 24 = 1599 wide. Small pictures stay
    // at scale 1 and give a narrower sheet.
    double scale = std::min(1.0, (kSheetWidth - gap * (columns + 1)) / static_cast<double>(columns * width));
    int cellW = std::max(1, static_cast<int>(width * scale)), cellH = std::max(1, static_cast<int>(height * scale));
    int sheetW = columns * cellW + gap * (columns + 1), sheetH = rows * cellH + gap * (rows + 1);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheetW, sheetH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.28);
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        int x = gap + (i % columns) * (cellW + gap), y = gap + (i / columns) * (cellH + gap);
        cairo_surface_t* frame = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(frames[i].data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
        // Save and restore keep one cell's translation and scale from adding to the next. The
        // cell's background is filled before the scale is set, so its rectangle is in sheet
        // pixels.
        cairo_save(cr);
        cairo_rectangle(cr, x, y, cellW, cellH);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.55); // transparent parts of a frame show as this grey
        cairo_fill(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, frame, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(frame);
    }
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(sheet);
    return ok;
}

// The download window's place of the carousel: AnimLayout at 650 x 396 on top of a 650 x 520 window with
// round corners, a white background and the progress panel's area below.
constexpr const char* kPreviewLayout =
    "<Window size=\"650,520\" roundcorner=\"20,20\">"
    "<VerticalLayout bkcolor=\"#FFFFFFFF\" borderround=\"20,20\"><Container height=\"520\">"
    "<AnimLayout name=\"AnimLayout\" float=\"true\" pos=\"0,0,650,396\"/>"
    "<HorizontalLayout float=\"true\" pos=\"0,396,650,520\" bkcolor=\"#FFF3F4F6\"/>"
    "</Container></VerticalLayout></Window>";

using namespace DuiLib;


// Copies row by row because a cairo surface may pad its rows: at 650 pixels a row holds 2600
// bytes, but the stride can be larger. The words come out tightly packed, as WritePicture needs
// them.
std::vector<std::uint32_t> PictureWords(HBITMAP picture)
{
    cairo_surface_flush(picture);
    int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&words[static_cast<std::size_t>(y) * width], data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    return words;
}

// Plays `number` in an AnimLayout of a window and writes what the window showed: every frame of the play,
// then the window's normal painting right after it.
int RunEffectInWindow(long number, const std::string& picturePath, const std::filesystem::path& outDir,
                      const std::string& skinDir, bool onScreen)
{
    std::error_code ec;
    std::filesystem::path picture = std::filesystem::absolute(picturePath, ec);
    // The window would show a picture it cannot load as nothing at all.
    std::string loadError;
    cairo_surface_t* loaded = CPaintManagerUI::LoadPngFile(picture.string(), loadError);
    if (!loaded)
        return ToolFail(loadError);
    cairo_surface_destroy(loaded);
    std::wstring resources, layout;
    std::filesystem::path imageName;
    // Without a skin the picture's own folder becomes the resource folder and the layout is the
    // XML text itself; with one, the layout is a file of the skin.
    if (skinDir.empty()) {
        resources = Utf8ToWide(picture.parent_path().string());
        imageName = picture.filename();
        layout = Utf8ToWide(kPreviewLayout);
    } else {
        std::filesystem::path skin = std::filesystem::canonical(skinDir, ec);
        if (ec || !std::filesystem::is_regular_file(skin / "DownloadUI.xml", ec))
            return ToolFail("'" + skinDir + "' is not a skin folder with DownloadUI.xml");
        // Both paths are canonical, with links resolved, so they can be compared as text: a
        // picture in the skin's img folder becomes img/a.png, while one next to the skin folder
        // becomes ../a.png and is refused.
        imageName = std::filesystem::canonical(picture, ec).lexically_relative(skin);
        if (ec || imageName.empty() || *imageName.begin() == "..")
            return ToolFail("with --skin the picture must be a file of the skin folder");
        resources = Utf8ToWide(skin.string());
        layout = L"DownloadUI.xml";
    }
    if (resources.empty() || imageName.empty())
        return ToolFail("the picture's path must be valid UTF-8");

    // Offscreen unless a person is to watch: SDL's offscreen driver runs the same window code without a display.
    if (!onScreen)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string noDisplay;
    if (onScreen && !CPaintManagerUI::ConnectDisplay(&noDisplay))
        return ToolFail(noDisplay);
    // Resource folder and control classes must be in place before Create, which builds the layout
    // and needs to know the AnimLayout element.
    CPaintManagerUI::SetResourcePath(resources);
    RegisterAnimLayout(CToolkitContext::Current().Controls());
    RegisterDownloadWindowControls(CToolkitContext::Current().Controls());
    auto window = std::make_unique<CLayoutWindow>(layout, L"RestorixEffectPreview");
    if (!window->Create(nullptr, L"Restorix effect preview", UI_WNDSTYLE_DIALOG, 0, 40, 40, 650, 520))
        return ToolFail("cannot open the preview window" + (window->GetBuildError().empty() ? "" : ": " + window->GetBuildError()));
    HWND hWnd = window->GetHWND();
    HRGN region = CreateRoundRectRgn(0, 0, 651, 521, 20, 20);
    SetWindowRgn(hWnd, region, true);
    DeleteObject(region);
    window->ShowWindow(true);
    // The condition never holds, so the pump runs to its limit, which lets the window handle its
    // first events before the hook is set.
    UITesting::PumpUntil([] { return false; }, 3);
    auto* anim = static_cast<AnimLayout*>(window->pm.FindControl(L"AnimLayout"));
    if (!anim)
        return ToolFail("the layout has no control named AnimLayout");
    if (!onScreen) {
        // A clock that moves one frame interval per reading: every frame is shown once, without waiting.
        auto now = std::make_shared<std::uint64_t>(0);
        // The counter is shared with the lambda because the manager moves into the control and
        // outlives this block. Successive readings give 50, 100, 150, and the wait function does
        // nothing.
        anim->SetEffectManager(std::make_unique<CWndEffect>([now] { return *now += 50; }, [](std::uint32_t) {}));
    }

    // The hook fills these by reference, so it is removed before they go out of scope. While
    // playing is set a changed picture goes to frames; otherwise it replaces after, which thus
    // ends up with the last normal painting.
    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<std::uint32_t> after;
    bool playing = false;
    int width = 0, height = 0;
    UITesting::SetPresentHook([&](HWND shown, HBITMAP picture) {
        if (shown != hWnd)
            return;
        width = cairo_image_surface_get_width(picture);
        height = cairo_image_surface_get_height(picture);
        std::vector<std::uint32_t> words = PictureWords(picture);
        // On screen the loop repaints every millisecond; a frame is what changed.
        if (playing && (frames.empty() || frames.back() != words))
            frames.push_back(std::move(words));
        else if (!playing)
            after = std::move(words);
    });
    // Set while playing is still false, so a repaint for the new picture does not count as a
    // frame.
    anim->SetBkImage(L"file='" + Utf8ToWide(imageName.generic_string()) + L"'");
    playing = true;
    // The flag is cleared as soon as StartEffect returns, so that call has to play the transition
    // to its end.
    bool played = anim->StartEffect(static_cast<std::uint32_t>(number));
    playing = false;
    // Taken before the closing picture is appended: with 12 played frames, indexes 0 to 11 become
    // frame-0001.png to frame-0012.png and index 12 becomes after.png.
    std::size_t playedFrames = frames.size();
    UITesting::PumpUntil([] { return false; }, 3);
    if (!after.empty())
        frames.push_back(std::move(after));
    // Hook and window are taken down before played is tested, so the failure path leaves neither
    // behind.
    UITesting::SetPresentHook(nullptr);
    DestroyWindow(hWnd);
    if (!played)
        return ToolFail("effect " + std::to_string(number) + " cannot play on this picture in the window");

    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        if (i < playedFrames)
            std::snprintf(name, sizeof name, "frame-%04zu.png", i + 1);
        else
            std::snprintf(name, sizeof name, "after.png");
        if (!WritePicture((outDir / name).string(), frames[i].data(), width, height))
            return ToolFail("cannot write " + (outDir / name).string());
        if (i >= playedFrames)
            break;
    }
    // The closing picture is in the list, so it takes the last cell; the count printed below
    // leaves it out.
    if (!WriteContactSheet((outDir / "contact-sheet.png").string(), frames, width, height))
        return ToolFail("cannot write the contact sheet");
    std::cout << playedFrames << " frames of effect " << number << " shown in the window written to "
              << outDir.string() << "\n";
    return 0;
}

// Two ways share the argument checks and the output folder: with --in-window RunEffectInWindow
// takes over, otherwise the effect manager works straight on a pixel buffer and CFrameCollector
// copies each drawn frame.
int RunEffect(_tagToolRun&, const std::vector<std::string>& args)
{
    const char* usage = "usage: restorix-tool effect NUMBER PICTURE.png OUT_DIR [--leaving | --in-window [--skin SKIN_DIR] [--on-screen]]";
    std::vector<std::string> positional;
    bool leaving = false, inWindow = false, onScreen = false;
    std::string skinDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--leaving")
            leaving = true;
        else if (arg == "--in-window")
            inWindow = true;
        else if (arg == "--on-screen")
            onScreen = true;
        else if (arg == "--skin" && i + 1 < args.size())
            skinDir = args[++i];
        else
            positional.push_back(arg);
    }
    // --skin and --on-screen are accepted only with --in-window, and --leaving only without it. An
    // unknown option lands among the positional arguments and counts towards their three.
    if (positional.size() != 3 || (inWindow && leaving) || (!inWindow && (onScreen || !skinDir.empty())))
        return ToolFail(usage, 2);
    char* end = nullptr;
    long number = std::strtol(positional[0].c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused. An empty string would also end at the terminator, hence its own test; a number too
    // large is clamped and fails the range.
    if (positional[0].empty() || *end != '\0' || number < 2 || number > 85)
        return ToolFail("NUMBER must be an effect number from 2 to 85", 2);

    std::filesystem::path outDir = positional[2];
    std::error_code ec;
    // create_directories reports false for a folder that already exists, so the outcome is judged
    // by is_directory instead.
    std::filesystem::create_directories(outDir, ec);
    if (!std::filesystem::is_directory(outDir, ec))
        return ToolFail("cannot create the folder '" + outDir.string() + "'");
    if (inWindow)
        return RunEffectInWindow(number, positional[1], outDir, skinDir, onScreen);

    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    std::string error;
    if (!LoadPicture(positional[1], pixels, width, height, error))
        return ToolFail(error);
    // A clock that moves one frame interval per reading plays every frame without waiting.
    std::uint64_t now = 0;
    // Refers to now, which is declared first so that it outlives the manager.
    CWndEffect manager([&now] { return now += 50; }, [](std::uint32_t) {});
    EffectRequest request;
    request.owner = &pixels;
    request.width = width;
    request.height = height;
    // The same buffer is the picture going in and the canvas the frames are drawn on, so the
    // collector reads from it too.
    request.pixels = pixels.data();
    request.effectNumber = static_cast<std::uint32_t>(number);
    // Has to equal the clock's step of 50, or frames could be skipped or repeated.
    request.frameInterval = 50;
    request.entering = leaving ? 0 : 1;
    if (!manager.AddAnimation(request))
        return ToolFail("cannot start effect " + std::to_string(number) + " on this picture");
    CFrameCollector collector(pixels.data(), pixels.size());
    manager.RunAnimations(&collector);

    for (std::size_t i = 0; i < collector.frames.size(); ++i) {
        // 32 bytes suffice for any 64-bit count: 6 characters, at most 20 digits, 4 for the ending
        // and the terminator make 31.
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04zu.png", i + 1);
        if (!WritePicture((outDir / name).string(), collector.frames[i].data(), width, height))
            return ToolFail("cannot write " + (outDir / name).string());
    }
    if (!WriteContactSheet((outDir / "contact-sheet.png").string(), collector.frames, width, height))
        return ToolFail("cannot write the contact sheet");
    std::cout << collector.frames.size() << " frames of effect " << number << (leaving ? " (leaving)" : " (entering)")
              << " written to " << outDir.string() << "\n";
    return 0;
}

} // namespace

RSX_TOOL_COMMAND(effect, "effect", "NUMBER PICTURE.png OUT_DIR [--leaving | --in-window [--skin SKIN_DIR] [--on-screen]]",
                 "play a transition on a picture (--in-window: in the download window's AnimLayout, offscreen "
                 "unless --on-screen); writes frame-0001.png ... and contact-sheet.png", RunEffect);
