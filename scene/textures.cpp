// Textures from the built-in BMP images, the two projections, and textured rectangles and
// font glyphs drawn as screen-space quads.
#include <GL/gl.h>
#include <GL/glu.h>
#include <stb/stb_image.h>

#include <cstdlib>

#include "assets/assets.h"
#include "scene.h"

// Uploads BMP images as RGB textures and draws parts of them as blended quads in pixel
// coordinates. draw_glyph turns a character code into a font cell and passes it to
// draw_texture_rect, which rebuilds the pixel projection from the size the last projection call
// stored. One of the two projection functions must therefore have run before a quad is drawn, and
// a 3D layer must set its own projection again after one.
TextureState textures;

namespace {

// The unit quad, corners 0..3 counter-clockwise on screen under the y-down projection.
constexpr float QUAD_VERTICES[8] = {0, 1, 1, 1, 1, 0, 0, 0};
constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 3, 0};

} // namespace

// Needs a current GL context. Returns null when allocation, decoding or texture creation fails,
// after freeing what it had made; otherwise the caller owns the struct and its GL texture.
Texture* load_texture(const uint8_t* bytes, int length)
{
    Texture* texture = static_cast<Texture*>(std::calloc(1, sizeof(Texture)));
    if (texture == nullptr) return nullptr;
    // This switch is global in stb_image and stays on for later decodes.
    stbi_set_flip_vertically_on_load(1); // GL's row 0 is the bottom of the picture
    uint8_t* pixels = stbi_load_from_memory(bytes, length, &texture->width, &texture->height,
                                            &texture->file_channels, 3);
    if (pixels == nullptr) {
        std::free(texture);
        return nullptr;
    }
    glGenTextures(1, &texture->gl_texture);
    if (texture->gl_texture == 0) {
        stbi_image_free(pixels);
        std::free(texture);
        return nullptr;
    }
    glBindTexture(GL_TEXTURE_2D, texture->gl_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // the logo's 906-byte rows are not 4-aligned
    // GL's default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // count as incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texture->width, texture->height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    return texture;
}

void set_2d_projection(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1); // pixels, origin top-left, y down
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    textures.viewport_width = width;
    textures.viewport_height = height;
}

void set_3d_projection(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<float>(width) / static_cast<float>(height), 0.5, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    textures.viewport_width = width;
    textures.viewport_height = height;
}

void draw_texture_rect(const Texture& texture, int src_left, int src_top, int src_right,
                       int src_bottom, float x, float y, int width, int height)
{
    float texture_width = static_cast<float>(texture.width);
    float texture_height = static_cast<float>(texture.height);
    float u0 = static_cast<float>(src_left) / texture_width;
    float u1 = static_cast<float>(src_right) / texture_width;
    // The flipped upload puts the picture's top at v = 1. For the font's 'A' cell, rows 32 to 48
    // of 128, v_top is 0.75 and v_bottom 0.625.
    float v_top = 1.0f - static_cast<float>(src_top) / texture_height;
    float v_bottom = 1.0f - static_cast<float>(src_bottom) / texture_height;
    const float corners[8] = {u0, v_bottom, u1, v_bottom, u1, v_top, u0, v_top};

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE); // additive: black leaves the screen as it is
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.gl_texture);
    glVertexPointer(2, GL_FLOAT, 0, QUAD_VERTICES);
    glTexCoordPointer(2, GL_FLOAT, 0, corners);

    // Whatever projection was set last, quads are placed in the pixel space of its size.
    set_2d_projection(textures.viewport_width, textures.viewport_height);
    glLoadIdentity();
    // GL applies the later call first: the unit quad is scaled to pixels, then moved, so x and y
    // are not scaled.
    glTranslatef(x, y, 0);
    glScalef(static_cast<float>(width), static_cast<float>(height), 0);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, QUAD_INDICES);

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void draw_glyph(uint8_t code, int scale, float x, float y)
{
    // Loaded once, on the first glyph; the dereference below relies on font_texture_failed not
    // returning.
    if (textures.font_texture == nullptr) {
        textures.font_texture = load_texture(FONT_BMP, static_cast<int>(FONT_BMP_SIZE));
        if (textures.font_texture == nullptr) font_texture_failed();
    }
    // With 32 cells of 8 x 16 pixels to a row, 'A' (65) gives column 1 and row 2, so left is 8 and
    // top 32.
    int column = code % FONT_COLUMNS;
    int row = code / FONT_COLUMNS;
    int left = GLYPH_WIDTH * column;
    int top = GLYPH_HEIGHT * row;
    draw_texture_rect(*textures.font_texture, left, top, left + GLYPH_WIDTH, top + GLYPH_HEIGHT, x,
                      y, GLYPH_WIDTH * scale, GLYPH_HEIGHT * scale);
}
