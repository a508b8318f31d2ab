// The fixed-function GL 1.x calls that the picture makes, drawn on WebGL 1: matrix stacks,
// client arrays, glBegin/glEnd points, one positional spotlight with colour material,
// sized points and modulated 2D textures. Only what the scene uses is here; every other GL
// call it makes (clear, viewport, blending, culling, textures) goes to WebGL as it is. A
// switch, mode or parameter of these calls that is not drawn here is left out, and said once
// on the console where the layer was started to report them (the page's test mode).
//
// The matrices are built and multiplied on the CPU in single precision, in the order and
// with the rounding of a desktop GL's own fixed-function path, so that a vertex lands where
// the native build puts it; the shader only applies the products.
#include <GL/gl.h>
#include <GL/glu.h>
#include <emscripten/emscripten.h>
#include <webgl/webgl1.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "fixed_function.h"
#include "screen_raster.h"

namespace {

// Column-major, as GL keeps them: element (row, column) is m[column * 4 + row].
struct Matrix {
    float m[16];
};

constexpr double PI = 3.14159265358979323846;

// Symmetric, so it reads the same by rows or by columns. The transforms below start from a copy of
// it and fill in only the elements that differ.
constexpr Matrix IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
constexpr int STACK_DEPTH = 32;

// The matrix in use is levels[top]; the levels above it hold leftovers that the next push
// overwrites. top stays within 0..STACK_DEPTH - 1, so a current matrix exists even when pops
// outnumber pushes.
struct MatrixStack {
    Matrix levels[STACK_DEPTH];
    int top;
};

// What a gl*Pointer call described. The memory stays the caller's and is read only when a draw
// uploads it, so it has to be valid and filled at the draw, not just at the pointer call.
struct ClientArray {
    bool enabled;
    GLint size;
    // Bytes from the start of one element to the start of the next; 0 means the elements are
    // packed, and is resolved to size * 4 where the array is read.
    GLsizei stride;
    const void* pointer;
};

// Attribute locations of the one program.
enum : GLuint {
    // These values are also the indices of ff.arrays and ff.buffers, so a new attribute needs
    // ATTRIBUTES raised with it and a glBindAttribLocation call in init_fixed_function.
    ATTRIBUTE_POSITION,
    ATTRIBUTE_COLOUR,
    ATTRIBUTE_NORMAL,
    ATTRIBUTE_TEXCOORD,
    ATTRIBUTE_OTHER_COLOUR, // screen quads only: the colour of the neighbour triangle's plane
};
constexpr int ATTRIBUTES = 5;

// The most vertices of one draw of screen-aligned quads.
constexpr GLsizei MAX_SCREEN_VERTICES = 96;

// The whole state of the emulated GL. The gl* calls mostly just record here; apply_state and
// upload_arrays turn the record into uniforms and buffers at each draw.
struct FixedFunction {
    MatrixStack modelview;
    MatrixStack projection;
    GLenum matrix_mode;
    bool texture_2d;
    bool lighting;
    bool light0;
    bool colour_material;
    float colour[4];
    float point_size;
    float light_position[4]; // eye space
    float spot_direction[3]; // eye space
    // The cosine of the cone's half angle. The shader tests the cone only for values of 0 and
    // above, so any negative value lights in every direction.
    float spot_cos_cutoff;   // -1: no cone
    ClientArray arrays[ATTRIBUTES];
    // glBegin .. glEnd: x, y, z, r, g, b, a per vertex.
    GLenum immediate_mode;
    // Owned here and kept from one glBegin to the next, growing to the largest batch seen; count
    // and capacity are in vertices of seven floats, not in floats.
    float* immediate;
    uint32_t immediate_count;
    uint32_t immediate_capacity;
    // WebGL objects.
    GLuint program;
    GLuint buffers[ATTRIBUTES];
    GLuint index_buffer;
    // Width and height only: the shader and the quad placement work relative to the viewport's own
    // corner, and WebGL adds the origin.
    float viewport[2];
    GLint u_mvp, u_modelview, u_normal_matrix, u_point_size, u_points, u_viewport;
    GLint u_texturing, u_lighting, u_placed;
    GLint u_light_position, u_spot_direction, u_spot_cos_cutoff, u_sampler;
};

// A global, so it starts zeroed: empty stacks, switches off, arrays disabled, no immediate buffer.
// init_fixed_function sets only the defaults that are not zero and relies on the rest.
FixedFunction ff;

// What the layer does not draw, reported once per call and value where it was asked to.
struct Unimplemented {
    bool report;
    uint32_t count;
    struct {
        const char* call;
        uint32_t value;
    } reported[32];
};

Unimplemented unimplemented;

// Reports that `call` with `value` (an enum, or 0) is not drawn here.
void not_drawn(const char* call, uint32_t value)
{
    // Calls are told apart by the address of their name, not by its text, and that address is
    // kept, so callers pass string literals.
    if (!unimplemented.report) return;
    for (uint32_t k = 0; k < unimplemented.count; k++)
        if (unimplemented.reported[k].call == call && unimplemented.reported[k].value == value)
            return;
    if (unimplemented.count < sizeof unimplemented.reported / sizeof unimplemented.reported[0])
        unimplemented.reported[unimplemented.count++] = {call, value};
    emscripten_log(EM_LOG_CONSOLE | EM_LOG_ERROR,
                   "The browser's GL layer does not draw %s with 0x%04x", call,
                   static_cast<unsigned>(value));
}

// The reference points into the stack, so writing through it changes the matrix in place; a push
// or pop makes it refer to a level that is no longer the current one.
Matrix& current_matrix()
{
    MatrixStack& stack = ff.matrix_mode == GL_PROJECTION ? ff.projection : ff.modelview;
    return stack.levels[stack.top];
}

float& at(Matrix& matrix, int row, int column)
{
    return matrix.m[column * 4 + row];
}

float at(const Matrix& matrix, int row, int column)
{
    return matrix.m[column * 4 + row];
}

// a × b, every element summed over k = 0..3 in that order.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    // A separate result, because callers assign it over one of the operands: writing into a
    // directly would spoil elements that later sums still read.
    Matrix product;
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++)
            at(product, row, column) =
                at(a, row, 0) * at(b, 0, column) + at(a, row, 1) * at(b, 1, column) +
                at(a, row, 2) * at(b, 2, column) + at(a, row, 3) * at(b, 3, column);
    return product;
}

