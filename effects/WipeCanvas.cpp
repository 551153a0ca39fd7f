/*
 * Wraps caller-owned pixels in Cairo surfaces and paints through a clip path. Both drawing
 * functions go through WithClip, which builds the context, sets the clip and runs the paint step
 * given to it. Failures come back as false or a null surface, so callers must check before using
 * the pixels.
 */
#include "effects/WipeCanvas.h"

namespace {

// Runs `draw` on a context over the target after setting the clip; every Cairo object is released on
// every path out.
template <typename Draw>
bool WithClip(std::uint32_t* target, int width, int height, const PathBuilder& path, bool excludeFromPicture, Draw draw)
{
    CairoSurfacePtr surface = CreatePictureSurface(target, width, height);
    if (!surface)
        return false;
    cairo_t* cr = cairo_create(surface.get());
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_new_path(cr);
        // With the even-odd rule the extra rectangle inverts the clip: a point inside one figure
        // is enclosed twice and drops out, a point outside the figures once and stays.
        if (excludeFromPicture)
            cairo_rectangle(cr, 0, 0, width, height);
        path(cr);
        cairo_clip(cr);
        draw(cr);
        // Cairo may hold back drawing, so it must be flushed before the caller reads the pixels
        // directly.
        cairo_surface_flush(surface.get());
        // Errors stick to the context, so this one check also covers the path, clip and paint
        // calls.
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cr);
    return ok;
}

} // namespace

void CCairoSurfaceRelease::operator()(cairo_surface_t* surface) const
{
    if (surface)
        cairo_surface_destroy(surface);
}

CairoSurfacePtr CreatePictureSurface(std::uint32_t* pixels, int width, int height)
{
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Rows here are packed with no padding; a width Cairo rejects gives a stride of -1 and fails
    // here too.
    if (stride != width * 4)
        return nullptr;
    CairoSurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                CAIRO_FORMAT_ARGB32, width, height, stride));
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return surface;
}

bool DrawImageClipped(std::uint32_t* target, int width, int height, cairo_surface_t* image, const PathBuilder& path,
                      bool excludeFromPicture)
{
    if (!image)
        return false;
    return WithClip(target, width, height, path, excludeFromPicture, [&](cairo_t* cr) {
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    });
}

bool FillWhiteClipped(std::uint32_t* target, int width, int height, const PathBuilder& path)
{
    return WithClip(target, width, height, path, false, [&](cairo_t* cr) {
        cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0);
        cairo_paint(cr);
    });
}
