// CRenderEngine: Cairo painting of colours and images, Pango text with the toolkit's markup.
#include "toolkit/UIRender.h"

#include "common/TextHelpers.h"
#include "toolkit/TextLayout.h"
#include "toolkit/UIControl.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace DuiLib {
namespace {

// Takes 0xAARRGGBB with colour parts not multiplied by alpha, which is what Cairo expects here:
// 0x80FF0000 becomes red 1.0 at alpha 0.5.
void SetColor(cairo_t* cr, DWORD c)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
}

// Adds the outline to the current path without painting it; the caller fills or strokes. Each
// corner is a quarter of a unit circle drawn under a scaled matrix, which makes it an ellipse when
// rx and ry differ. Cairo joins one arc to the next with a straight line, and these are the sides.
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry)
{
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Radii stop at half the side so that opposite corners cannot overlap: rx 30 on a width of 40
    // becomes 20.
    if (rx > w / 2)
        rx = w / 2;
    if (ry > h / 2)
        ry = h / 2;
    // Without a new sub-path Cairo would draw a line from the earlier current point to the first
    // arc.
    cairo_new_sub_path(cr);
    // The path keeps its points when the matrix is restored. Restoring before the caller strokes
    // matters, as the pen would otherwise be scaled by the radii as well.
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, -G_PI / 2, 0);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, G_PI / 2);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, G_PI / 2, G_PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, G_PI, 3 * G_PI / 2);
    cairo_restore(cr);
    cairo_close_path(cr);
}

// The parts of an image string. The source rectangle and the corner sizes are in image pixels, the
// dest rectangle is relative to the item's top left; the two flags tell whether a rectangle was
// given, so that the whole image or the whole item can stand in.
struct _tagImageSpec {
    std::wstring file;
    RECT source;
    RECT dest;
    RECT corner;
    bool hasSource = false;
    bool hasDest = false;
    int fade = 255;
};

// Reads either a bare file name or a row of key='value' pairs: file='a.png' fade='128' gives the
// file a.png with fade 128. Unknown keys are skipped, and a broken pair ends the reading with what
// was found before it. A bare name must not contain an equals sign, since that selects the pair
// form.
_tagImageSpec ParseImageString(const std::wstring& image)
{
    _tagImageSpec spec;
    if (image.find(L'=') == std::wstring::npos) {
        spec.file = image;
        return spec;
    }
    std::size_t pos = 0;
    while (pos < image.size()) {
        while (pos < image.size() && (image[pos] == L' ' || image[pos] == L'\t'))
            ++pos;
        std::size_t eq = image.find(L'=', pos);
        if (eq == std::wstring::npos)
            break;
        std::wstring key = image.substr(pos, eq - pos);
        while (!key.empty() && key.back() == L' ')
            key.pop_back();
        std::size_t open = image.find_first_of(L"'\"", eq);
        if (open == std::wstring::npos)
            break;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        std::size_t close = image.find(image[open], open + 1);
        if (close == std::wstring::npos)
            break;
        std::wstring value = image.substr(open + 1, close - open - 1);
        if (key == L"file") {
            spec.file = value;
        } else if (key == L"source") {
            spec.source = ParseRect(value);
            spec.hasSource = true;
        } else if (key == L"dest") {
            spec.dest = ParseRect(value);
            spec.hasDest = true;
        } else if (key == L"corner") {
            spec.corner = ParseRect(value);
        } else if (key == L"fade") {
            // A value without a number counts as fully opaque.
            spec.fade = ParseLeadingInt(value).value_or(255);
        }
        pos = close + 1;
    }
    return spec;
}