// The new matrix goes on the right, so the transform called last is applied to a vertex first.
// Translate then rotate turns an object about its own origin and moves it afterwards.
void multiply_current(const Matrix& by)
{
    Matrix& top = current_matrix();
    top = multiply(top, by);
}

// The inverse of the upper 3×3, transposed: what turns object normals into eye space.
void normal_matrix(const Matrix& modelview, float out[9])
{
    const float a = at(modelview, 0, 0), b = at(modelview, 0, 1), c = at(modelview, 0, 2);
    const float d = at(modelview, 1, 0), e = at(modelview, 1, 1), f = at(modelview, 1, 2);
    const float g = at(modelview, 2, 0), h = at(modelview, 2, 1), i = at(modelview, 2, 2);
    const float co00 = e * i - f * h, co01 = f * g - d * i, co02 = d * h - e * g;
    const float co10 = c * h - b * i, co11 = a * i - c * g, co12 = b * g - a * h;
    const float co20 = b * f - c * e, co21 = c * d - a * f, co22 = a * e - b * d;
    const float determinant = a * co00 + b * co01 + c * co02;
    // A modelview that flattens space has no inverse; a scale of 0 then gives zero normals, which
    // leaves just the ambient part of the light instead of infinities. For a uniform scale by 2
    // the cofactors are 4 and the determinant 8, so normals come out multiplied by 0.5, and the
    // shader does not bring them back to unit length.
    const float scale = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    // The cofactor matrix over the determinant, column by column for the shader.
    const float cofactors[9] = {co00, co10, co20, co01, co11, co21, co02, co12, co22};
    for (int k = 0; k < 9; k++)
        out[k] = cofactors[k] * scale;
}

// Vertices take one of three ways: placed quads pass their two colours through, unlit ones their
// clamped colour, lit ones are shaded per vertex. For points, one of size 2 at window x 10.3 is
// centred on corner 10 and covers pixels 9 and 10; one of size 3 is centred on 10.5 and covers 9
// to 11. For light, a colour of 0.5 facing the lamp gives 0.5 * 0.2 + 0.5 = 0.6, and 0.1 outside
// the cone.
const char VERTEX_SHADER[] = R"(
precision highp float;
attribute vec4 a_position;
attribute vec4 a_colour;
attribute vec3 a_normal;
attribute vec3 a_texcoord; // z: the side of a screen quad's diagonal
attribute vec4 a_other_colour;
uniform mat4 u_mvp;
uniform mat4 u_modelview;
uniform mat3 u_normal_matrix;
uniform float u_point_size;
uniform bool u_points;
uniform vec2 u_viewport;
uniform bool u_lighting;
uniform bool u_placed;
uniform vec4 u_light_position;
uniform vec3 u_spot_direction;
uniform float u_spot_cos_cutoff;
varying vec4 v_colour;
varying vec4 v_other_colour;
varying vec3 v_texcoord;
void main()
{
    gl_Position = u_mvp * a_position;
    gl_PointSize = u_point_size;
    // The desktop rasteriser puts vertices on a grid of 1/256 pixel; a square point of even
    // size then covers the pixels around the nearest pixel corner, one of odd size those
    // around its pixel. Moved there, a point draws the same pixels on any finer or coarser
    // grid.
    if (u_points && gl_Position.w > 0.0) {
        vec3 ndc = gl_Position.xyz / gl_Position.w;
        vec2 half_size = 0.5 * u_viewport;
        vec2 window = floor((ndc.xy * half_size + half_size) * 256.0 + 0.5) / 256.0;
        vec2 centre = mod(u_point_size, 2.0) == 0.0 ? floor(window + 0.5) : floor(window) + 0.5;
        gl_Position = vec4(centre / half_size - 1.0, ndc.z, 1.0);
        // A point whose own centre lies outside the view is clipped, wherever it was moved.
        if (abs(ndc.x) > 1.0 || abs(ndc.y) > 1.0) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    }
    v_texcoord = a_texcoord;
    if (u_placed) {
        // Already clamped where the vertex was, then carried along its triangle's plane.
        v_colour = a_colour;
        v_other_colour = a_other_colour;
        return;
    }
    v_texcoord.z = 1.0;
    if (!u_lighting) {
        v_colour = clamp(a_colour, 0.0, 1.0);
        return;
    }
    // Light 0 only, positional, white diffuse, no ambient or specular of its own; the colour
    // is both the ambient and the diffuse material; the scene ambient is 0.2.
    vec3 eye = (u_modelview * a_position).xyz;
    vec3 normal = u_normal_matrix * a_normal;
    vec3 to_light = normalize(u_light_position.xyz - eye);
    float spot = 1.0;
    if (u_spot_cos_cutoff >= 0.0 && dot(-to_light, u_spot_direction) < u_spot_cos_cutoff)
        spot = 0.0;
    float diffuse = max(dot(normal, to_light), 0.0);
    vec3 lit = a_colour.rgb * 0.2 + spot * diffuse * a_colour.rgb;
    v_colour = clamp(vec4(lit, a_colour.a), 0.0, 1.0);
}
)";

