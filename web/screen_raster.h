// The desktop rasteriser's way with the scene's screen-aligned triangles, imitated on the CPU:
// where a vertex lands on the window's grid, the planes along which a triangle's colour is
// interpolated, and the vertices that make any other rasteriser cover the same pixels with
// the same colours. The fixed-function layer reads the client arrays and draws what this
// places.
#pragma once

#include <cstdint>

// A vertex of a screen triangle as the desktop rasteriser sees it.
struct ScreenVertex {
    float window[2]; // window coordinates, y up
    float depth;     // normalised device z
    float colour[4]; // clamped, as GL clamps a vertex's colour
    float texcoord[4];
};

// A vertex in clip space, with its colour and texture coordinate, on a viewport of that size.
ScreenVertex screen_vertex(const float clip[4], const float colour[4], const float texcoord[4],
                           const float viewport[2]);

// Floats of a placed vertex: position (4), colour (4), the neighbour triangle's colour (4),
// texcoord (2) and the side of a quad's diagonal (1).
constexpr int PLACED_VERTEX_FLOATS = 15;

// Places the triangles of `count` vertices (whole triangles, in order) for drawing in
// normalised device coordinates, into `placed` (PLACED_VERTEX_FLOATS floats a vertex), and
// returns how many vertices it wrote. `quad` says that the six vertices are the triangles
// a b c and c d a of one quad.
uint32_t place_screen_triangles(const ScreenVertex* vertices, int count, bool quad,
                                const float viewport[2], float* placed);
