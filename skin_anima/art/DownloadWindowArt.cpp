// The pictures of the download window: the four feature slides of the carousel, the backdrop of the
// progress panel, the backgrounds of the download-failed, complete and installation-failed pages, and
// their small parts (brand title, minimise glyph for the light page, progress bar).
#include "skin_anima/art/SkinArt.h"

#include <cmath>
#include <string>

namespace skinart {

namespace {

// Geometry shared with DownloadUI.xml: the carousel ("AnimLayout") covers the top of the window, the
// progress panel the rest; the caption column starts at x = 264.
constexpr int kWindowW = 650;
constexpr int kWindowH = 520;
constexpr int kSlideW = 650;
constexpr int kSlideH = 396;
constexpr int kPanelH = kWindowH - kSlideH;
constexpr int kProgressW = 566;
constexpr int kProgressH = 8;
constexpr double kCaptionX = 264;
constexpr double kCorner = 10;
// Centre and radius of the round stage every slide's illustration stands on.
constexpr double kStageX = 138, kStageY = 198, kStageR = 92;

// Soft drop shadow under a rounded shape, in the brand's blue.
void SoftShadow(cairo_t* cr, double x, double y, double w, double h, double r)
{
    for (int i = 4; i >= 1; --i) {
        cairo_set_source_rgba(cr, 0.11, 0.25, 0.55, 0.035);
        RoundRect(cr, x - i, y + 2 + i, w + 2 * i, h + i, r + i);
        cairo_fill(cr);
    }
}

// Fills the current path white and draws its hairline edge.
void FillWhiteWithEdge(cairo_t* cr)
{
    SetColor(cr, kBody);
    cairo_fill_preserve(cr);
    SetColor(cr, kLine);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A white card with a soft shadow and a hairline edge.
void Card(cairo_t* cr, double x, double y, double w, double h, double r)
{
    SoftShadow(cr, x, y, w, h, r);
    RoundRect(cr, x, y, w, h, r);
    FillWhiteWithEdge(cr);
}

void Stroke(cairo_t* cr, const _tagColor& c, double width)
{
    SetColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// A hard drive seen from the front: body, a seam and a status light.
void Drive(cairo_t* cr, double cx, double cy, double w, double h, const _tagColor& body, const _tagColor& detail)
{
    RoundRect(cr, cx - w / 2, cy - h / 2, w, h, h * 0.22);
    SetColor(cr, body);
    cairo_fill(cr);
    SetColor(cr, detail);
    cairo_rectangle(cr, cx - w / 2 + w * 0.12, cy + h * 0.12, w * 0.42, h * 0.1);
    cairo_fill(cr);
    cairo_arc(cr, cx + w / 2 - w * 0.16, cy + h * 0.17, h * 0.08, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, detail.r, detail.g, detail.b, 0.25);
    cairo_rectangle(cr, cx - w / 2, cy - h * 0.08, w, 1.5);
    cairo_fill(cr);
}

// The product's circular "restore" arrow: an open ring with an arrow head at its start.
void RestoreRing(cairo_t* cr, double cx, double cy, double r, double width, const _tagColor& c)
{
    cairo_new_path(cr);
    double start = -M_PI * 0.95;
    cairo_arc(cr, cx, cy, r, start, M_PI * 0.62);
    Stroke(cr, c, width);
    double ax = cx + r * std::cos(start), ay = cy + r * std::sin(start);
    double k = r / 23.0;
    cairo_move_to(cr, ax - 7 * k, ay - 4 * k);
    cairo_line_to(cr, ax + 1 * k, ay + 3 * k);
    cairo_line_to(cr, ax + 5 * k, ay - 7 * k);
    Stroke(cr, c, width);
}

void Magnifier(cairo_t* cr, double cx, double cy, double r, double width, const _tagColor& c)
{
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    Stroke(cr, c, width);
    double d = r * 0.72;
    cairo_move_to(cr, cx + d + width * 0.4, cy + d + width * 0.4);
    cairo_line_to(cr, cx + d + r * 0.75, cy + d + r * 0.75);
    Stroke(cr, c, width * 1.5);
}

// A four-pointed sparkle.
void Sparkle(cairo_t* cr, double x, double y, double size, const _tagColor& c)
{
    double s = size / 2, t = size * 0.12;
    cairo_move_to(cr, x, y - s);
    cairo_curve_to(cr, x + t, y - t, x + t, y - t, x + s, y);
    cairo_curve_to(cr, x + t, y + t, x + t, y + t, x, y + s);
    cairo_curve_to(cr, x - t, y + t, x - t, y + t, x - s, y);
    cairo_curve_to(cr, x - t, y - t, x - t, y - t, x, y - s);
    cairo_close_path(cr);
    SetColor(cr, c);
    cairo_fill(cr);
}

// A document with a folded corner and a coloured band carrying its file type.
void FileTile(cairo_t* cr, double x, double y, double w, double h, const _tagColor& c, const char* type)
{
    double fold = w * 0.3;
    SoftShadow(cr, x, y, w, h, 5);
    cairo_move_to(cr, x + 5, y);
    cairo_line_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w, y + fold);
    cairo_line_to(cr, x + w, y + h - 5);
    cairo_arc(cr, x + w - 5, y + h - 5, 5, 0, M_PI / 2);
    cairo_line_to(cr, x + 5, y + h);
    cairo_arc(cr, x + 5, y + h - 5, 5, M_PI / 2, M_PI);
    cairo_line_to(cr, x, y + 5);
    cairo_arc(cr, x + 5, y + 5, 5, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    FillWhiteWithEdge(cr);
    // Folded corner.
    cairo_move_to(cr, x + w - fold, y);
    cairo_line_to(cr, x + w - fold, y + fold - 3);
    cairo_arc_negative(cr, x + w - fold + 3, y + fold - 3, 3, M_PI, M_PI / 2);
    cairo_line_to(cr, x + w, y + fold);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.35);
    cairo_fill(cr);
    // Type band and two text lines.
    RoundRect(cr, x + w * 0.14, y + h * 0.52, w * 0.72, h * 0.26, 3);
    SetColor(cr, c);
    cairo_fill(cr);
    Text(cr, type, h * 0.17, true, x + w / 2, y + h * 0.71, kBody, true);
    cairo_set_source_rgba(cr, kBorder.r, kBorder.g, kBorder.b, 1);
    cairo_rectangle(cr, x + w * 0.14, y + h * 0.22, w * 0.4, 2.5);
    cairo_rectangle(cr, x + w * 0.14, y + h * 0.34, w * 0.56, 2.5);
    cairo_fill(cr);
}

// The round stage: a pale halo, a ring and the brand-coloured disc.
void Stage(cairo_t* cr)
{
    cairo_arc(cr, kStageX, kStageY, kStageR + 28, 0, 2 * M_PI);
    SetColor(cr, Hex(0xEEF3FE));
    cairo_fill(cr);
    cairo_arc(cr, kStageX, kStageY, kStageR + 14, 0, 2 * M_PI);
    SetColor(cr, Hex(0xDCE7FD, 0.7));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_arc(cr, kStageX, kStageY, kStageR, 0, 2 * M_PI);
    SetGradient(cr, kStageX - kStageR, kStageY - kStageR, kStageX + kStageR, kStageY + kStageR, kBrandA, kBrandB);
    cairo_fill(cr);
    // Light from the upper left.
    cairo_save(cr);
    cairo_arc(cr, kStageX, kStageY, kStageR, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_arc(cr, kStageX - 70, kStageY - 80, 110, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Which of the four slides is showing, as dots under the caption.
void SlideDots(cairo_t* cr, int active)
{
    double x = kCaptionX, y = 286;
    for (int i = 1; i <= 4; ++i) {
        double w = i == active ? 22 : 8;
        RoundRect(cr, x, y, w, 8, 4);
        SetColor(cr, i == active ? kAccent : Hex(0xD5DCE8));
        cairo_fill(cr);
        x += w + 8;
    }
}

// White backdrop with the window's rounded top corners; the panel below continues the window.
void SlideBackdrop(cairo_t* cr)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, kSlideW - kCorner, kCorner, kCorner, -M_PI / 2, 0);
    cairo_line_to(cr, kSlideW, kSlideH);
    cairo_line_to(cr, 0, kSlideH);
    cairo_arc(cr, kCorner, kCorner, kCorner, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_clip(cr);
    SetColor(cr, kBody);
    cairo_paint(cr);
    // A faint wash in the brand's colours toward the far corner.
    cairo_arc(cr, kSlideW + 40, -60, 260, 0, 2 * M_PI);
    SetColor(cr, Hex(0xF5F8FE));
    cairo_fill(cr);
    cairo_arc(cr, kSlideW + 40, -60, 180, 0, 2 * M_PI);
    SetColor(cr, Hex(0xEEF4FD));
    cairo_fill(cr);
}

// Slide 1: recovery from hard drives and removable devices. A drive inside the restore arrow, with a USB
// stick, a memory card and recovered files around it.
void SlideRecovery(cairo_t* cr)
{
    Stage(cr);
    RestoreRing(cr, kStageX, kStageY, 58, 7, kBody);
    Drive(cr, kStageX, kStageY, 66, 42, kBody, kBrandA);

    // USB stick, upper left.
    cairo_save(cr);
    cairo_translate(cr, 46, 118);
    cairo_rotate(cr, -0.5);
    SoftShadow(cr, -15, -26, 30, 52, 7);
    RoundRect(cr, -9, -40, 18, 16, 2);
    SetColor(cr, kBorder);
    cairo_fill(cr);
    SetColor(cr, kBody);
    cairo_rectangle(cr, -5, -35, 3, 4);
    cairo_rectangle(cr, 2, -35, 3, 4);
    cairo_fill(cr);
    RoundRect(cr, -15, -26, 30, 52, 7);
    SetGradient(cr, -15, -26, 15, 26, Hex(0x38BDF8), kBrandB);
    cairo_fill(cr);
    cairo_arc(cr, 0, 12, 4, 0, 2 * M_PI);
    SetColor(cr, Hex(0xFFFFFF, 0.85));
    cairo_fill(cr);
    cairo_restore(cr);

    // Memory card, lower right.
    cairo_save(cr);
    cairo_translate(cr, 222, 276);
    cairo_rotate(cr, 0.22);
    SoftShadow(cr, -22, -28, 44, 56, 5);
    cairo_move_to(cr, -22 + 12, -28);
    cairo_line_to(cr, 17, -28);
    cairo_arc(cr, 17, -23, 5, -M_PI / 2, 0);
    cairo_line_to(cr, 22, 23);
    cairo_arc(cr, 17, 23, 5, 0, M_PI / 2);
    cairo_line_to(cr, -17, 28);
    cairo_arc(cr, -17, 23, 5, M_PI / 2, M_PI);
    cairo_line_to(cr, -22, -16);
    cairo_close_path(cr);
    FillWhiteWithEdge(cr);
    for (int i = 0; i < 4; ++i) {
        RoundRect(cr, -12 + i * 7, -24, 4.5, 11, 1.5);
        SetColor(cr, kCautionA);
        cairo_fill(cr);
    }
    RoundRect(cr, -14, 2, 28, 16, 3);
    SetGradient(cr, -14, 2, 14, 18, kAccentHot, kBrandA);
    cairo_fill(cr);
    cairo_restore(cr);

    // Files coming back.
    FileTile(cr, 204, 112, 40, 50, Hex(0x3B82F6), "DOC");
    FileTile(cr, 24, 238, 40, 50, Hex(0x10B981), "JPG");
    Sparkle(cr, 192, 98, 14, kCautionA);
    Sparkle(cr, 86, 308, 10, kAccentHot);
    Sparkle(cr, 26, 196, 8, kBrandB);
    SlideDots(cr, 1);
}

// One step card of slide 2: a numbered badge, an icon and two text lines.
void StepCard(cairo_t* cr, double x, double y, int number, int icon)
{
    const double w = 176, h = 52;
    Card(cr, x, y, w, h, 10);
    Badge(cr, x + 10, y + 11, 30, kAccentHot, kBrandA, 0);
    Text(cr, std::to_string(number).c_str(), 15, true, x + 25, y + 31.5, kBody, true);
    double ix = x + 62, iy = y + h / 2;
    switch (icon) {
    case 0:  // select a drive
        Drive(cr, ix, iy, 30, 20, Hex(0xDBE7FE), kAccent);
        Badge(cr, ix + 8, iy - 16, 14, kSuccessA, kSuccessB, 'v');
        break;
    case 1:  // scan
        Magnifier(cr, ix - 2, iy - 2, 8, 3, kBrandB);
        break;
    default:  // recover
        RestoreRing(cr, ix, iy, 10, 3, kSuccessA);
        break;
    }
    RoundRect(cr, x + 88, y + 16, 64, 7, 3.5);
    SetColor(cr, Hex(0xCBD5E1));
    cairo_fill(cr);
    RoundRect(cr, x + 88, y + 30, 44, 6, 3);
    SetColor(cr, Hex(0xE2E8F0));
    cairo_fill(cr);
}

// Slide 2: three steps, select, scan and recover, as cards over the stage joined by a dotted path.
void SlideSteps(cairo_t* cr)
{
    Stage(cr);
    const double x = 42, y0 = kStageY - 26 - 66, gap = 66;
    // Dotted path along the badges.
    double dash[] = {0.1, 7};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, x + 25, y0 + 26);
    cairo_line_to(cr, x + 25, y0 + 2 * gap + 26);
    Stroke(cr, Hex(0xFFFFFF, 0.9), 3);
    cairo_set_dash(cr, nullptr, 0, 0);
    for (int i = 0; i < 3; ++i)
        StepCard(cr, x + (i == 1 ? 16 : 0), y0 + i * gap, i + 1, i);
    Sparkle(cr, 240, 112, 13, kCautionA);
    Sparkle(cr, 30, 304, 9, kAccentHot);
    SlideDots(cr, 2);
}

// Slide 3: preview before recovery. A preview window showing a photo, with files of many kinds around it.
void SlidePreview(cairo_t* cr)
{
    Stage(cr);
    const double x = kStageX - 84, y = kStageY - 58, w = 168, h = 118;
    Card(cr, x, y, w, h, 9);
    // Title bar.
    cairo_save(cr);
    RoundRect(cr, x, y, w, h, 9);
    cairo_clip(cr);
    SetColor(cr, kPanel);
    cairo_rectangle(cr, x, y, w, 20);
    cairo_fill(cr);
    cairo_restore(cr);
    const _tagColor dots[] = {Hex(0xF87171), Hex(0xFBBF24), Hex(0x34D399)};
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, x + 12 + i * 10, y + 10, 3, 0, 2 * M_PI);
        SetColor(cr, dots[i]);
        cairo_fill(cr);
    }
    // The photo: sky, sun, two hills.
    const double px = x + 10, py = y + 28, pw = w - 20, ph = h - 38;
    cairo_save(cr);
    RoundRect(cr, px, py, pw, ph, 5);
    cairo_clip(cr);
    SetGradient(cr, 0, py, 0, py + ph, Hex(0xBFDBFE), Hex(0xE0F2FE));
    cairo_paint(cr);
    cairo_arc(cr, px + pw * 0.74, py + ph * 0.3, 10, 0, 2 * M_PI);
    SetColor(cr, kCautionA);
    cairo_fill(cr);
    cairo_move_to(cr, px, py + ph);
    cairo_line_to(cr, px, py + ph * 0.7);
    cairo_curve_to(cr, px + pw * 0.2, py + ph * 0.35, px + pw * 0.35, py + ph * 0.35, px + pw * 0.55, py + ph * 0.75);
    cairo_line_to(cr, px + pw * 0.55, py + ph);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x0EA5B7));
    cairo_fill(cr);
    cairo_move_to(cr, px + pw * 0.3, py + ph);
    cairo_curve_to(cr, px + pw * 0.55, py + ph * 0.45, px + pw * 0.75, py + ph * 0.5, px + pw, py + ph * 0.62);
    cairo_line_to(cr, px + pw, py + ph);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x2563EB));
    cairo_fill(cr);
    cairo_restore(cr);
    // A magnifier over the corner of the preview.
    cairo_arc(cr, x + w - 6, y + h - 6, 17, 0, 2 * M_PI);
    SetColor(cr, Hex(0xFFFFFF, 0.55));
    cairo_fill(cr);
    Magnifier(cr, x + w - 6, y + h - 6, 17, 4, kInk);

    FileTile(cr, 30, 86, 38, 48, Hex(0xEF4444), "PDF");
    FileTile(cr, 196, 92, 38, 48, Hex(0x8B5CF6), "MP3");
    FileTile(cr, 32, 272, 38, 48, Hex(0xF59E0B), "ZIP");
    FileTile(cr, 188, 280, 38, 48, Hex(0x0EA5B7), "MP4");
    Sparkle(cr, kStageX - 6, kStageY - 80, 12, kBody);
    SlideDots(cr, 3);
}

