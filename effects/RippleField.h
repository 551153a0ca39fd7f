#pragma once
// The water ripple of the wave effect: two height maps that propagate a drop outward, and a draw step that
// refracts the source through the current heights.
#include <cstdint>
#include <vector>

class RippleField {
public:
    // Both maps zero, current = 0, damping = 6. Sides under 3 pixels give a field whose steps copy nothing.
    RippleField(int width, int height);
    // Drops a disc of radius min(width, height) / 2 at the centre into the current map.
    void Drop();
    // Draws the source refracted by the current map into the output, propagates into the other map and
    // switches to it. Source and output are width x height pictures and must not overlap.
    void Step(const std::uint32_t* source, std::uint32_t* output);
    // Frees both maps; later steps draw nothing.
    void Release();

    int width;
    int height;
    std::vector<std::int32_t> mapA;
    std::vector<std::int32_t> mapB;
    int current = 0;
    int damping = 6;
};
