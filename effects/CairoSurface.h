#pragma once
// An owned Cairo surface, for headers that should not include Cairo itself.
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

// Destroys the surface (cairo_surface_destroy); null is allowed.
struct CCairoSurfaceRelease {
    void operator()(cairo_surface_t* surface) const;
};

using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CCairoSurfaceRelease>;
