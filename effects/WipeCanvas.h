#pragma once
// Drawing a picture through a path clip with Cairo for the wipe effects: whole-pixel clips (antialiasing
// off, even-odd fill rule) and the source drawn unscaled at (0, 0).
#include "effects/CairoSurface.h"

#include <cairo.h>

#include <cstdint>
#include <functional>

// Adds the clip's figures to the context's current path.
using PathBuilder = std::function<void(cairo_t*)>;

// A Cairo surface over an existing W x H picture (stride W x 4, premultiplied ARGB in native order), which
// must outlive it. Null when Cairo refuses.
CairoSurfacePtr CreatePictureSurface(std::uint32_t* pixels, int width, int height);

// Draws `image` at (0, 0) into the target picture clipped to the path, or with excludeFromPicture to the
// whole picture minus the path. Returns false when Cairo could not draw; the target is then untouched.
bool DrawImageClipped(std::uint32_t* target, int width, int height, cairo_surface_t* image, const PathBuilder& path,
                      bool excludeFromPicture);
// Fills the area of the path with opaque white.
bool FillWhiteClipped(std::uint32_t* target, int width, int height, const PathBuilder& path);
