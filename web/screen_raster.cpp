// Screen triangles placed as the desktop rasteriser places them. Each vertex goes to the
// pixel boundary that the desktop rasteriser's grid gives it, and carries its triangle's
// colour plane along (the plane's values where it now lies), so that every pixel gets the
// coverage, the texel and the colour it gets on the desktop, on whatever grid this browser's
// rasteriser uses. A quad's two triangles also carry each other's plane and the edge function
// of their shared diagonal where it was, so that a pixel next to it takes the colour of the
// triangle the desktop gives it to.
#include "screen_raster.h"

#include <cmath>

namespace {

// An affine function over the window, as GL interpolates across a triangle: value at `p`
// from its values at three vertices.
struct Plane {
    float at_origin, per_x, per_y;
    float origin[2];

    float operator()(const float p[2]) const
    {
        return at_origin + per_x * (p[0] - origin[0]) + per_y * (p[1] - origin[1]);
    }
};

Plane plane_through(const ScreenVertex* const v[3], float value0, float value1, float value2,
                    float area)
{
    const float ax = v[1]->window[0] - v[0]->window[0], ay = v[1]->window[1] - v[0]->window[1];
    const float bx = v[2]->window[0] - v[0]->window[0], by = v[2]->window[1] - v[0]->window[1];
    const float d1 = value1 - value0, d2 = value2 - value0;
    return {value0,
            (d1 * by - d2 * ay) / area,
            (ax * d2 - bx * d1) / area,
            {v[0]->window[0], v[0]->window[1]}};
}

float area_of(const ScreenVertex* const v[3])
{
    const float ax = v[1]->window[0] - v[0]->window[0], ay = v[1]->window[1] - v[0]->window[1];
    const float bx = v[2]->window[0] - v[0]->window[0], by = v[2]->window[1] - v[0]->window[1];
    return ax * by - bx * ay;
}

// Where a vertex goes: the pixel boundary below the first pixel centre at or above its place
// on the 1/256-pixel grid.
float pixel_boundary(float window)
{
    return std::ceil(std::floor(window * 256.0f + 0.5f) / 256.0f - 0.5f);
}

} // namespace

ScreenVertex screen_vertex(const float clip[4], const float colour[4], const float texcoord[4],
                           const float viewport[2])
{
    const float half_width = 0.5f * viewport[0];
    const float half_height = 0.5f * viewport[1];
    ScreenVertex vertex;
    // Screen quads lie in front of the eye; anything else would not be one.
    const float w = clip[3] > 0.0f ? clip[3] : 1.0f;
    vertex.window[0] = clip[0] / w * half_width + half_width;
    vertex.window[1] = clip[1] / w * half_height + half_height;
    vertex.depth = clip[2] / w;
    for (int k = 0; k < 4; k++) {
        vertex.colour[k] = std::fmin(std::fmax(colour[k], 0.0f), 1.0f);
        vertex.texcoord[k] = texcoord[k];
    }
    return vertex;
}

uint32_t place_screen_triangles(const ScreenVertex* vertices, int count, bool quad,
                                const float viewport[2], float* placed)
{
    const float half_width = 0.5f * viewport[0];
    const float half_height = 0.5f * viewport[1];
    uint32_t written = 0;
    for (int first = 0; first + 3 <= count; first += 3) {
        const ScreenVertex* const own[3] = {&vertices[first], &vertices[first + 1],
                                            &vertices[first + 2]};
        const float area = area_of(own);
        if (area == 0.0f) continue; // nothing of it is drawn
        Plane colour[4];
        for (int k = 0; k < 4; k++)
            colour[k] =
                plane_through(own, own[0]->colour[k], own[1]->colour[k], own[2]->colour[k], area);
        Plane other[4] = {colour[0], colour[1], colour[2], colour[3]};
        Plane side = {1.0f, 0.0f, 0.0f, {0.0f, 0.0f}};
        if (quad) {
            const int other_first = first == 0 ? 3 : 0;
            const ScreenVertex* const next[3] = {&vertices[other_first], &vertices[other_first + 1],
                                                 &vertices[other_first + 2]};
            const float other_area = area_of(next);
            if (other_area != 0.0f) {
                for (int k = 0; k < 4; k++)
                    other[k] = plane_through(next, next[0]->colour[k], next[1]->colour[k],
                                             next[2]->colour[k], other_area);
                // Positive on this triangle's side of the diagonal a-c, through its corner b
                // (the middle vertex of either triangle).
                const ScreenVertex* const a = &vertices[0];
                const ScreenVertex* const c = &vertices[2];
                const float dx = c->window[0] - a->window[0], dy = c->window[1] - a->window[1];
                const float corner_x = own[1]->window[0] - a->window[0];
                const float corner_y = own[1]->window[1] - a->window[1];
                const float sign = dx * corner_y - dy * corner_x < 0.0f ? -1.0f : 1.0f;
                side = {0.0f, -dy * sign, dx * sign, {a->window[0], a->window[1]}};
            }
        }
        for (int v = 0; v < 3; v++) {
            float* out = placed + PLACED_VERTEX_FLOATS * written++;
            const float moved[2] = {pixel_boundary(own[v]->window[0]),
                                    pixel_boundary(own[v]->window[1])};
            out[0] = moved[0] / half_width - 1.0f;
            out[1] = moved[1] / half_height - 1.0f;
            out[2] = own[v]->depth;
            out[3] = 1.0f;
            for (int k = 0; k < 4; k++) {
                out[4 + k] = colour[k](moved);
                out[8 + k] = other[k](moved);
            }
            out[12] = own[v]->texcoord[0];
            out[13] = own[v]->texcoord[1];
            out[14] = side(moved);
        }
    }
    return written;
}
