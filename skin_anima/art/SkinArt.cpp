/*
 * Draws each named picture by handing a painter a cairo context on a blank surface, then writes
 * the result as a PNG or, in compare mode, checks it against the PNG already in the folder. The
 * folder, the mode and the failure count are globals, so the setters must run before the first
 * Draw and WriteFailures is read after the last. A failure is reported and counted, and the
 * remaining pictures are still processed. The other functions are shared drawing helpers that work
 * on the context they are given; ProductMark and Badge restore its state, while the rest leave
 * their colour or pen settings behind.
 */
#include "skin_anima/art/SkinArt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace skinart {

namespace {

std::string g_outDir = ".";
bool g_compareOnly = false;
// Rises by at most one per Draw call and is never reset.
int g_failures = 0;

// Cairo's PNG writer calls this repeatedly with consecutive chunks; closure must point to the
// vector that collects them.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The closure is a cursor of next byte and bytes left. Cairo expects exactly length bytes, so a
// request for 12 with 10 left fails and consumes nothing.
cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* rest = static_cast<std::pair<const unsigned char*, size_t>*>(closure);
    if (rest->second < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, rest->first, length);
    rest->first += length;
    rest->second -= length;
    return CAIRO_STATUS_SUCCESS;
}

// Counts the pixels of two decoded pictures that differ; -1 when their sizes or formats differ. PNG files
// are compared decoded because the encoder's bytes change with the zlib and libpng versions.
long DifferentPixels(cairo_surface_t* a, cairo_surface_t* b)
{
    int w = cairo_image_surface_get_width(a);
    int h = cairo_image_surface_get_height(a);
    // The loop below indexes both buffers with the size of a, so unequal pictures must be turned
    // away before it.
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b) ||
        cairo_image_surface_get_format(a) != cairo_image_surface_get_format(b))
        return -1;
    // Cairo requires a flush before the pixel memory is read directly, or pending drawing could be
    // missed.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    // Rows may be padded, so each surface is stepped by its own stride.
    int sa = cairo_image_surface_get_stride(a);
    int sb = cairo_image_surface_get_stride(b);
    long differ = 0;
    // The redrawn picture comes from an 8-bit ARGB32 surface, and the formats are equal by now, so
    // a pixel is four bytes. A pixel counts once however many channels differ, and a difference of
    // one level is enough.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::memcmp(pa + y * sa + x * 4, pb + y * sb + x * 4, 4) != 0)
                ++differ;
    return differ;
}

// Compares the drawn picture, after the PNG round trip the shipped file went through, with the file.
void Compare(cairo_surface_t* drawn, const std::string& path)
{
    std::vector<unsigned char> png;
    cairo_surface_t* shipped = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns an error surface instead of null, so the status has to be checked
    // and the surface still destroyed.
    if (cairo_surface_status(shipped) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "rsx-draw-skin: %s: cannot read the picture\n", path.c_str());
        ++g_failures;
        cairo_surface_destroy(shipped);
        return;
    }
    cairo_surface_t* redrawn = nullptr;
    // Encoding to memory and decoding again puts the drawing through the same PNG reader as the
    // shipped file, so the two can be compared format for format.
    if (cairo_surface_write_to_png_stream(drawn, AppendBytes, &png) == CAIRO_STATUS_SUCCESS) {
        // The cursor points into png, which must stay unchanged until the decoder returns.
        std::pair<const unsigned char*, size_t> rest{png.data(), png.size()};
        redrawn = cairo_image_surface_create_from_png_stream(ReadBytes, &rest);
    }
    // A failed encode or decode also yields -1 and so counts as a failure.
    long differ = redrawn && cairo_surface_status(redrawn) == CAIRO_STATUS_SUCCESS ? DifferentPixels(redrawn, shipped) : -1;
    if (differ != 0) {
        if (differ < 0)
            std::fprintf(stderr, "rsx-draw-skin: %s: size or format differs from its drawing\n", path.c_str());
        else
            std::fprintf(stderr, "rsx-draw-skin: %s: %ld pixels differ from its drawing\n", path.c_str(), differ);
        ++g_failures;
    }
    if (redrawn)
        cairo_surface_destroy(redrawn);
    // The drawn surface belongs to Draw, which destroys it.
    cairo_surface_destroy(shipped);
}

} // namespace

// Draw adds the slash itself. The folder must already exist, as nothing here creates it.
void SetOutputFolder(const std::string& folder) { g_outDir = folder; }

void SetCompareOnly(bool compare) { g_compareOnly = compare; }

// In compare mode this counts differing and unreadable pictures. The tool's main turns anything
// above zero into exit code 1.
int WriteFailures() { return g_failures; }