// Slide 4: a quick scan of a drive. Radar rings with a sweep and found files around a drive, and a lightning
// badge for speed.
void SlideQuickScan(cairo_t* cr)
{
    Stage(cr);
    for (int i = 1; i <= 3; ++i) {
        cairo_arc(cr, kStageX, kStageY, 24.0 * i + 6, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // The sweep: a wedge that fades out behind its leading edge.
    cairo_save(cr);
    cairo_arc(cr, kStageX, kStageY, kStageR - 6, 0, 2 * M_PI);
    cairo_clip(cr);
    const int steps = 96;
    for (int i = 0; i < steps; ++i) {
        double a0 = -M_PI / 2 + i * (M_PI / 2.2) / steps;
        cairo_move_to(cr, kStageX, kStageY);
        cairo_arc(cr, kStageX, kStageY, kStageR, a0, a0 + (M_PI / 2.2) / steps + 0.01);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.32 * (i + 1) / steps);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    double edge = -M_PI / 2 + M_PI / 2.2;
    cairo_move_to(cr, kStageX, kStageY);
    cairo_line_to(cr, kStageX + (kStageR - 6) * std::cos(edge), kStageY + (kStageR - 6) * std::sin(edge));
    Stroke(cr, kBody, 2.5);
    // Found files: bright blips.
    const double blips[][3] = {{180, 160, 5}, {98, 240, 4}, {168, 252, 3.5}, {90, 156, 3}};
    for (const auto& b : blips) {
        cairo_arc(cr, b[0], b[1], b[2] + 4, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_fill(cr);
        cairo_arc(cr, b[0], b[1], b[2], 0, 2 * M_PI);
        SetColor(cr, kBody);
        cairo_fill(cr);
    }
    // The drive being scanned, on a card.
    Card(cr, kStageX - 40, kStageY - 26, 80, 52, 12);
    Drive(cr, kStageX, kStageY, 52, 32, Hex(0xDBE7FE), kAccent);
    // Speed badge with a lightning bolt.
    const double bx = 196, by = 96, bs = 50;
    SoftShadow(cr, bx, by, bs, bs, bs / 2);
    Badge(cr, bx, by, bs, kCautionA, kCautionB, 0);
    cairo_move_to(cr, bx + 28, by + 9);
    cairo_line_to(cr, bx + 16, by + 28);
    cairo_line_to(cr, bx + 25, by + 28);
    cairo_line_to(cr, bx + 21, by + 42);
    cairo_line_to(cr, bx + 35, by + 21);
    cairo_line_to(cr, bx + 26, by + 21);
    cairo_close_path(cr);
    SetColor(cr, kBody);
    cairo_fill(cr);
    FileTile(cr, 26, 262, 38, 48, Hex(0x3B82F6), "DOC");
    Sparkle(cr, 226, 296, 12, kAccentHot);
    Sparkle(cr, 34, 142, 9, kBrandB);
    SlideDots(cr, 4);
}

// The backdrop of the progress panel: the window's light footer with its rounded lower corners.
void ProgressPanel(cairo_t* cr)
{
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, kWindowW, 0);
    cairo_arc(cr, kWindowW - kCorner, kPanelH - kCorner, kCorner, 0, M_PI / 2);
    cairo_arc(cr, kCorner, kPanelH - kCorner, kCorner, M_PI / 2, M_PI);
    cairo_close_path(cr);
    SetColor(cr, kPanel);
    cairo_fill(cr);
    SetColor(cr, kLine);
    cairo_rectangle(cr, 0, 0, kWindowW, 1);
    cairo_fill(cr);
}

void ProgressTrack(cairo_t* cr, bool filled)
{
    RoundRect(cr, 0, 0, kProgressW, kProgressH, kProgressH / 2.0);
    if (filled)
        SetGradient(cr, 0, 0, kProgressW, 0, kAccent, kBrandB);
    else
        SetColor(cr, kLine);
    cairo_fill(cr);
}

// The small product mark and name in the caption area of the result pages.
void BrandTitle(cairo_t* cr)
{
    ProductMark(cr, 16, 16, 28);
    Text(cr, "Brindlex Restorix", 14, true, 36, 21, kBody, false);
}

// A cloud outline for the network illustration.
void CloudPath(cairo_t* cr, double cx, double cy, double s)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx - 38 * s, cy + 8 * s, 26 * s, M_PI * 0.5, M_PI * 1.5);
    cairo_arc(cr, cx - 10 * s, cy - 16 * s, 30 * s, M_PI * 1.05, M_PI * 1.8);
    cairo_arc(cr, cx + 28 * s, cy - 2 * s, 24 * s, M_PI * 1.25, M_PI * 2.0);
    cairo_arc(cr, cx + 40 * s, cy + 14 * s, 20 * s, M_PI * 1.5, M_PI * 0.5);
    cairo_close_path(cr);
}