// The sign of the third texture coordinate says on which side of a quad's diagonal the pixel lies,
// and so which triangle's colour plane applies. Other draws set it to 1 in the vertex shader, so
// they never read v_other_colour, which they leave unwritten.
const char FRAGMENT_SHADER[] = R"(
precision highp float;
uniform bool u_texturing;
uniform sampler2D u_sampler;
varying vec4 v_colour;
varying vec4 v_other_colour;
varying vec3 v_texcoord;
void main()
{
    vec4 colour = v_texcoord.z < 0.0 ? v_other_colour : v_colour;
    gl_FragColor = u_texturing ? colour * texture2D(u_sampler, v_texcoord.xy) : colour;
}
)";

GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = emscripten_glCreateShader(kind);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    return shader;
}

// The client array that kind names; null for the ones not drawn here.
ClientArray* array_for(GLenum kind)
{
    // ATTRIBUTE_OTHER_COLOUR has no case: no client call can switch it on, and it is enabled only
    // while draw_screen_triangles borrows the arrays.
    switch (kind) {
    case GL_VERTEX_ARRAY: return &ff.arrays[ATTRIBUTE_POSITION];
    case GL_COLOR_ARRAY: return &ff.arrays[ATTRIBUTE_COLOUR];
    case GL_NORMAL_ARRAY: return &ff.arrays[ATTRIBUTE_NORMAL];
    case GL_TEXTURE_COORD_ARRAY: return &ff.arrays[ATTRIBUTE_TEXCOORD];
    default: return nullptr;
    }
}

// The state every draw needs: the matrices, the light and the switches.
void apply_state(GLenum mode)
{
    // Uniforms belong to the program, which is made current once at start-up and not selected
    // again by any draw, so it has to stay the current one.
    const Matrix& modelview = ff.modelview.levels[ff.modelview.top];
    const Matrix& projection = ff.projection.levels[ff.projection.top];
    const Matrix mvp = multiply(projection, modelview);
    emscripten_glUniformMatrix4fv(ff.u_mvp, 1, GL_FALSE, mvp.m);
    emscripten_glUniform1f(ff.u_point_size, ff.point_size);
    emscripten_glUniform1i(ff.u_texturing, ff.texture_2d ? 1 : 0);
    emscripten_glUniform1i(ff.u_points, mode == GL_POINTS ? 1 : 0);
    emscripten_glUniform2fv(ff.u_viewport, 1, ff.viewport);
    // All three switches are needed, since the shader knows only light 0 with the vertex colour as
    // material. If one is off the vertices are drawn in their plain colour.
    const bool lit = ff.lighting && ff.light0 && ff.colour_material;
    emscripten_glUniform1i(ff.u_lighting, lit ? 1 : 0);
    // Uniform values survive from draw to draw, so this undoes the 1 left by the last screen quad.
    // draw_screen_triangles sets its own value after calling here.
    emscripten_glUniform1i(ff.u_placed, 0);
    // The shader reads the modelview, normal matrix and light only when lit, so unlit draws leave
    // the old values in place and save the inversion.
    if (lit) {
        float normals[9];
        normal_matrix(modelview, normals);
        emscripten_glUniformMatrix4fv(ff.u_modelview, 1, GL_FALSE, modelview.m);
        emscripten_glUniformMatrix3fv(ff.u_normal_matrix, 1, GL_FALSE, normals);
        emscripten_glUniform4fv(ff.u_light_position, 1, ff.light_position);
        emscripten_glUniform3fv(ff.u_spot_direction, 1, ff.spot_direction);
        emscripten_glUniform1f(ff.u_spot_cos_cutoff, ff.spot_cos_cutoff);
    }
}

// Hands WebGL the first `vertices` elements of every enabled client array, and the current
// colour where no colour array is enabled.
void upload_arrays(uint32_t vertices)
{
    // vertices must be at least 1, which each caller checks: with 0 the byte count below would
    // start from a huge unsigned number.
    for (GLuint attribute = 0; attribute < ATTRIBUTES; attribute++) {
        const ClientArray& array = ff.arrays[attribute];
        // With its array disabled, an attribute takes WebGL's current value for it, the same for
        // every vertex.
        if (!array.enabled || array.pointer == nullptr) {
            emscripten_glDisableVertexAttribArray(attribute);
            continue;
        }
        const GLsizei element = array.size * static_cast<GLsizei>(sizeof(float));
        const GLsizei stride = array.stride != 0 ? array.stride : element;
        // The last element counts without the padding after it, so interleaved data is not read
        // past its end. For 10 glBegin vertices of 28 bytes the colours take 9 * 28 + 16 = 268
        // bytes, which, starting 12 bytes in, end exactly at byte 280.
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices - 1) * stride + element;
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, ff.buffers[attribute]);
        // glBufferData copies the data, so the client memory, placed and the immediate buffer may
        // be reused as soon as this returns.
        emscripten_glBufferData(GL_ARRAY_BUFFER, bytes, array.pointer, GL_STREAM_DRAW);
        emscripten_glEnableVertexAttribArray(attribute);
        emscripten_glVertexAttribPointer(attribute, array.size, GL_FLOAT, GL_FALSE, stride,
                                         nullptr);
    }
    // Needed at every draw, as glColor3f only records the colour in ff and sends nothing to WebGL.
    if (!ff.arrays[ATTRIBUTE_COLOUR].enabled)
        emscripten_glVertexAttrib4fv(ATTRIBUTE_COLOUR, ff.colour);
}