void Draw(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint)
{
    // A new ARGB32 surface is fully transparent, so whatever a painter leaves untouched is
    // transparent in the PNG. The context is new for each picture too, so no clip, colour or pen
    // carries over to the next.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    std::string path = g_outDir + "/" + name;
    if (g_compareOnly)
        Compare(surface, path);
    else if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "rsx-draw-skin: cannot write %s\n", path.c_str());
        ++g_failures;
    }
    cairo_surface_destroy(surface);
}

void SetColor(cairo_t* cr, const _tagColor& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Adds the outline to the current path without painting it. Cairo joins the four corner arcs with
// straight lines. The radius must not exceed half the shorter side; at exactly half, such as a
// height of 50 with r = 25, the ends become semicircles.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without this, a current point left by earlier drawing would be joined to the first corner by
    // a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void SetGradient(cairo_t* cr, double x0, double y0, double x1, double y1, const _tagColor& a, const _tagColor& b)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, a.r, a.g, a.b, a.a);
    cairo_pattern_add_color_stop_rgba(g, 1, b.r, b.g, b.b, b.a);
    cairo_set_source(cr, g);
    // The context holds its own reference to the pattern, so ours can be released before anything
    // is filled.
    cairo_pattern_destroy(g);
}

void BrandGradient(cairo_t* cr, double w, double h)
{
    // The axis runs diagonally from the top left to (w, h). This only sets the source; the caller
    // still has to fill a shape.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(g, 0, kBrandA.r, kBrandA.g, kBrandA.b);
    cairo_pattern_add_color_stop_rgb(g, 1, kBrandB.r, kBrandB.g, kBrandB.b);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

void Text(cairo_t* cr, const char* text, double size, bool bold, double x, double y, const _tagColor& c, bool centred)
{
    // The glyphs come from the fonts installed on the machine. A substitute or another version of
    // this font changes pixels, which compare mode reports.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    SetColor(cr, c);
    // Centring uses the visible ink, not the advance. With x = 100, width 40 and bearing 2 the
    // origin is 78, so the ink runs from 80 to 120. The y value is the baseline in both cases.
    cairo_move_to(cr, centred ? x - ext.width / 2 - ext.x_bearing : x, y);
    cairo_show_text(cr, text);
    // Leave no current point, so the next arc does not start with a line from the text's end.
    cairo_new_path(cr);
}

void ProductMark(cairo_t* cr, double cx, double cy, double size)
{
    // The mark is laid out on a 64-unit square around the origin. A size of 76 scales it by
    // 1.1875, so the disc's radius of 32 becomes 38 and the 4-unit pen 4.75.
    double s = size / 64.0;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, s, s);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    cairo_arc(cr, 0, 0, 32, 0, 2 * M_PI);
    cairo_fill(cr);
    // Arrow ring.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 0, 0, 23, -M_PI * 0.95, M_PI * 0.62);
    cairo_stroke(cr);
    // The arrow head sits where the arc starts, at about (-22.7, -3.6). RestoreRing uses the same
    // offsets scaled by its radius over 23, so the two arrows must be changed together.
    double ax = 23 * std::cos(-M_PI * 0.95), ay = 23 * std::sin(-M_PI * 0.95);
    cairo_move_to(cr, ax - 7, ay - 4);
    cairo_line_to(cr, ax + 1, ay + 3);
    cairo_line_to(cr, ax + 5, ay - 7);
    cairo_stroke(cr);
    // Drive.
    RoundRect(cr, -13, -9, 26, 18, 4);
    cairo_fill(cr);
    SetColor(cr, kBrandA);
    cairo_arc(cr, 7, 3, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, -9, 2, 10, 2.2);
    cairo_fill(cr);
    cairo_restore(cr);
}

