// rsx-draw-skin OUT_DIR: draws the images of the setup window and the message dialogs into OUT_DIR.
// The skin ships the PNG files this program wrote; run it again after changing a drawing
// (ninja rsx_draw_skin && build/bin/rsx-draw-skin skin_anima).
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

struct _tagColor {
    double r, g, b, a;
};

constexpr _tagColor Hex(unsigned rgb, double a = 1.0)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

// The palette: a deep blue to teal brand gradient, white body, cool greys.
constexpr _tagColor kBrandA = Hex(0x1D4ED8);
constexpr _tagColor kBrandB = Hex(0x0EA5B7);
constexpr _tagColor kAccent = Hex(0x2563EB);
constexpr _tagColor kAccentHot = Hex(0x3B82F6);
constexpr _tagColor kAccentPushed = Hex(0x1E40AF);
constexpr _tagColor kBody = Hex(0xFFFFFF);
constexpr _tagColor kPanel = Hex(0xF3F5F9);
constexpr _tagColor kLine = Hex(0xE2E6EE);
constexpr _tagColor kBorder = Hex(0xC9D1DE);
constexpr _tagColor kInk = Hex(0x1F2937);
constexpr _tagColor kMuted = Hex(0x6B7280);

std::string g_outDir;
int g_failures = 0;

void SetColor(cairo_t* cr, const _tagColor& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Draw(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    std::string path = g_outDir + "/" + name;
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "rsx-draw-skin: cannot write %s\n", path.c_str());
        ++g_failures;
    }
    cairo_surface_destroy(surface);
}

void BrandGradient(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(g, 0, kBrandA.r, kBrandA.g, kBrandA.b);
    cairo_pattern_add_color_stop_rgb(g, 1, kBrandB.r, kBrandB.g, kBrandB.b);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

// The product mark: a drive with a circular "restore" arrow around it.
void ProductMark(cairo_t* cr, double cx, double cy, double size)
{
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

void Text(cairo_t* cr, const char* text, double size, bool bold, double x, double y, const _tagColor& c, bool centred)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    SetColor(cr, c);
    cairo_move_to(cr, centred ? x - ext.width / 2 - ext.x_bearing : x, y);
    cairo_show_text(cr, text);
}

// The window background: brand header with the product mark and name, white body, a footer strip; the
// expanded form adds the grey custom-install panel below the footer.
void MainBackground(cairo_t* cr, int w, int h, bool expanded)
{
    const double headerH = 236;
    RoundRect(cr, 0, 0, w, h, 10);
    cairo_clip(cr);
    SetColor(cr, kBody);
    cairo_paint(cr);

    BrandGradient(cr, w, headerH);
    cairo_rectangle(cr, 0, 0, w, headerH);
    cairo_fill(cr);
    // Soft rings for depth.
    for (int i = 0; i < 3; ++i) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + 0.02 * i);
        cairo_arc(cr, w - 60 + i * 14, headerH + 30 - i * 30, 150 - i * 40, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
    cairo_arc(cr, 40, -30, 120, 0, 2 * M_PI);
    cairo_fill(cr);
    // Gentle wave into the body.
    SetColor(cr, kBody);
    cairo_move_to(cr, 0, headerH - 18);
    cairo_curve_to(cr, w * 0.3, headerH + 6, w * 0.7, headerH - 30, w, headerH - 8);
    cairo_line_to(cr, w, headerH + 2);
    cairo_line_to(cr, 0, headerH + 2);
    cairo_close_path(cr);
    cairo_fill(cr);

    ProductMark(cr, w / 2.0, 100, 76);
    Text(cr, "Brindlex Restorix", 30, true, w / 2.0, 178, Hex(0xFFFFFF), true);

    // Footer strip of the collapsed window, with the chevron of the custom-install link.
    SetColor(cr, kLine);
    cairo_rectangle(cr, 0, 466, w, 1);
    cairo_fill(cr);
    SetColor(cr, kPanel);
    cairo_rectangle(cr, 0, 467, w, 53);
    cairo_fill(cr);
    SetColor(cr, kAccent);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    double cx = 598, cy = 493;
    if (expanded) {
        cairo_move_to(cr, cx - 5, cy + 2.5);
        cairo_line_to(cr, cx, cy - 2.5);
        cairo_line_to(cr, cx + 5, cy + 2.5);
    } else {
        cairo_move_to(cr, cx - 5, cy - 2.5);
        cairo_line_to(cr, cx, cy + 2.5);
        cairo_line_to(cr, cx + 5, cy - 2.5);
    }
    cairo_stroke(cr);

    if (expanded) {
        SetColor(cr, kPanel);
        cairo_rectangle(cr, 0, 520, w, h - 520);
        cairo_fill(cr);
        SetColor(cr, kLine);
        cairo_rectangle(cr, 32, 520, w - 64, 1);
        cairo_fill(cr);
    }
    cairo_reset_clip(cr);
    // Hairline border, so the window stands out on a white desktop.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_set_line_width(cr, 1);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 10);
    cairo_stroke(cr);
}

void DialogBackground(cairo_t* cr, int w, int h)
{
    RoundRect(cr, 0, 0, w, h, 8);
    cairo_clip(cr);
    SetColor(cr, kBody);
    cairo_paint(cr);
    SetColor(cr, kPanel);
    cairo_rectangle(cr, 0, 0, w, 40);
    cairo_fill(cr);
    BrandGradient(cr, w, 3);
    cairo_rectangle(cr, 0, 0, w, 3);
    cairo_fill(cr);
    SetColor(cr, kLine);
    cairo_rectangle(cr, 0, 40, w, 1);
    cairo_fill(cr);
    cairo_reset_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_set_line_width(cr, 1);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 8);
    cairo_stroke(cr);
}