// Element `index` of a client array, widened to four components as GL does.
void read_element(const ClientArray& array, uint32_t index, const float fill[4], float out[4])
{
    // The address is stepped in bytes and only then read as floats, because a stride may cover
    // other attributes lying between two elements.
    const GLsizei stride = array.stride != 0 ? array.stride : array.size * GLsizei{sizeof(float)};
    const float* element = reinterpret_cast<const float*>(
        static_cast<const uint8_t*>(array.pointer) + static_cast<size_t>(index) * stride);
    // A two-component position with fill 0, 0, 0, 1 becomes x, y, 0, 1, and a three-component
    // colour gets alpha 1.
    for (int k = 0; k < 4; k++)
        out[k] = k < array.size ? element[k] : fill[k];
}

// A vertex of a screen triangle: its element of every client array, as far as the
// rasteriser sees it.
ScreenVertex screen_vertex_at(const Matrix& mvp, uint32_t index)
{
    const float origin[4] = {0, 0, 0, 1};
    float position[4];
    read_element(ff.arrays[ATTRIBUTE_POSITION], index, origin, position);
    float clip[4];
    // The same product as the shader's u_mvp * a_position, made here because the placement needs
    // the position before WebGL sees the vertex.
    for (int row = 0; row < 4; row++)
        clip[row] = at(mvp, row, 0) * position[0] + at(mvp, row, 1) * position[1] +
                    at(mvp, row, 2) * position[2] + at(mvp, row, 3) * position[3];
    float colour[4];
    if (ff.arrays[ATTRIBUTE_COLOUR].enabled)
        read_element(ff.arrays[ATTRIBUTE_COLOUR], index, origin, colour);
    else
        std::memcpy(colour, ff.colour, sizeof ff.colour);
    float texcoord[4];
    if (ff.arrays[ATTRIBUTE_TEXCOORD].enabled)
        read_element(ff.arrays[ATTRIBUTE_TEXCOORD], index, origin, texcoord);
    else
        std::memcpy(texcoord, origin, sizeof origin);
    return screen_vertex(clip, colour, texcoord, ff.viewport);
}

// The scene's textured triangles are its screen-aligned quads, placed on the window's grid as
// the desktop rasteriser places them (screen_raster.h); the placed positions go to the shader
// as they are.
void draw_screen_triangles(GLsizei count, const uint16_t* list)
{
    // count must not exceed MAX_SCREEN_VERTICES, the size of both arrays here; glDrawElements
    // sends longer lists the ordinary way. The indices are resolved on the CPU, so the draw at the
    // end needs no index buffer.
    static float placed[MAX_SCREEN_VERTICES * PLACED_VERTEX_FLOATS];
    const Matrix mvp =
        multiply(ff.projection.levels[ff.projection.top], ff.modelview.levels[ff.modelview.top]);
    ScreenVertex vertices[MAX_SCREEN_VERTICES];
    for (GLsizei k = 0; k < count; k++)
        vertices[k] = screen_vertex_at(mvp, list[k]);
    // Triangles a b c and c d a: a quad split along a-c, as the scene draws every one.
    const bool quad = count == 6 && list[3] == list[2] && list[5] == list[0];
    const uint32_t written = place_screen_triangles(vertices, count, quad, ff.viewport, placed);
    // With nothing to draw, the return comes before any state changes, and upload_arrays never
    // sees a count of 0.
    if (written == 0) return;
    apply_state(GL_TRIANGLES);
    // These two must follow apply_state, which has just set the scene's matrices and u_placed to
    // 0. The positions are already transformed, so a second transform would throw them off the
    // window's grid.
    emscripten_glUniformMatrix4fv(ff.u_mvp, 1, GL_FALSE, IDENTITY.m);
    emscripten_glUniform1i(ff.u_placed, 1);
    // The scene's own arrays are set aside while the placed vertices stand in for them, and put
    // back once uploaded; the scene goes on drawing with its pointers and switches unchanged.
    ClientArray saved[ATTRIBUTES];
    std::memcpy(saved, ff.arrays, sizeof saved);
    constexpr GLsizei STRIDE = PLACED_VERTEX_FLOATS * sizeof(float);
    // One interleaved record per vertex: position from float 0, its colour from 4, the neighbour's
    // colour from 8, and from 12 the texture coordinates with the side of the diagonal as third.
    ff.arrays[ATTRIBUTE_POSITION] = {true, 4, STRIDE, placed};
    ff.arrays[ATTRIBUTE_COLOUR] = {true, 4, STRIDE, placed + 4};
    ff.arrays[ATTRIBUTE_OTHER_COLOUR] = {true, 4, STRIDE, placed + 8};
    // The scene's normals are laid out for its own vertices, not for the placed ones, whose number
    // may differ.
    ff.arrays[ATTRIBUTE_NORMAL].enabled = false;
    ff.arrays[ATTRIBUTE_TEXCOORD] = {true, 3, STRIDE, placed + 12};
    upload_arrays(written);
    std::memcpy(ff.arrays, saved, sizeof saved);
    emscripten_glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(written));
}

} // namespace