// Draws the `src` part of the image stretched into `dst`.
void DrawImagePart(cairo_t* cr, cairo_surface_t* img, const RECT& src, const RECT& dst, double alpha)
{
    int sw = src.right - src.left, sh = src.bottom - src.top;
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    // Empty pieces are skipped, which the nine-part drawing relies on when a corner size is zero;
    // it also keeps the scale below from dividing by zero.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    // From here one unit is one source pixel: a source 10 wide drawn 30 wide is scaled by 3. The
    // source must be set after this, as Cairo fixes a pattern's matrix at that moment.
    cairo_scale(cr, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    // A sub-image only: the pattern must not bleed pixels from outside `src` into the edges.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(img, src.left, src.top, sw, sh);
    cairo_set_source_surface(cr, part, 0, 0);
    // Beyond its border the pattern repeats its edge pixels, so smoothing does not blend
    // transparency into the rim and leave seams between neighbouring pieces.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // At its own size the image is copied pixel for pixel; smoothing is used only when it is
    // stretched or shrunk.
    cairo_pattern_set_filter(cairo_get_source(cr), (dw == sw && dh == sh) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    // The context's source holds its own reference, so only the one taken here is given up.
    cairo_surface_destroy(part);
    cairo_restore(cr);
}

// Working byte by byte is sound for UTF-8, because the bytes of a multi-byte character are never
// equal to an ASCII sign.
std::string EscapeMarkup(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

// Builds the text Pango parses: families separated by commas, then the style words, then the size.
// A bold DejaVu Sans of 14 gives "DejaVu Sans,Noto Sans,Noto Sans CJK SC Bold 14px".
std::string FontDescriptionText(const TFontInfo& f)
{
    std::string desc = WideToUtf8(f.sFontName);
    if (desc.empty())
        desc = "DejaVu Sans";
    // Characters the layout's family lacks come from Noto (non-Latin catalogues).
    desc += ",Noto Sans,Noto Sans CJK SC";
    if (f.bBold)
        desc += " Bold";
    if (f.bItalic)
        desc += " Italic";
    // The px suffix makes the size a pixel height rather than points, so it does not change with
    // the screen's resolution. A size of zero or less becomes 12.
    desc += " " + std::to_string(f.iSize > 0 ? f.iSize : 12) + "px";
    return desc;
}

} // namespace

// Returns a new layout that the caller must release with g_object_unref. Both measuring and
// drawing get their layout here, so the same font options apply to both and sizes agree.
PangoLayout* CreateTextLayout(cairo_t* cr, CPaintManagerUI* pManager, const std::wstring& text, int iFont, bool markup)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // The font options were changed on the context behind the layout's back, so it has to be told
    // to drop what it derived from the old ones.
    pango_layout_context_changed(layout);
    TFontInfo font;
    if (pManager)
        font = *pManager->GetFont(iFont);
    else
        font.sFontName = L"DejaVu Sans";
    PangoFontDescription* desc = pango_font_description_from_string(FontDescriptionText(font).c_str());
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (font.bUnderline) {
        PangoAttrList* attrs = pango_attr_list_new();
        // The list takes over the attribute, and the layout keeps its own reference to the list,
        // so only the list is released here.
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    bool done = false;
    if (markup) {
        std::string converted = CRenderEngine::HtmlToPangoMarkup(text, pManager);
        GError* error = nullptr;
        // The markup is tried first because pango_layout_set_markup gives no result to check. When
        // it does not parse, the original text is shown as it stands, tags included.
        if (pango_parse_markup(converted.c_str(), -1, 0, nullptr, nullptr, nullptr, &error)) {
            pango_layout_set_markup(layout, converted.c_str(), -1);
            done = true;
        } else if (error) {
            g_error_free(error);
        }
    }
    if (!done) {
        std::string utf8 = WideToUtf8(text);
        pango_layout_set_text(layout, utf8.c_str(), -1);
    }
    return layout;
}

namespace {

// Shared by plain and markup text. With DT_CALCRECT it paints nothing and writes the measured size
// into rc, keeping the left and top; otherwise rc is left unchanged and the text is clipped to it.
void LayoutText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, const std::wstring& text, DWORD color, int iFont,
                UINT uStyle, bool markup)
{
    if (!hDC)
        return;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    PangoLayout* layout = CreateTextLayout(hDC, pManager, text, iFont, markup);
    // DT_SINGLELINE wins over DT_WORDBREAK when both are given.
    bool wrap = (uStyle & DT_WORDBREAK) && !(uStyle & DT_SINGLELINE);
    if (uStyle & DT_SINGLELINE)
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (wrap && w > 0) {
        pango_layout_set_width(layout, w * PANGO_SCALE);
        // Lines break between words, and inside a word only when it is too wide for a line by
        // itself.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, (uStyle & DT_CENTER) ? PANGO_ALIGN_CENTER
                                           : (uStyle & DT_RIGHT) ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    } else if ((uStyle & DT_END_ELLIPSIS) && w > 0) {
        // Pango shortens text only when the layout has a width, given in its own units of 1/1024
        // pixel: 100 pixels are 102400.
        pango_layout_set_width(layout, w * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    if (uStyle & DT_CALCRECT) {
        rc.right = rc.left + logical.width;
        rc.bottom = rc.top + logical.height;
        g_object_unref(layout);
        return;
    }
    double x = rc.left;
    // A negative width means none was set, so Pango has nothing to align within and the offset is
    // worked out here. Text 40 wide in a box of 100 starts 30 from the left when centred and 60
    // when set right.
    if (pango_layout_get_width(layout) < 0) {
        if (uStyle & DT_CENTER)
            x = rc.left + (w - logical.width) / 2.0;
        else if (uStyle & DT_RIGHT)
            x = rc.right - logical.width;
    } else if (wrap && (uStyle & (DT_CENTER | DT_RIGHT))) {
        // Wrapped lines were already aligned by Pango inside the full width; another offset would
        // move them twice.
        x = rc.left;
    } else if (uStyle & DT_CENTER) {
        // Text that may be shortened has a width but keeps Pango's left alignment, so its offset
        // is added here.
        x = rc.left + (w - logical.width) / 2.0;
    } else if (uStyle & DT_RIGHT) {
        x = rc.right - logical.width;
    }
    double y = rc.top;
    if (uStyle & DT_VCENTER)
        y = rc.top + (h - logical.height) / 2.0;
    else if (uStyle & DT_BOTTOM)
        y = rc.bottom - logical.height;
    cairo_save(hDC);
    cairo_rectangle(hDC, rc.left, rc.top, w, h);
    cairo_clip(hDC);
    SetColor(hDC, color);
    // Starting at a whole pixel keeps the hinted glyphs sharp.
    cairo_move_to(hDC, static_cast<int>(x), static_cast<int>(y));
    pango_cairo_show_layout(hDC, layout);
    cairo_restore(hDC);
    g_object_unref(layout);
}

} // namespace

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color)
{
    // A colour with zero alpha counts as no colour.
    if (!hDC || !(color & 0xFF000000u))
        return;
    cairo_save(hDC);
    SetColor(hDC, color);
    cairo_rectangle(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(hDC);
    cairo_restore(hDC);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int size, DWORD color)
{
    if (!hDC || size <= 0)
        return;
    cairo_save(hDC);
    SetColor(hDC, color);
    cairo_set_line_width(hDC, size);
    // Cairo centres the pen on the path, so the path is moved inwards by half the line width to
    // keep the frame inside rc. For a rectangle from 0 to 100 and a size of 2 it runs from 1 to 99
    // and the line covers 0 to 2.
    cairo_rectangle(hDC, rc.left + size / 2.0, rc.top + size / 2.0, rc.right - rc.left - size, rc.bottom - rc.top - size);
    cairo_stroke(hDC);
    cairo_restore(hDC);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int size, int width, int height, DWORD color)
{
    if (!hDC || size <= 0)
        return;
    cairo_save(hDC);
    SetColor(hDC, color);
    cairo_set_line_width(hDC, size);
    // The width and height given are those of the whole corner ellipse, hence halved to radii; the
    // path is inset by half a line as in DrawRect.
    RoundRectPath(hDC, rc.left + size / 2.0, rc.top + size / 2.0, rc.right - rc.left - size, rc.bottom - rc.top - size,
                  width / 2.0, height / 2.0);
    cairo_stroke(hDC);
    cairo_restore(hDC);
}

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD color)
{
    if (!hDC)
        return;
    cairo_save(hDC);
    SetColor(hDC, color);
    RoundRectPath(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, width / 2.0, height / 2.0);
    cairo_fill(hDC);
    cairo_restore(hDC);
}

// Returns false when there is no image to draw: no context or manager, no file name, or a file the
// manager cannot give. True means the image was found, even if nothing had to be painted because
// it lies outside rcPaint.
bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                    const std::wstring& image)
{
    if (!hDC || !pManager || image.empty())
        return false;
    _tagImageSpec spec = ParseImageString(image);
    if (spec.file.empty())
        return false;
    const TImageInfo* info = pManager->GetImage(spec.file);
    if (!info)
        return false;
    RECT src = spec.hasSource ? spec.source : RECT{0, 0, info->nX, info->nY};
    // The source is cut at the image's right and bottom edges, so a larger rectangle does not
    // stretch padding into the item.
    if (src.right > info->nX)
        src.right = info->nX;
    if (src.bottom > info->nY)
        src.bottom = info->nY;
    RECT dst = rcItem;
    if (spec.hasDest) {
        dst = spec.dest;
        // The dest rectangle is given relative to the item and is moved to client coordinates
        // here.
        OffsetRect(&dst, rcItem.left, rcItem.top);
    }
    RECT visible;
    if (!IntersectRect(&visible, &dst, &rcPaint))
        return true;
    // Fade runs from 0, invisible, to 255, opaque; values outside are brought to the nearer end.
    double alpha = (spec.fade < 0 ? 0 : spec.fade > 255 ? 255 : spec.fade) / 255.0;
    // The four members are border thicknesses, not the edges of a rectangle. All zero means the
    // image is stretched as one piece.
    const RECT& c = spec.corner;
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        DrawImagePart(hDC, info->surface, src, dst, alpha);
        return true;
    }
    // Cut lines of the nine parts. An image 30 wide with 8 left and right is cut at 0, 8, 22 and
    // 30, and an item 100 wide at 0, 8, 92 and 100: the borders keep their 8 pixels while the
    // middle 14 are stretched to 84.
    int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            DrawImagePart(hDC, info->surface, RECT{sx[col], sy[row], sx[col + 1], sy[row + 1]},
                          RECT{dx[col], dy[row], dx[col + 1], dy[row + 1]}, alpha);
    return true;
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, const std::wstring& text, DWORD color,
                             int iFont, UINT uStyle)
{
    LayoutText(hDC, pManager, rc, text, color, iFont, uStyle, false);
}

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, const std::wstring& text, DWORD color,
                                 int iFont, UINT uStyle)
{
    LayoutText(hDC, pManager, rc, text, color, iFont, uStyle, true);
}