enum E_PAGE { PAGE_NETWORK_FAILED, PAGE_COMPLETE, PAGE_INSTALL_FAILED };

// The illustration in the middle of a result page's header.
void PageIllustration(cairo_t* cr, E_PAGE page)
{
    const double cx = kWindowW / 2.0, cy = 112;
    // Halo.
    cairo_arc(cr, cx, cy, 66, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, 84, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    switch (page) {
    case PAGE_NETWORK_FAILED: {
        CloudPath(cr, cx, cy + 2, 1.0);
        SetColor(cr, kBody);
        cairo_fill(cr);
        // A download arrow cut short by a gap.
        cairo_move_to(cr, cx, cy - 18);
        cairo_line_to(cr, cx, cy + 4);
        Stroke(cr, kBrandA, 6);
        cairo_move_to(cr, cx - 12, cy + 2);
        cairo_line_to(cr, cx, cy + 14);
        cairo_line_to(cr, cx + 12, cy + 2);
        Stroke(cr, kBrandA, 6);
        cairo_move_to(cr, cx - 16, cy + 24);
        cairo_line_to(cr, cx - 6, cy + 24);
        cairo_move_to(cr, cx + 6, cy + 24);
        cairo_line_to(cr, cx + 16, cy + 24);
        Stroke(cr, kBrandA, 4);
        SoftShadow(cr, cx + 30, cy + 12, 38, 38, 19);
        Badge(cr, cx + 30, cy + 12, 38, kCautionA, kCautionB, '!');
        break;
    }
    case PAGE_COMPLETE: {
        cairo_arc(cr, cx, cy, 50, 0, 2 * M_PI);
        SetColor(cr, kBody);
        cairo_fill(cr);
        Badge(cr, cx - 40, cy - 40, 80, kSuccessA, kSuccessB, 'v');
        Sparkle(cr, cx - 76, cy - 38, 16, kBody);
        Sparkle(cr, cx + 74, cy - 46, 12, kBody);
        Sparkle(cr, cx + 82, cy + 30, 18, Hex(0xFFFFFF, 0.85));
        Sparkle(cr, cx - 86, cy + 36, 10, Hex(0xFFFFFF, 0.7));
        break;
    }
    case PAGE_INSTALL_FAILED: {
        // The product's drive inside its restore ring, stopped by a failure badge.
        RoundRect(cr, cx - 48, cy - 40, 96, 80, 18);
        SetColor(cr, kBody);
        cairo_fill(cr);
        RestoreRing(cr, cx, cy, 26, 5, kBrandA);
        Drive(cr, cx, cy, 30, 20, kBrandA, kBody);
        SoftShadow(cr, cx + 26, cy + 14, 38, 38, 19);
        Badge(cr, cx + 26, cy + 14, 38, Hex(0xF87171), kDanger, 'x');
        break;
    }
    }
}

// A result page: the brand header with the page's illustration over the white body.
void PageBackground(cairo_t* cr, E_PAGE page)
{
    RoundRect(cr, 0, 0, kWindowW, kWindowH, kCorner);
    cairo_clip(cr);
    SetColor(cr, kBody);
    cairo_paint(cr);
    BrandHeader(cr, kWindowW, 236);
    PageIllustration(cr, page);
}

} // namespace