// Start-up: the program and its buffers, on the current WebGL context.
void init_fixed_function(bool report_unimplemented)
{
    unimplemented.report = report_unimplemented;
    // Only the bottom level needs a value, since glPushMatrix fills each higher one before it is
    // used.
    ff.modelview.levels[0] = IDENTITY;
    ff.projection.levels[0] = IDENTITY;
    ff.matrix_mode = GL_MODELVIEW;
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(ff.colour, white, sizeof white);
    ff.point_size = 1;
    // GL's initial light position. The calls below give GL's other initial values: a spot pointing
    // down -z and no cone.
    const float default_position[4] = {0, 0, 1, 0};
    std::memcpy(ff.light_position, default_position, sizeof default_position);
    ff.spot_direction[2] = -1;
    ff.spot_cos_cutoff = -1;
    ff.arrays[ATTRIBUTE_POSITION].size = 4;
    ff.arrays[ATTRIBUTE_COLOUR].size = 4;
    ff.arrays[ATTRIBUTE_NORMAL].size = 3;
    ff.arrays[ATTRIBUTE_TEXCOORD].size = 4;

    ff.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(ff.program, compile(GL_VERTEX_SHADER, VERTEX_SHADER));
    emscripten_glAttachShader(ff.program, compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER));
    // Locations bound by name take effect at the next link, so these calls have to stay before
    // glLinkProgram; otherwise the linker would number the attributes itself and the arrays would
    // feed the wrong ones.
    emscripten_glBindAttribLocation(ff.program, ATTRIBUTE_POSITION, "a_position");
    emscripten_glBindAttribLocation(ff.program, ATTRIBUTE_COLOUR, "a_colour");
    emscripten_glBindAttribLocation(ff.program, ATTRIBUTE_NORMAL, "a_normal");
    emscripten_glBindAttribLocation(ff.program, ATTRIBUTE_TEXCOORD, "a_texcoord");
    emscripten_glBindAttribLocation(ff.program, ATTRIBUTE_OTHER_COLOUR, "a_other_colour");
    emscripten_glLinkProgram(ff.program);
    emscripten_glUseProgram(ff.program);
    ff.u_mvp = emscripten_glGetUniformLocation(ff.program, "u_mvp");
    ff.u_modelview = emscripten_glGetUniformLocation(ff.program, "u_modelview");
    ff.u_normal_matrix = emscripten_glGetUniformLocation(ff.program, "u_normal_matrix");
    ff.u_point_size = emscripten_glGetUniformLocation(ff.program, "u_point_size");
    ff.u_points = emscripten_glGetUniformLocation(ff.program, "u_points");
    ff.u_viewport = emscripten_glGetUniformLocation(ff.program, "u_viewport");
    ff.u_texturing = emscripten_glGetUniformLocation(ff.program, "u_texturing");
    ff.u_lighting = emscripten_glGetUniformLocation(ff.program, "u_lighting");
    ff.u_placed = emscripten_glGetUniformLocation(ff.program, "u_placed");
    ff.u_light_position = emscripten_glGetUniformLocation(ff.program, "u_light_position");
    ff.u_spot_direction = emscripten_glGetUniformLocation(ff.program, "u_spot_direction");
    ff.u_spot_cos_cutoff = emscripten_glGetUniformLocation(ff.program, "u_spot_cos_cutoff");
    ff.u_sampler = emscripten_glGetUniformLocation(ff.program, "u_sampler");
    // The sampler reads texture unit 0, so the scene's textures have to be bound there. Setting a
    // uniform needs the program in use, hence after glUseProgram.
    emscripten_glUniform1i(ff.u_sampler, 0);
    emscripten_glGenBuffers(ATTRIBUTES, ff.buffers);
    emscripten_glGenBuffers(1, &ff.index_buffer);
    // Attributes without an array read these, as GL's current values.
    emscripten_glVertexAttrib3f(ATTRIBUTE_NORMAL, 0, 0, 1);
    emscripten_glVertexAttrib4f(ATTRIBUTE_TEXCOORD, 0, 0, 0, 1);
}

namespace {

// The fixed-function switch that cap names, kept here; null for the switches WebGL has itself.
bool* fixed_function_switch(GLenum cap)
{
    // The pointer lets glEnable and glDisable share one table; the flag it leads to has no effect
    // until apply_state reads it at the next draw.
    switch (cap) {
    case GL_TEXTURE_2D: return &ff.texture_2d;
    case GL_LIGHTING: return &ff.lighting;
    case GL_LIGHT0: return &ff.light0;
    case GL_COLOR_MATERIAL: return &ff.colour_material;
    default: return nullptr;
    }
}

// The switches that WebGL has itself.
bool webgl_switch(GLenum cap)
{
    // Only these are passed on: WebGL would answer another value with an error, whereas not_drawn
    // names it on the console in test mode.
    switch (cap) {
    case GL_BLEND:
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DITHER:
    case GL_POLYGON_OFFSET_FILL:
    case GL_SAMPLE_ALPHA_TO_COVERAGE:
    case GL_SAMPLE_COVERAGE:
    case GL_SCISSOR_TEST:
    case GL_STENCIL_TEST: return true;
    default: return false;
    }
}

// Modes of glBegin and glDrawElements that WebGL draws.
bool webgl_mode(GLenum mode)
{
    // GL_QUADS, GL_QUAD_STRIP and GL_POLYGON end in the default, as WebGL has no such primitives.
    switch (mode) {
    case GL_POINTS:
    case GL_LINES:
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN: return true;
    default: return false;
    }
}

} // namespace

