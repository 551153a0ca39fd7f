// The pictures of the setup window and the message dialogs.
#include "skin_anima/art/SkinArt.h"

#include <cmath>

namespace skinart {

namespace {

// The window background: brand header with the product mark and name, white body, a footer strip; the
// expanded form adds the grey custom-install panel below the footer.
void MainBackground(cairo_t* cr, int w, int h, bool expanded)
{
    // The result pages of the download window pass the same 236 to BrandHeader, so their header is
    // exactly as tall as this one.
    const double headerH = 236;
    // The clip holds the layers below inside the rounded outline. Draw starts from a transparent
    // surface, so the pixels outside the corners stay transparent in the PNG.
    RoundRect(cr, 0, 0, w, h, 10);
    cairo_clip(cr);
    SetColor(cr, kBody);
    cairo_paint(cr);

    BrandHeader(cr, w, headerH);
    ProductMark(cr, w / 2.0, 100, 76);
    Text(cr, "Brindlex Restorix", 30, true, w / 2.0, 178, Hex(0xFFFFFF), true);

    // Footer strip of the collapsed window, with the chevron of the custom-install link.
    SetColor(cr, kLine);
    // The strip uses fixed offsets instead of h: the line at 466 and the 53 rows from 467 end at
    // 520, the collapsed height. In the 640 high picture it therefore stays in place and the panel
    // begins right below it.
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
    // The expanded form points the chevron up, its tip at 490.5 above ends at 495.5; the collapsed
    // form flips the signs and points it down.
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
        // With h = 640 this fills the last 120 rows. The divider shares row 520, so it has to be
        // painted after the panel.
        cairo_rectangle(cr, 0, 520, w, h - 520);
        cairo_fill(cr);
        SetColor(cr, kLine);
        cairo_rectangle(cr, 32, 520, w - 64, 1);
        cairo_fill(cr);
    }
    // This drops every clip on the context, not just the one set above. That suits the fresh
    // context Draw hands out, but a caller with a clip of its own would lose it.
    cairo_reset_clip(cr);
    // Hairline border, so the window stands out on a white desktop.
    WindowHairline(cr, w, h, 10);
}

// Layers go from back to front: body, 40-row title strip, brand band over the strip's top three
// rows, dividing line. Painting the band before the strip would hide it.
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

// The big call-to-action button with a soft gradient and shadow.
void InstallButton(cairo_t* cr, int w, int h, const _tagColor& top, const _tagColor& bottom, bool shadow)
{
    if (shadow) {
        // For a 260 by 60 button, i = 3 covers y 7 to 57 while the face ends at y 52, so a fading
        // rim shows below it. Where all three layers overlap, their 0.06 adds up to about 0.17.
        for (int i = 3; i >= 1; --i) {
            cairo_set_source_rgba(cr, 0.11, 0.3, 0.85, 0.06);
            RoundRect(cr, 6 - i, 4 + i, w - 12 + 2 * i, h - 10, (h - 10) / 2.0);
            cairo_fill(cr);
        }
    }
    // The face keeps the same rectangle with or without a shadow, so the button does not jump when
    // the states are swapped.
    RoundRect(cr, 6, 2, w - 12, h - 10, (h - 10) / 2.0);
    // The gradient runs horizontally, so the colour passed as top is at the left end and the one
    // passed as bottom at the right.
    SetGradient(cr, 0, 0, w, 0, top, bottom);
    cairo_fill(cr);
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
        // This box is stroked rather than just filled, so its path is inset: 1.5 to 16.5 with a
        // 1.2 wide pen reaches 0.9 to 17.1, close to the 1 to 17 of the checked box.
        RoundRect(cr, 1.5, 1.5, 15, 15, 3.5);
        SetColor(cr, kBody);
        cairo_fill_preserve(cr);
        SetColor(cr, hot ? kAccent : kBorder);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
}

// State 0 is normal and 1 is hot; any other value gets the pushed colours.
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

} // namespace

// Each Draw call acts at once on the output folder and the compare flag, so both must be set
// before this runs. A painter receives only the context, which is why the lambdas repeat the
// picture size; the two must be changed together or the drawing is cropped or leaves a gap.
void DrawSetupWindowArt()
{
    Draw("Main.png", 650, 520, [](cairo_t* cr) { MainBackground(cr, 650, 520, false); });
    Draw("Main_Big.png", 650, 640, [](cairo_t* cr) { MainBackground(cr, 650, 640, true); });
    Draw("Dialog.png", 454, 242, [](cairo_t* cr) { DialogBackground(cr, 454, 242); });

    Draw("install_normal.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, kBrandA, Hex(0x2F7BEA), true); });
    Draw("install_hot.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, Hex(0x2B5FE6), Hex(0x3B8EF5), true); });
    Draw("install_pushed.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, kAccentPushed, Hex(0x1D5FCC), false); });
    Draw("install_disabled.png", 260, 60, [](cairo_t* cr) { InstallButton(cr, 260, 60, Hex(0xB8C2D3), Hex(0xC6CFDD), false); });

    const char* states[] = {"normal", "hot", "pushed"};
    for (int s = 0; s < 3; ++s) {
        // The index doubles as the state argument of the painters, so the order of the names has
        // to stay 0 normal, 1 hot, 2 pushed.
        std::string st = states[s];
        Draw("close_light_" + st + ".png", 30, 30, [s](cairo_t* cr) { CaptionButton(cr, 30, true, true, s); });
        Draw("min_light_" + st + ".png", 30, 30, [s](cairo_t* cr) { CaptionButton(cr, 30, false, true, s); });
        // The matching min_dark pictures are drawn by DrawDownloadWindowArt.
        Draw("close_dark_" + st + ".png", 30, 30, [s](cairo_t* cr) { CaptionButton(cr, 30, true, false, s); });
        Draw("folder_" + st + ".png", 44, 32, [s](cairo_t* cr) { FolderButton(cr, 44, 32, s); });
        Draw("btn_primary_" + st + ".png", 124, 34, [s](cairo_t* cr) {
            // The zero alpha border makes ButtonFace skip the outline.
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
    Draw("inquiry.png", 48, 48, [](cairo_t* cr) { Badge(cr, 0, 0, 48, Hex(0x3B82F6), Hex(0x1D4ED8), '?'); });
    Draw("Sigh.png", 48, 48, [](cairo_t* cr) { Badge(cr, 0, 0, 48, Hex(0xFBBF24), Hex(0xF97316), '!'); });
}

} // namespace skinart