void DrawDownloadWindowArt()
{
    Draw("Download_Pic1.png", kSlideW, kSlideH, [](cairo_t* cr) { SlideBackdrop(cr); SlideRecovery(cr); });
    Draw("Download_Pic2.png", kSlideW, kSlideH, [](cairo_t* cr) { SlideBackdrop(cr); SlideSteps(cr); });
    Draw("Download_Pic3.png", kSlideW, kSlideH, [](cairo_t* cr) { SlideBackdrop(cr); SlidePreview(cr); });
    Draw("Download_Pic4.png", kSlideW, kSlideH, [](cairo_t* cr) { SlideBackdrop(cr); SlideQuickScan(cr); });
    Draw("Download_Panel.png", kWindowW, kPanelH, ProgressPanel);
    Draw("progress_bg.png", kProgressW, kProgressH, [](cairo_t* cr) { ProgressTrack(cr, false); });
    Draw("progress_fore.png", kProgressW, kProgressH, [](cairo_t* cr) { ProgressTrack(cr, true); });

    Draw("NetFaild.png", kWindowW, kWindowH, [](cairo_t* cr) { PageBackground(cr, PAGE_NETWORK_FAILED); });
    Draw("Download.png", kWindowW, kWindowH, [](cairo_t* cr) { PageBackground(cr, PAGE_COMPLETE); });
    Draw("InstallFaild.png", kWindowW, kWindowH, [](cairo_t* cr) { PageBackground(cr, PAGE_INSTALL_FAILED); });
    Draw("title_brand.png", 200, 32, BrandTitle);

    const char* states[] = {"normal", "hot", "pushed"};
    for (int s = 0; s < 3; ++s)
        Draw(std::string("min_dark_") + states[s] + ".png", 30, 30, [s](cairo_t* cr) { CaptionButton(cr, 30, false, false, s); });
}

} // namespace skinart