extern "C" {

// Switches: the fixed-function ones are kept here, the rest are WebGL's own.

void glEnable(GLenum cap)
{
    if (bool* on = fixed_function_switch(cap))
        *on = true;
    else if (webgl_switch(cap))
        emscripten_glEnable(cap);
    else
        not_drawn("glEnable", cap);
}

void glDisable(GLenum cap)
{
    if (bool* on = fixed_function_switch(cap))
        *on = false;
    else if (webgl_switch(cap))
        emscripten_glDisable(cap);
    else
        not_drawn("glDisable", cap);
}

// The viewport's size places points and quads on whole pixels.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // Recorded before the call is passed on, as the shader's point snapping and the quad placement
    // both need the size in pixels. Draws made before the first glViewport would work with a size
    // of 0.
    ff.viewport[0] = static_cast<float>(width);
    ff.viewport[1] = static_cast<float>(height);
    emscripten_glViewport(x, y, width, height);
}

// WebGL has no GL_CLAMP; with nearest filtering and coordinates inside 0..1 it samples as
// edge clamping does.
void glTexParameteri(GLenum target, GLenum name, GLint value)
{
    if (value == GL_CLAMP) value = GL_CLAMP_TO_EDGE;
    emscripten_glTexParameteri(target, name, value);
}

// Matrices.

void glMatrixMode(GLenum mode)
{
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) not_drawn("glMatrixMode", mode);
    ff.matrix_mode = mode;
}

void glLoadIdentity()
{
    current_matrix() = IDENTITY;
}

void glPushMatrix()
{
    MatrixStack& stack = ff.matrix_mode == GL_PROJECTION ? ff.projection : ff.modelview;
    if (stack.top + 1 >= STACK_DEPTH) return; // GL's stack overflow: nothing happens
    stack.levels[stack.top + 1] = stack.levels[stack.top];
    stack.top++;
}

void glPopMatrix()
{
    MatrixStack& stack = ff.matrix_mode == GL_PROJECTION ? ff.projection : ff.modelview;
    // Popping the bottom level does nothing, as in GL's stack underflow, so levels[0] always
    // remains.
    if (stack.top > 0) stack.top--;
}

void glMultMatrixf(const GLfloat* m)
{
    Matrix by;
    // GL passes matrices column-major, the order of Matrix itself, so the elements are copied
    // without a transpose.
    std::memcpy(by.m, m, sizeof by.m);
    multiply_current(by);
}

