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
// Sums of this many bytes still fit the 16-bit lanes of the zoom blur; larger sample counts are cut to it.
constexpr int kMaxZoomSamples = 257;

// The zoom blur of one source picture at any number of sample counts: the source is prepared once, so that
// the frames of an effect only sample and divide.
class CRadialZoomBlur {
public:
    // Takes the picture to blur; it must stay alive and unchanged while Apply is used. Allocates the
    // working memory for its size (std::bad_alloc when it cannot).
    void SetSource(const std::uint32_t* source, int width, int height);
    // Each output pixel becomes the mean of up to sampleCount samples of the source along the ray from the
    // picture's centre; sampleCount <= 0 copies the source. The output must not overlap the source.
    // Allocates tables the first time a sample count is larger than any before.
    void Apply(std::uint32_t* output, int sampleCount);
    // Makes the tables for sample counts up to sampleCount now rather than in the first Apply that needs
    // them. Throws std::bad_alloc.
    void Tabulate(int sampleCount);

private:
    const std::uint32_t* source_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int tabulated_ = 0;                  // sample counts the tables below cover
    std::vector<int> columns_;           // sample column of scale k for column x at [x * tabulated_ + k]
    std::vector<int> rows_;              // sample row of scale k for row y at [k * height + y]
    std::vector<int> columnLimit_;       // per column the first scale whose sample is outside
    std::vector<int> rowLimit_;          // per row likewise
    std::vector<int> samples_;           // one row of sample counts
};

// RadialZoomBlur for one call, with working memory of its own.
void RadialZoomBlur(std::uint32_t* output, const std::uint32_t* source, int width, int height, int sampleCount);
// Writes the source twisted about the centre with strength 0 <= s < 1 into the output pixels it reaches;
// the others keep their value. Output and source must not overlap; pictures have fewer than 2^31 pixels.
// Allocates a few rows of working memory (std::bad_alloc when it cannot).
void Whirl(const std::uint32_t* source, int width, int height, std::uint32_t* output, float strength);