// A rounded button face; `fill` is the face colour, `border` drawn when its alpha is not 0.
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
        cairo_new_path(cr);
    }
}

// The big call-to-action button with a soft gradient and shadow.
void InstallButton(cairo_t* cr, int w, int h, const _tagColor& top, const _tagColor& bottom, bool shadow)
{
    if (shadow) {
        for (int i = 3; i >= 1; --i) {
            cairo_set_source_rgba(cr, 0.11, 0.3, 0.85, 0.06);
            RoundRect(cr, 6 - i, 4 + i, w - 12 + 2 * i, h - 10, (h - 10) / 2.0);
            cairo_fill(cr);
        }
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    RoundRect(cr, 6, 2, w - 12, h - 10, (h - 10) / 2.0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Caption glyphs: "close" draws an X, "min" a bar. `light` glyphs sit on the brand header.
void CaptionButton(cairo_t* cr, int size, bool close, bool light, int state)
{
    if (state > 0) {
        _tagColor back = close && !light ? Hex(0xE5484D) : (light ? Hex(0xFFFFFF, state == 1 ? 0.18 : 0.28)
                                                                  : Hex(0x000000, state == 1 ? 0.06 : 0.12));
        if (close && !light && state == 2)
            back = Hex(0xC93C40);
        RoundRect(cr, 2, 2, size - 4, size - 4, 5);
        SetColor(cr, back);
        cairo_fill(cr);
    }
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
        cairo_move_to(cr, c - d, c + 0.5);
        cairo_line_to(cr, c + d, c + 0.5);
    }
    cairo_stroke(cr);
}

void CheckBox(cairo_t* cr, bool checked, bool hot)
{
    if (checked) {
        RoundRect(cr, 1, 1, 16, 16, 4);
        SetColor(cr, hot ? kAccentHot : kAccent);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 5, 9.2);
        cairo_line_to(cr, 8, 12);
        cairo_line_to(cr, 13, 6.2);
        cairo_stroke(cr);
    } else {
        RoundRect(cr, 1.5, 1.5, 15, 15, 3.5);
        SetColor(cr, kBody);
        cairo_fill_preserve(cr);
        SetColor(cr, hot ? kAccent : kBorder);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
}

void FolderButton(cairo_t* cr, int w, int h, int state)
{
    ButtonFace(cr, w, h, 5, state == 0 ? kBody : (state == 1 ? Hex(0xEEF3FE) : Hex(0xDCE6FD)),
               state == 0 ? kBorder : kAccent);
    // Folder glyph.
    double x = w / 2.0 - 9, y = h / 2.0 - 7;
    SetColor(cr, state == 0 ? kMuted : kAccent);
    cairo_move_to(cr, x, y + 2);
    cairo_line_to(cr, x + 6, y + 2);
    cairo_line_to(cr, x + 8, y + 4);
    cairo_line_to(cr, x + 18, y + 4);
    cairo_line_to(cr, x + 18, y + 14);
    cairo_line_to(cr, x, y + 14);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void Field(cairo_t* cr, int w, int h, bool hot, bool chevron)
{
    ButtonFace(cr, w, h, 5, kBody, hot ? kAccent : kBorder);
    if (chevron) {
        SetColor(cr, kMuted);
        cairo_set_line_width(cr, 1.6);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        double cx = w - 16, cy = h / 2.0;
        cairo_move_to(cr, cx - 4.5, cy - 2);
        cairo_line_to(cr, cx, cy + 2.5);
        cairo_line_to(cr, cx + 4.5, cy - 2);
        cairo_stroke(cr);
    }
}

// Round badge with a glyph: '?' for a question, '!' for a notice.
void Badge(cairo_t* cr, int size, const _tagColor& a, const _tagColor& b, bool question)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, size, size);
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
    cairo_arc(cr, size / 2.0, size / 2.0, size / 2.0 - 1, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 1, 1, 1);
    double c = size / 2.0;
    if (question) {
        cairo_set_line_width(cr, size * 0.09);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_arc(cr, c, c - size * 0.09, size * 0.14, M_PI * 1.05, M_PI * 2.35);
        cairo_line_to(cr, c, c + size * 0.1);
        cairo_stroke(cr);
        cairo_arc(cr, c, c + size * 0.24, size * 0.055, 0, 2 * M_PI);
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, size * 0.1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, c, c - size * 0.24);
        cairo_line_to(cr, c, c + size * 0.07);
        cairo_stroke(cr);
        cairo_arc(cr, c, c + size * 0.24, size * 0.06, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rsx-draw-skin OUT_DIR\n");
        return 2;
    }
    g_outDir = argv[1];

    Draw("Main.png", 650, 520, [](cairo_t* cr) { MainBackground(cr, 650, 520, false); });
    Draw("Main_Big.png", 650, 640, [](cairo_t* cr) { MainBackground(cr, 650, 640, true); });
    Draw("Dialog.png", 454, 242, [](cairo_t* cr) { DialogBackground(cr, 454, 242); });

    Draw("install_normal.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, kBrandA, Hex(0x2F7BEA), true); });
    Draw("install_hot.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, Hex(0x2B5FE6), Hex(0x3B8EF5), true); });
    Draw("install_pushed.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, kAccentPushed, Hex(0x1D5FCC), false); });
    Draw("install_disabled.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, Hex(0xB8C2D3), Hex(0xC6CFDD), false); });

    const char* states[] = {"normal", "hot", "pushed"};
    for (int s = 0; s < 3; ++s) {
        std::string st = states[s];
        Draw("close_light_" + st + ".png", 30, 30, [s](cairo_t* cr) { CaptionButton(cr, 30, true, true, s); });
        Draw("min_light_" + st + ".png", 30, 30, [s](cairo_t* cr) { CaptionButton(cr, 30, false, true, s); });
        Draw("close_dark_" + st + ".png", 30, 30, [s](cairo_t* cr) { CaptionButton(cr, 30, true, false, s); });
        Draw("folder_" + st + ".png", 44, 32, [s](cairo_t* cr) { FolderButton(cr, 44, 32, s); });
        Draw("btn_primary_" + st + ".png", 124, 34, [s](cairo_t* cr) {
            ButtonFace(cr, 124, 34, 6, s == 0 ? kAccent : (s == 1 ? kAccentHot : kAccentPushed), Hex(0, 0));
        });
        Draw("btn_secondary_" + st + ".png", 124, 34, [s](cairo_t* cr) {
            ButtonFace(cr, 124, 34, 6, s == 0 ? kBody : (s == 1 ? Hex(0xF1F5FD) : Hex(0xE3EAF8)),
                       s == 0 ? kBorder : kAccent);
        });
    }
    Draw("check_off.png", 18, 18, [](cairo_t* cr) { CheckBox(cr, false, false); });
    Draw("check_off_hot.png", 18, 18, [](cairo_t* cr) { CheckBox(cr, false, true); });
    Draw("check_on.png", 18, 18, [](cairo_t* cr) { CheckBox(cr, true, false); });
    Draw("check_on_hot.png", 18, 18, [](cairo_t* cr) { CheckBox(cr, true, true); });
    Draw("edit_bg.png", 340, 32, [](cairo_t* cr) { Field(cr, 340, 32, false, false); });
    Draw("edit_hot.png", 340, 32, [](cairo_t* cr) { Field(cr, 340, 32, true, false); });
    Draw("combo_normal.png", 220, 32, [](cairo_t* cr) { Field(cr, 220, 32, false, true); });
    Draw("combo_hot.png", 220, 32, [](cairo_t* cr) { Field(cr, 220, 32, true, true); });
    Draw("inquiry.png", 48, 48, [](cairo_t* cr) { Badge(cr, 48, Hex(0x3B82F6), Hex(0x1D4ED8), true); });
    Draw("Sigh.png", 48, 48, [](cairo_t* cr) { Badge(cr, 48, Hex(0xFBBF24), Hex(0xF97316), false); });
    return g_failures == 0 ? 0 : 1;
}