void glMultMatrixd(const GLdouble* m)
{
    Matrix by;
    // Each element is rounded to float before the product, not after it, so the multiplication
    // itself runs in single precision like every other one here.
    for (int k = 0; k < 16; k++)
        by.m[k] = static_cast<float>(m[k]);
    multiply_current(by);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_value,
             GLdouble far_value)
{
    // The bounds are rounded to float first, so the differences are single precision too. For left
    // 0 and right 640 the x scale is 2 / 640 = 0.003125 and the offset -1: x = 320 lands on 0, the
    // middle.
    const float l = static_cast<float>(left), r = static_cast<float>(right);
    const float b = static_cast<float>(bottom), t = static_cast<float>(top);
    const float n = static_cast<float>(near_value), f = static_cast<float>(far_value);
    Matrix ortho = IDENTITY;
    at(ortho, 0, 0) = 2.0f / (r - l);
    at(ortho, 0, 3) = -(r + l) / (r - l);
    at(ortho, 1, 1) = 2.0f / (t - b);
    at(ortho, 1, 3) = -(t + b) / (t - b);
    at(ortho, 2, 2) = -2.0f / (f - n);
    at(ortho, 2, 3) = -(f + n) / (f - n);
    multiply_current(ortho);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    // The product with a translation matrix, written out: only the last column changes. Each line
    // reads its own old element and columns 0 to 2, which stay as they are, so working in place is
    // sound.
    float* m = current_matrix().m;
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    float* m = current_matrix().m;
    // Multiplying by a diagonal matrix scales the first three columns. The last column is left
    // alone, so the object grows about its current origin without moving.
    for (int row = 0; row < 4; row++) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    // The angle is in degrees. Sine and cosine are taken in double and rounded once, so the error
    // of the conversion does not add to that of a float sine.
    const double radians = angle * PI / 180.0;
    const float s = static_cast<float>(std::sin(radians));
    const float c = static_cast<float>(std::cos(radians));
    Matrix rotation = IDENTITY;
    // About one axis the matrix is built directly, as the general formula would round it
    // differently.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        // Only the axis's sign matters here, not its length. 90 degrees about +z gives s = 1 and c
        // = 0, which turns the x axis onto y; about -z the two sines change sign and the turn runs
        // the other way.
        at(rotation, 0, 0) = c;
        at(rotation, 1, 1) = c;
        at(rotation, 0, 1) = z < 0.0f ? s : -s;
        at(rotation, 1, 0) = z < 0.0f ? -s : s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        at(rotation, 0, 0) = c;
        at(rotation, 2, 2) = c;
        at(rotation, 0, 2) = y < 0.0f ? -s : s;
        at(rotation, 2, 0) = y < 0.0f ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        at(rotation, 1, 1) = c;
        at(rotation, 2, 2) = c;
        at(rotation, 1, 2) = x < 0.0f ? s : -s;
        at(rotation, 2, 1) = x < 0.0f ? -s : s;
    } else {
        const float length = std::sqrt(x * x + y * y + z * z);
        // An axis this short has no usable direction, so the current matrix is left as it was
        // instead of being divided by almost nothing.
        if (length <= 1.0e-4f) return;
        x /= length;
        y /= length;
        z /= length;
        const float one_c = 1.0f - c;
        at(rotation, 0, 0) = one_c * x * x + c;
        at(rotation, 0, 1) = one_c * x * y - z * s;
        at(rotation, 0, 2) = one_c * z * x + y * s;
        at(rotation, 1, 0) = one_c * x * y + z * s;
        at(rotation, 1, 1) = one_c * y * y + c;
        at(rotation, 1, 2) = one_c * y * z - x * s;
        at(rotation, 2, 0) = one_c * z * x - y * s;
        at(rotation, 2, 1) = one_c * y * z + x * s;
        at(rotation, 2, 2) = one_c * z * z + c;
    }
    multiply_current(rotation);
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble near_value, GLdouble far_value)
{
    const double radians = fovy / 2 * PI / 180;
    const double depth = far_value - near_value;
    const double sine = std::sin(radians);
    // Each of these would be a divisor below. The call then changes nothing.
    if (depth == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    double m[16] = {};
    // For 90 degrees and aspect 2 the cotangent is 1, so m[0] = 0.5 and m[5] = 1. With near 1 and
    // far 3, m[10] = -2 and m[14] = -3: a point at z = -1 gets depth (2 - 3) / 1 = -1, one at z =
    // -3 gets (6 - 3) / 3 = 1.
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(far_value + near_value) / depth;
    // Makes clip w the distance in front of the eye, -z, by which the GPU then divides. m[15]
    // stays 0 from the initialiser, unlike in an affine matrix.
    m[11] = -1;
    m[14] = -2 * near_value * far_value / depth;
    glMultMatrixd(m);
}

void gluLookAt(GLdouble eye_x, GLdouble eye_y, GLdouble eye_z, GLdouble centre_x, GLdouble centre_y,
               GLdouble centre_z, GLdouble up_x, GLdouble up_y, GLdouble up_z)
{
    auto normalise = [](float v[3]) {
        const float r = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        // A zero vector is left as it is, since dividing it by its length would spread NaN through
        // the view matrix.
        if (r == 0.0f) return;
        v[0] /= r;
        v[1] /= r;
        v[2] /= r;
    };
    auto cross = [](const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    float forward[3] = {static_cast<float>(centre_x - eye_x), static_cast<float>(centre_y - eye_y),
                        static_cast<float>(centre_z - eye_z)};
    float up[3] = {static_cast<float>(up_x), static_cast<float>(up_y), static_cast<float>(up_z)};
    float side[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    // The given up vector need not be at right angles to the view, so it is replaced by one that
    // is. It needs no normalising: side and forward are already perpendicular unit vectors.
    cross(side, forward, up);
    Matrix view = IDENTITY;
    for (int k = 0; k < 3; k++) {
        // The three axes become the rows of the rotation, which expresses a world vector in the
        // viewer's axes. Forward is negated because eye space looks down -z.
        at(view, 0, k) = side[k];
        at(view, 1, k) = up[k];
        at(view, 2, k) = -forward[k];
    }
    multiply_current(view);
    // After the rotation, so that it acts on vertices first: the eye is moved to the origin, then
    // the world is turned around it.
    glTranslated(-eye_x, -eye_y, -eye_z);
}

// Light 0, given in object space and kept in eye space, under the modelview of the call.

void glLightfv(GLenum light, GLenum name, const GLfloat* values)
{
    if (light != GL_LIGHT0) return not_drawn("glLightfv", light);
    const Matrix& m = ff.modelview.levels[ff.modelview.top];
    if (name == GL_POSITION) {
        // Transformed once, here: later changes of the modelview do not move the light, so a light
        // fixed in the world has to be set again whenever the camera has moved.
        for (int row = 0; row < 4; row++)
            ff.light_position[row] = at(m, row, 0) * values[0] + at(m, row, 1) * values[1] +
                                     at(m, row, 2) * values[2] + at(m, row, 3) * values[3];
    } else if (name == GL_SPOT_DIRECTION) {
        float direction[3];
        // A direction takes only the upper 3×3, so moving the camera does not bend it. It is made
        // unit length, 0, 0, -2 becoming 0, 0, -1, because the shader compares its dot product
        // with a cosine.
        for (int row = 0; row < 3; row++)
            direction[row] =
                at(m, row, 0) * values[0] + at(m, row, 1) * values[1] + at(m, row, 2) * values[2];
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        for (int row = 0; row < 3; row++)
            ff.spot_direction[row] = length != 0.0f ? direction[row] / length : 0.0f;
    } else {
        not_drawn("glLightfv", name);
    }
}

void glLightf(GLenum light, GLenum name, GLfloat value)
{
    if (light != GL_LIGHT0 || name != GL_SPOT_CUTOFF)
        return not_drawn("glLightf", light != GL_LIGHT0 ? light : name);
    // 60 degrees gives 0.5. Exactly 180 is GL's value for no cone and becomes -1; for the rest,
    // fmax holds the cosine at 0 or above, as a negative one would read as no cone in the shader.
    ff.spot_cos_cutoff =
        value == 180.0f ? -1.0f : std::fmax(0.0f, static_cast<float>(std::cos(value * PI / 180.0)));
}

// The colour of a vertex is both its ambient and its diffuse material: the one mode the
// scene uses, and the only one drawn here.
void glColorMaterial(GLenum face, GLenum mode)
{
    if (face != GL_FRONT_AND_BACK) not_drawn("glColorMaterial", face);
    if (mode != GL_AMBIENT_AND_DIFFUSE) not_drawn("glColorMaterial", mode);
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    // Serves both drawing paths: glVertex3f copies it into each vertex, and upload_arrays uses it
    // for a whole draw without a colour array. Alpha goes back to 1 with every call.
    ff.colour[0] = red;
    ff.colour[1] = green;
    ff.colour[2] = blue;
    ff.colour[3] = 1.0f;
}

void glPointSize(GLfloat size)
{
    ff.point_size = size;
}

// Client arrays.

void glEnableClientState(GLenum kind)
{
    if (ClientArray* array = array_for(kind))
        array->enabled = true;
    else
        not_drawn("glEnableClientState", kind);
}

void glDisableClientState(GLenum kind)
{
    if (ClientArray* array = array_for(kind))
        array->enabled = false;
    else
        not_drawn("glDisableClientState", kind);
}

// Every array holds floats.

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (type != GL_FLOAT) not_drawn("glVertexPointer", type);
    // The enabled flag is carried over, because in GL describing an array and switching it on are
    // separate calls that may come in either order.
    ff.arrays[ATTRIBUTE_POSITION] = {ff.arrays[ATTRIBUTE_POSITION].enabled, size, stride, pointer};
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (type != GL_FLOAT) not_drawn("glColorPointer", type);
    ff.arrays[ATTRIBUTE_COLOUR] = {ff.arrays[ATTRIBUTE_COLOUR].enabled, size, stride, pointer};
}

void glNormalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    if (type != GL_FLOAT) not_drawn("glNormalPointer", type);
    // Normals have three components by definition, so the call has no size argument.
    ff.arrays[ATTRIBUTE_NORMAL] = {ff.arrays[ATTRIBUTE_NORMAL].enabled, 3, stride, pointer};
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (type != GL_FLOAT) not_drawn("glTexCoordPointer", type);
    ff.arrays[ATTRIBUTE_TEXCOORD] = {ff.arrays[ATTRIBUTE_TEXCOORD].enabled, size, stride, pointer};
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (type != GL_UNSIGNED_SHORT) return not_drawn("glDrawElements", type);
    if (!webgl_mode(mode)) return not_drawn("glDrawElements", mode);
    // Without positions GL draws nothing. A count of 0 would also leave vertices at 0, which
    // upload_arrays cannot take.
    if (count <= 0 || !ff.arrays[ATTRIBUTE_POSITION].enabled) return;
    const uint16_t* list = static_cast<const uint16_t*>(indices);
    // Textured triangle lists of up to 96 indices are taken for the scene's screen quads and
    // placed on the CPU; everything else is transformed by the shader.
    if (ff.texture_2d && mode == GL_TRIANGLES && count <= MAX_SCREEN_VERTICES) {
        draw_screen_triangles(count, list);
        return;
    }
    // Client arrays carry no length, so the number of vertices to upload comes from the highest
    // index: 0 1 2 2 3 0 needs 4.
    uint32_t vertices = 0;
    for (GLsizei k = 0; k < count; k++)
        if (list[k] + 1u > vertices) vertices = list[k] + 1u;
    apply_state(mode);
    upload_arrays(vertices);
    emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ff.index_buffer);
    // WebGL takes indices only from a buffer, so the client's list, two bytes each, is copied into
    // one; the null in the draw call is then an offset of 0 into it.
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * 2, indices, GL_STREAM_DRAW);
    emscripten_glDrawElements(mode, count, GL_UNSIGNED_SHORT, nullptr);
}

