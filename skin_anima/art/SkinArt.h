#pragma once
// The skin drawing program's shared hand: the palette, the output folder and the shapes both windows'
// pictures are built from. Each window's pictures live in a file of their own (SetupWindowArt.cpp,
// DownloadWindowArt.cpp).
#include <cairo.h>

#include <functional>
#include <string>

namespace skinart {

struct _tagColor {
    double r, g, b, a;
};

constexpr _tagColor Hex(unsigned rgb, double a = 1.0)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

// The palette: a deep blue to teal brand gradient, white body, cool greys.
inline constexpr _tagColor kBrandA = Hex(0x1D4ED8);
inline constexpr _tagColor kBrandB = Hex(0x0EA5B7);
inline constexpr _tagColor kAccent = Hex(0x2563EB);
inline constexpr _tagColor kAccentHot = Hex(0x3B82F6);
inline constexpr _tagColor kAccentPushed = Hex(0x1E40AF);
inline constexpr _tagColor kBody = Hex(0xFFFFFF);
inline constexpr _tagColor kPanel = Hex(0xF3F5F9);
inline constexpr _tagColor kLine = Hex(0xE2E6EE);
inline constexpr _tagColor kBorder = Hex(0xC9D1DE);
inline constexpr _tagColor kInk = Hex(0x1F2937);
inline constexpr _tagColor kMuted = Hex(0x6B7280);
// Signal colours of the illustrations: success, caution, failure.
inline constexpr _tagColor kSuccessA = Hex(0x22C55E);
inline constexpr _tagColor kSuccessB = Hex(0x0EA5B7);
inline constexpr _tagColor kCautionA = Hex(0xFBBF24);
inline constexpr _tagColor kCautionB = Hex(0xF97316);
inline constexpr _tagColor kDanger = Hex(0xE5484D);

// Pictures are written into this folder; `Draw` counts the files it could not write.
void SetOutputFolder(const std::string& folder);
// With `compare` set, `Draw` writes nothing: it counts as a failure every picture whose pixels, once
// written as PNG and read back, differ from the file of that name in the folder (or that has no file there).
void SetCompareOnly(bool compare);
int WriteFailures();

// Paints a w x h transparent picture with `paint` and writes it as OUT/name (or compares it, see above).
void Draw(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint);

void SetColor(cairo_t* cr, const _tagColor& c);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Sets a linear gradient from `a` at (x0, y0) to `b` at (x1, y1) as the source.
void SetGradient(cairo_t* cr, double x0, double y0, double x1, double y1, const _tagColor& a, const _tagColor& b);
// The brand gradient over (0, 0)-(w, h) as the source.
void BrandGradient(cairo_t* cr, double w, double h);
// Text in DejaVu Sans with its baseline at y, starting at x or centred on it.
void Text(cairo_t* cr, const char* text, double size, bool bold, double x, double y, const _tagColor& c, bool centred);

// The product mark, centred at (cx, cy): a drive with a circular "restore" arrow around it, white on the brand.
void ProductMark(cairo_t* cr, double cx, double cy, double size);
// The brand header of the windows' backgrounds: gradient band of height `headerH` with soft rings and a
// gentle wave into the white body below.
void BrandHeader(cairo_t* cr, int w, double headerH);
// The one-pixel hairline around a window picture with rounded corners of `radius`.
void WindowHairline(cairo_t* cr, int w, int h, double radius);
// A rounded button face; `fill` is the face colour, `border` drawn when its alpha is not 0.
void ButtonFace(cairo_t* cr, int w, int h, double radius, const _tagColor& fill, const _tagColor& border);
// Caption glyphs: "close" draws an X, otherwise a bar. `light` glyphs sit on the brand header; state 0
// normal, 1 hot, 2 pushed.
void CaptionButton(cairo_t* cr, int size, bool close, bool light, int state);
// Round badge of diameter `size` at (x, y) with a glyph: '?' a question, '!' a notice, 'x' a failure,
// 'v' a success.
void Badge(cairo_t* cr, double x, double y, double size, const _tagColor& a, const _tagColor& b, char glyph);

// The pictures of each window.
void DrawSetupWindowArt();
void DrawDownloadWindowArt();

} // namespace skinart