void BrandHeader(cairo_t* cr, int w, double headerH)
{
    BrandGradient(cr, w, headerH);
    cairo_rectangle(cr, 0, 0, w, headerH);
    cairo_fill(cr);
    // Soft rings for depth.
    for (int i = 0; i < 3; ++i) {
        // The circles are not cut off at the header: with headerH = 236 the first reaches down to
        // y 416. They vanish below it only because the callers have already painted a white body,
        // so that order matters.
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + 0.02 * i);
        cairo_arc(cr, w - 60 + i * 14, headerH + 30 - i * 30, 150 - i * 40, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
    cairo_arc(cr, 40, -30, 120, 0, 2 * M_PI);
    cairo_fill(cr);
    // Gentle wave into the body.
    SetColor(cr, kBody);
    // The wave covers the bottom of the header with the body colour, from 18 pixels above its end
    // on the left to 8 on the right. Going 2 pixels past the end leaves no seam.
    cairo_move_to(cr, 0, headerH - 18);
    cairo_curve_to(cr, w * 0.3, headerH + 6, w * 0.7, headerH - 30, w, headerH - 8);
    cairo_line_to(cr, w, headerH + 2);
    cairo_line_to(cr, 0, headerH + 2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void WindowHairline(cairo_t* cr, int w, int h, double radius)
{
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_set_line_width(cr, 1);
    // The half-pixel inset centres the 1 pixel pen on the outermost pixels, so straight edges are
    // one crisp row instead of two blurred ones.
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    cairo_stroke(cr);
}

void ButtonFace(cairo_t* cr, int w, int h, double radius, const _tagColor& fill, const _tagColor& border)
{
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    SetColor(cr, fill);
    cairo_fill_preserve(cr);
    if (border.a > 0) {
        SetColor(cr, border);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else {
        // cairo_fill_preserve kept the outline, which would otherwise become part of the caller's
        // next shape.
        cairo_new_path(cr);
    }
}

void CaptionButton(cairo_t* cr, int size, bool close, bool light, int state)
{
    if (state > 0) {
        // A dark-glyph close button gets a red back, deeper when pushed. Light buttons get a
        // translucent white one and the dark minimise button a translucent black one.
        _tagColor back = close && !light ? Hex(0xE5484D) : (light ? Hex(0xFFFFFF, state == 1 ? 0.18 : 0.28)
                                                                  : Hex(0x000000, state == 1 ? 0.06 : 0.12));
        if (close && !light && state == 2)
            back = Hex(0xC93C40);
        RoundRect(cr, 2, 2, size - 4, size - 4, 5);
        SetColor(cr, back);
        cairo_fill(cr);
    }
    // The red back needs a white cross, so the dark close button changes its glyph colour as soon
    // as it is hot.
    bool white = light || (close && state > 0);
    cairo_set_source_rgba(cr, white ? 1 : kMuted.r, white ? 1 : kMuted.g, white ? 1 : kMuted.b, 1);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double c = size / 2.0, d = 5;
    if (close) {
        cairo_move_to(cr, c - d, c - d);
        cairo_line_to(cr, c + d, c + d);
        cairo_move_to(cr, c + d, c - d);
        cairo_line_to(cr, c - d, c + d);
    } else {
        // At size 30 the line is centred on y 15.5, the middle of a pixel row, which keeps it
        // sharp.
        cairo_move_to(cr, c - d, c + 0.5);
        cairo_line_to(cr, c + d, c + 0.5);
    }
    cairo_stroke(cr);
}

// Here x and y are the top left of the badge's square, whereas ProductMark takes a centre. The
// alpha of both colours is ignored. A glyph of 0, or one without a case, leaves a plain disc for
// the caller to draw on.
void Badge(cairo_t* cr, double x, double y, double size, const _tagColor& a, const _tagColor& b, char glyph)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, size, size);
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
    cairo_arc(cr, size / 2.0, size / 2.0, size / 2.0 - 1, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double c = size / 2.0;
    switch (glyph) {
    case '?':
        cairo_set_line_width(cr, size * 0.09);
        // The hook sweeps clockwise from 189 to 63 degrees, and the line that follows joins its
        // end to the stem. At size 48 the stem ends at y 28.8 and the dot is centred at 35.5.
        cairo_arc(cr, c, c - size * 0.09, size * 0.14, M_PI * 1.05, M_PI * 2.35);
        cairo_line_to(cr, c, c + size * 0.1);
        cairo_stroke(cr);
        cairo_arc(cr, c, c + size * 0.24, size * 0.055, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case '!':
        cairo_set_line_width(cr, size * 0.1);
        cairo_move_to(cr, c, c - size * 0.24);
        cairo_line_to(cr, c, c + size * 0.07);
        cairo_stroke(cr);
        cairo_arc(cr, c, c + size * 0.24, size * 0.06, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case 'x':
        cairo_set_line_width(cr, size * 0.1);
        cairo_move_to(cr, c - size * 0.17, c - size * 0.17);
        cairo_line_to(cr, c + size * 0.17, c + size * 0.17);
        cairo_move_to(cr, c + size * 0.17, c - size * 0.17);
        cairo_line_to(cr, c - size * 0.17, c + size * 0.17);
        cairo_stroke(cr);
        break;
    case 'v':
        cairo_set_line_width(cr, size * 0.1);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, c - size * 0.21, c + size * 0.01);
        cairo_line_to(cr, c - size * 0.06, c + size * 0.16);
        cairo_line_to(cr, c + size * 0.22, c - size * 0.14);
        cairo_stroke(cr);
        break;
    default:
        break;
    }
    // Brings back the caller's origin, source, pen width, cap and join.
    cairo_restore(cr);
}

} // namespace skinart
