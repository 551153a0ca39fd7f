// "Brindlex Restorix", the sample product the demo installs: a small window that says which version is
// installed, where, and from which installer; a click or a key closes it. RSX_SAMPLE_PRODUCT_SECONDS=N closes
// it by itself after N seconds (for unattended runs). It prints one line when it starts, for logs and tests.
#include "sample_product/SampleDuration.h"

#include <SDL.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Window and picture share this size, so the picture is copied without scaling.
constexpr int kWidth = 560;
constexpr int kHeight = 240;

// key=value lines of the installation record beside the program; empty when there is none.
std::map<std::string, std::string> ReadRecord(const fs::path& folder)
{
    std::map<std::string, std::string> record;
    std::ifstream in(folder / kSampleInstallRecord);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first '=', so "folder=/opt/a=b" keeps "/opt/a=b" as its value. Lines
        // without '=' are skipped, and a repeated key keeps its last value.
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            record[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return record;
}

// Needs at least one line, since lines[0] is drawn as the title. Text is not wrapped, so a long
// path is cut off at the picture's edge.
void Paint(cairo_t* cr, const std::vector<std::string>& lines)
{
    cairo_set_source_rgb(cr, 0.09, 0.20, 0.36);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.98, 0.74, 0.18);
    cairo_rectangle(cr, 0, 0, kWidth, 6);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 22);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 24, 48);
    cairo_show_text(cr, lines[0].c_str());
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    for (size_t i = 1; i < lines.size(); ++i) {
        // The baselines run from 94 for the first line below the title to 190 for the fifth,
        // inside the height of 240.
        cairo_move_to(cr, 24, 70 + 24 * static_cast<double>(i));
        cairo_show_text(cr, lines[i].c_str());
    }
}

} // namespace

int main(int, char**)
{
    std::error_code ec;
    // The program's real location leads to the record whatever the current folder is; that folder
    // serves only if the lookup fails.
    fs::path self = fs::canonical("/proc/self/exe", ec);
    fs::path folder = ec ? fs::current_path(ec) : self.parent_path();
    auto record = ReadRecord(folder);
    // Tests with count first, as record[key] alone would add an empty entry. A missing key reads
    // "unknown", which shows the programme answer as "no".
    auto field = [&](const char* key) { return record.count(key) ? record[key] : std::string("unknown"); };
    std::vector<std::string> lines = {
        "Brindlex Restorix " + std::string(kSampleProductVersion),
        "Installed in: " + folder.string(),
        "From: " + field("installer"),
        "Language: " + field("language") + "    Experience programme: " +
            (field("agreeImprove") == "1" ? "yes" : "no"),
        "Installed: " + field("installed"),
        "Click or press a key to close.",
    };
    std::printf("Brindlex Restorix %s started in %s\n", kSampleProductVersion, folder.c_str());
    // Output to a file or pipe is buffered, so without the flush the line could stay unseen until
    // the window closes. It comes before SDL starts and so appears even without a display.
    std::fflush(stdout);

    // Zero means no time limit; atoi also gives 0 for text that is not a number, and a negative
    // value is treated alike further down.
    int seconds = 0;
    if (const char* value = std::getenv("RSX_SAMPLE_PRODUCT_SECONDS"))
        seconds = std::atoi(value);
    // A software picture: a GPU-backed window surface stays black on X servers without acceleration.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "Brindlex Restorix: no display (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Brindlex Restorix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWidth, kHeight, SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "Brindlex Restorix: cannot open a window (%s)\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(picture);
    Paint(cr, lines);
    cairo_destroy(cr);
    // Completes cairo's pending drawing before SDL reads the pixels directly.
    cairo_surface_flush(picture);
    // The surface borrows cairo's memory instead of copying it, so `picture` must outlive `frame`.
    // Both formats hold 32-bit pixels with an unused top byte, and the stride passes on cairo's
    // row length.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(picture), kWidth, kHeight, 32, cairo_image_surface_get_stride(picture),
        SDL_PIXELFORMAT_RGB888);
    // With 5 seconds at tick 300 the deadline is 5300; 0 stands for none.
    const Uint32 until = seconds > 0 ? SDL_GetTicks() + static_cast<Uint32>(seconds) * 1000 : 0;
    bool running = true;
    while (running) {
        // Fetched anew on each pass because SDL may replace the window's surface. Drawing every
        // time also restores a window that was covered.
        if (SDL_Surface* screen = SDL_GetWindowSurface(window)) {
            SDL_BlitSurface(frame, nullptr, screen, nullptr);
            SDL_UpdateWindowSurface(window);
        }
        SDL_Event event;
        // Waits at most 200 ms, so the deadline is checked even when no event arrives, and closing
        // may come about that much late.
        if (SDL_WaitEventTimeout(&event, 200)) {
            if (event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_KEYDOWN)
                running = false;
        }
        // The macro compares by signed difference, so it still works when the tick counter wraps.
        if (until && SDL_TICKS_PASSED(SDL_GetTicks(), until))
            running = false;
    }
    // Freed before the cairo surface that owns its pixels.
    SDL_FreeSurface(frame);
    cairo_surface_destroy(picture);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