// Measures plain text as one line; tags count as ordinary characters and the style argument is
// ignored. Empty text gives a height of zero too, not the height of a line.
SIZE CRenderEngine::GetTextSize(HDC hDC, CPaintManagerUI* pManager, const std::wstring& text, int iFont, UINT)
{
    if (!pManager || text.empty())
        return SIZE{0, 0};
    if (!hDC)
        hDC = pManager->GetPaintDC();
    if (!hDC)
        return SIZE{0, 0};
    PangoLayout* layout = CreateTextLayout(hDC, pManager, text, iFont, false);
    // Line breaks in the text do not start a new line, as with DT_SINGLELINE when drawing.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return SIZE{logical.width, logical.height};
}

// Paints the control into a new picture of the size of rc, which is in client coordinates. The
// caller owns the result and must destroy it; null is returned for an empty rectangle or when the
// picture cannot be made.
HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc)
{
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (!pManager || !pControl || w <= 0 || h <= 0)
        return nullptr;
    // The control paints at the place the layout gave it, so a stale layout has to be renewed
    // first.
    pManager->UpdateLayout();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    // Moves the client point at rc's top left to pixel 0,0, so the control can paint with its
    // usual coordinates.
    cairo_translate(cr, -rc.left, -rc.top);
    pControl->DoPaint(cr, rc);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// Gives direct access to the picture's memory, which stays the bitmap's own. The flush completes
// pending drawing before the bytes are read. After writing through the pointer, call
// MarkBitmapDirty, or Cairo may go on using what it had cached.
BYTE* CRenderEngine::GetBitmapBits(HBITMAP hBitmap)
{
    if (!hBitmap)
        return nullptr;
    cairo_surface_flush(hBitmap);
    return cairo_image_surface_get_data(hBitmap);
}

int CRenderEngine::GetBitmapWidth(HBITMAP hBitmap)
{
    return hBitmap ? cairo_image_surface_get_width(hBitmap) : 0;
}

int CRenderEngine::GetBitmapHeight(HBITMAP hBitmap)
{
    return hBitmap ? cairo_image_surface_get_height(hBitmap) : 0;
}

void CRenderEngine::MarkBitmapDirty(HBITMAP hBitmap)
{
    if (hBitmap)
        cairo_surface_mark_dirty(hBitmap);
}

void CRenderEngine::AlphaBlendBitmap(HDC hDC, int x, int y, HBITMAP hBitmap, BYTE constantAlpha)
{
    if (!hDC || !hBitmap)
        return;
    cairo_save(hDC);
    cairo_set_source_surface(hDC, hBitmap, x, y);
    cairo_set_operator(hDC, CAIRO_OPERATOR_OVER);
    // The constant alpha multiplies the alpha each pixel already has: at 128 an opaque pixel
    // covers about half.
    cairo_paint_with_alpha(hDC, constantAlpha / 255.0);
    cairo_restore(hDC);
}

// Turns the toolkit's tags into Pango markup, escaping all other text. Tags are b, c with a
// colour, f with a font id, and n for a line break. The stack of open tags keeps the result
// properly nested even when the input is not, since Pango rejects markup that is not.
std::string CRenderEngine::HtmlToPangoMarkup(const std::wstring& text, CPaintManagerUI* pManager)
{
    std::string out;
    std::vector<std::string> open;  // closing tags, innermost last
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lt = text.find(L'<', pos);
        if (lt == std::wstring::npos) {
            out += EscapeMarkup(WideToUtf8(text.substr(pos)));
            break;
        }
        out += EscapeMarkup(WideToUtf8(text.substr(pos, lt - pos)));
        std::size_t gt = text.find(L'>', lt);
        // A "<" without a later ">" is ordinary text, together with all that follows.
        if (gt == std::wstring::npos) {
            out += EscapeMarkup(WideToUtf8(text.substr(lt)));
            break;
        }
        std::wstring tag = text.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (tag == L"n") {
            out += "\n";
        } else if (tag.size() > 2 && tag[0] == L'f' && tag[1] == L' ') {
            // Without a number the id is -1, which gives the default font.
            int id = ParseLeadingInt(tag.substr(2)).value_or(-1);
            TFontInfo font;
            if (pManager)
                font = *pManager->GetFont(id);
            else
                font.sFontName = L"DejaVu Sans";
            out += "<span font_desc=\"" + EscapeMarkup(FontDescriptionText(font)) + "\"" +
                   (font.bUnderline ? " underline=\"single\"" : "") + ">";
            open.push_back("f");
        } else if (tag.size() > 2 && tag[0] == L'c' && tag[1] == L' ') {
            std::wstring value = tag.substr(2);
            DWORD c = ParseColor(value);
            char buf[16];
            // Only the colour part is used; alpha is dropped, so 0x80FF0000 becomes #FF0000.
            std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
            out += std::string("<span foreground=\"") + buf + "\">";
            open.push_back("c");
        } else if (tag == L"b") {
            out += "<b>";
            open.push_back("b");
        } else if (tag == L"/f" || tag == L"/c" || tag == L"/b") {
            std::string kind(1, static_cast<char>(tag[1]));
            // A closing tag counts only when it matches the innermost open one and is dropped
            // otherwise: after b and then c are opened, "/b" does nothing until "/c" has come.
            if (!open.empty() && open.back() == kind) {
                out += kind == "b" ? "</b>" : "</span>";
                open.pop_back();
            }
        } else {
            // An unknown tag is shown literally, brackets included.
            out += EscapeMarkup(WideToUtf8(L"<" + tag + L">"));
        }
    }
    // Closes whatever the text left open, innermost first.
    while (!open.empty()) {
        out += open.back() == "b" ? "</b>" : "</span>";
        open.pop_back();
    }
    return out;
}

} // namespace DuiLib
