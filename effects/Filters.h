#pragma once
// Pixel filters used by the colour fade, blur, zoom-blur and whirlpool effects. Pictures are width x height
// BGRA words, rows top to bottom (see Effect.h).
#include <cstdint>
#include <vector>

// HSL-style saturation change of every pixel in place; increment -255 to 255, 0 changes nothing.
void AdjustSaturation(std::uint32_t* pixels, int width, int height, int increment);
// Working memory of GaussianBlur: a premultiplied copy of the picture and one row of sums. A caller that
// blurs frame after frame keeps one so that no frame allocates.
class CBlurScratch {
public:
    // Grows the buffers to hold a width x height picture; never shrinks them. Throws std::bad_alloc.
    void Reserve(int width, int height);

    std::vector<std::uint32_t> premultiplied;
    std::vector<std::uint32_t> sums;
};

// Separable Gaussian blur in place with 2 * radius + 1 taps; the window is cut at the edges and not
// renormalised there. Radius 0 keeps opaque pixels. Allocates its working memory in `scratch` when that is
// too small (std::bad_alloc when it cannot); the form without scratch allocates for the call.
void GaussianBlur(std::uint32_t* pixels, int width, int height, int radius, double sigma, CBlurScratch& scratch);
void GaussianBlur(std::uint32_t* pixels, int width, int height, int radius, double sigma);
// Each output pixel becomes the mean of up to sampleCount samples along the ray from the picture's centre;
// sampleCount <= 0 copies the source; counts over 257 are taken as 257. Output and source must not overlap.
void RadialZoomBlur(std::uint32_t* output, const std::uint32_t* source, int width, int height, int sampleCount);
// Writes the source twisted about the centre with strength 0 <= s < 1 into the output pixels it reaches;
// the others keep their value. Output and source must not overlap.
void Whirl(const std::uint32_t* source, int width, int height, std::uint32_t* output, float strength);