// glBegin .. glEnd: the vertices are gathered with the colour current at each, then drawn
// as one array.

void glBegin(GLenum mode)
{
    if (!webgl_mode(mode)) not_drawn("glBegin", mode);
    ff.immediate_mode = mode;
    // Starts a new batch by resetting the count alone; the buffer and its capacity are kept.
    ff.immediate_count = 0;
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (ff.immediate_count == ff.immediate_capacity) {
        // Doubling keeps the copying small over many vertices: the first one allocates room for
        // 4096, or 28672 floats, and the 4097th moves them into room for 8192.
        const uint32_t capacity = ff.immediate_capacity != 0 ? 2 * ff.immediate_capacity : 4096;
        float* grown = new float[7 * capacity];
        if (ff.immediate_count != 0)
            std::memcpy(grown, ff.immediate, 7 * sizeof(float) * ff.immediate_count);
        delete[] ff.immediate;
        ff.immediate = grown;
        ff.immediate_capacity = capacity;
    }
    float* vertex = ff.immediate + 7 * ff.immediate_count++;
    vertex[0] = x;
    vertex[1] = y;
    vertex[2] = z;
    // The colour is taken now, so a later glColor3f changes only the vertices that follow it.
    std::memcpy(vertex + 3, ff.colour, sizeof ff.colour);
}

void glEnd()
{
    // upload_arrays needs at least one vertex, and a mode WebGL lacks was already reported by
    // glBegin; its vertices are dropped when the next batch resets the count.
    if (ff.immediate_count == 0 || !webgl_mode(ff.immediate_mode)) return;
    ClientArray saved[ATTRIBUTES];
    std::memcpy(saved, ff.arrays, sizeof saved);
    constexpr GLsizei STRIDE = 7 * sizeof(float);
    ff.arrays[ATTRIBUTE_POSITION] = {true, 3, STRIDE, ff.immediate};
    ff.arrays[ATTRIBUTE_COLOUR] = {true, 4, STRIDE, ff.immediate + 3};
    // A glBegin batch holds no normals or texture coordinates; with their arrays off, the shader
    // reads the constants set at start-up.
    ff.arrays[ATTRIBUTE_NORMAL].enabled = false;
    ff.arrays[ATTRIBUTE_TEXCOORD].enabled = false;
    apply_state(ff.immediate_mode);
    upload_arrays(ff.immediate_count);
    emscripten_glDrawArrays(ff.immediate_mode, 0, static_cast<GLsizei>(ff.immediate_count));
    // Put back after the draw, so a glBegin batch between two glDrawElements calls does not
    // disturb the scene's arrays.
    std::memcpy(ff.arrays, saved, sizeof saved);
    ff.immediate_count = 0;
}

} // extern "C"
