// The lit object: a cube with a low pyramid on each face in alternating white and red
// triangles, sliding in from the left and tumbling under a spotlight at the camera.
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "scene.h"

namespace {

// 24 separate triangles, three vertices each: position, then colour. The apex, raised 0.25
// above the face centre, is always the third vertex.
// clang-format off
constexpr float MESH_VERTICES[MESH_VERTEX_COUNT * MESH_VERTEX_FLOATS] = {
    // triangle 0
    0.5f, -0.5f, -0.5f, 1, 1, 1, 1,
    -0.5f, -0.5f, -0.5f, 1, 1, 1, 1,
    0, 0, -0.75f, 1, 1, 1, 1,
    // triangle 1
    0.5f, 0.5f, -0.5f, 1, 0, 0, 1,
    0.5f, -0.5f, -0.5f, 1, 0, 0, 1,
    0, 0, -0.75f, 1, 0, 0, 1,
    // triangle 2
    -0.5f, 0.5f, -0.5f, 1, 1, 1, 1,
    0.5f, 0.5f, -0.5f, 1, 1, 1, 1,
    0, 0, -0.75f, 1, 1, 1, 1,
    // triangle 3
    -0.5f, -0.5f, -0.5f, 1, 0, 0, 1,
    -0.5f, 0.5f, -0.5f, 1, 0, 0, 1,
    0, 0, -0.75f, 1, 0, 0, 1,
    // triangle 4
    -0.5f, -0.5f, 0.5f, 1, 1, 1, 1,
    0.5f, -0.5f, 0.5f, 1, 1, 1, 1,
    0, 0, 0.75f, 1, 1, 1, 1,
    // triangle 5
    0.5f, -0.5f, 0.5f, 1, 0, 0, 1,
    0.5f, 0.5f, 0.5f, 1, 0, 0, 1,
    0, 0, 0.75f, 1, 0, 0, 1,
    // triangle 6
    0.5f, 0.5f, 0.5f, 1, 1, 1, 1,
    -0.5f, 0.5f, 0.5f, 1, 1, 1, 1,
    0, 0, 0.75f, 1, 1, 1, 1,
    // triangle 7
    -0.5f, 0.5f, 0.5f, 1, 0, 0, 1,
    -0.5f, -0.5f, 0.5f, 1, 0, 0, 1,
    0, 0, 0.75f, 1, 0, 0, 1,
    // triangle 8
    -0.5f, -0.5f, -0.5f, 1, 0, 0, 1,
    -0.5f, -0.5f, 0.5f, 1, 0, 0, 1,
    -0.75f, 0, 0, 1, 0, 0, 1,
    // triangle 9
    -0.5f, 0.5f, -0.5f, 1, 1, 1, 1,
    -0.5f, -0.5f, -0.5f, 1, 1, 1, 1,
    -0.75f, 0, 0, 1, 1, 1, 1,
    // triangle 10
    -0.5f, 0.5f, 0.5f, 1, 0, 0, 1,
    -0.5f, 0.5f, -0.5f, 1, 0, 0, 1,
    -0.75f, 0, 0, 1, 0, 0, 1,
    // triangle 11
    -0.5f, -0.5f, 0.5f, 1, 1, 1, 1,
    -0.5f, 0.5f, 0.5f, 1, 1, 1, 1,
    -0.75f, 0, 0, 1, 1, 1, 1,
    // triangle 12
    0.5f, -0.5f, 0.5f, 1, 0, 0, 1,
    0.5f, -0.5f, -0.5f, 1, 0, 0, 1,
    0.75f, 0, 0, 1, 0, 0, 1,
    // triangle 13
    0.5f, -0.5f, -0.5f, 1, 1, 1, 1,
    0.5f, 0.5f, -0.5f, 1, 1, 1, 1,
    0.75f, 0, 0, 1, 1, 1, 1,
    // triangle 14
    0.5f, 0.5f, -0.5f, 1, 0, 0, 1,
    0.5f, 0.5f, 0.5f, 1, 0, 0, 1,
    0.75f, 0, 0, 1, 0, 0, 1,
    // triangle 15
    0.5f, 0.5f, 0.5f, 1, 1, 1, 1,
    0.5f, -0.5f, 0.5f, 1, 1, 1, 1,
    0.75f, 0, 0, 1, 1, 1, 1,
    // triangle 16
    0.5f, 0.5f, -0.5f, 1, 0, 0, 1,
    -0.5f, 0.5f, -0.5f, 1, 0, 0, 1,
    0, 0.75f, 0, 1, 0, 0, 1,
    // triangle 17
    0.5f, 0.5f, 0.5f, 1, 1, 1, 1,
    0.5f, 0.5f, -0.5f, 1, 1, 1, 1,
    0, 0.75f, 0, 1, 1, 1, 1,
    // triangle 18
    -0.5f, 0.5f, 0.5f, 1, 0, 0, 1,
    0.5f, 0.5f, 0.5f, 1, 0, 0, 1,
    0, 0.75f, 0, 1, 0, 0, 1,
    // triangle 19
    -0.5f, 0.5f, -0.5f, 1, 1, 1, 1,
    -0.5f, 0.5f, 0.5f, 1, 1, 1, 1,
    0, 0.75f, 0, 1, 1, 1, 1,
    // triangle 20
    -0.5f, -0.5f, -0.5f, 1, 0, 0, 1,
    0.5f, -0.5f, -0.5f, 1, 0, 0, 1,
    0, -0.75f, 0, 1, 0, 0, 1,
    // triangle 21
    0.5f, -0.5f, -0.5f, 1, 1, 1, 1,
    0.5f, -0.5f, 0.5f, 1, 1, 1, 1,
    0, -0.75f, 0, 1, 1, 1, 1,
    // triangle 22
    0.5f, -0.5f, 0.5f, 1, 0, 0, 1,
    -0.5f, -0.5f, 0.5f, 1, 0, 0, 1,
    0, -0.75f, 0, 1, 0, 0, 1,
    // triangle 23
    -0.5f, -0.5f, 0.5f, 1, 1, 1, 1,
    -0.5f, -0.5f, -0.5f, 1, 1, 1, 1,
    0, -0.75f, 0, 1, 1, 1, 1,
};
// clang-format on

// A spotlight at the eye, given under the view transform alone so it stays with the camera.
void set_up_light()
{
    const float position[4] = {0, 0, -4, 1};
    const float direction[3] = {0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 90);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

} // namespace

Mesh* create_mesh()
{
    Mesh* mesh = static_cast<Mesh*>(std::calloc(1, sizeof(Mesh)));
    float* vertices = static_cast<float*>(std::malloc(sizeof(MESH_VERTICES)));
    uint16_t* indices = static_cast<uint16_t*>(std::malloc(MESH_VERTEX_COUNT * sizeof(uint16_t)));
    if (mesh == nullptr || vertices == nullptr || indices == nullptr) {
        std::free(mesh);
        std::free(vertices);
        std::free(indices);
        return nullptr;
    }
    std::memcpy(vertices, MESH_VERTICES, sizeof(MESH_VERTICES));
    for (uint16_t i = 0; i < MESH_VERTEX_COUNT; i++)
        indices[i] = i;
    mesh->vertices = vertices;
    mesh->indices = indices;
    mesh->index_count = MESH_VERTEX_COUNT;
    mesh->translation[0] = 5.0f; // beyond the left edge of the picture
    for (float& factor : mesh->scale)
        factor = 1.4f;
    return mesh;
}

void draw_object()
{
    if (object.scene_mesh == nullptr) return;
    glPushMatrix();
    set_up_light();
    draw_mesh(*object.scene_mesh);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glPopMatrix();
}

void draw_mesh(const Mesh& mesh)
{
    // Source plus destination times one minus source: brightens, never darkens, and does not
    // depend on the order of the triangles, so neither depth test nor sorting is needed.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    glTranslatef(mesh.translation[0], mesh.translation[1], mesh.translation[2]);
    glRotatef(mesh.rotation[0], 1, 0, 0);
    glRotatef(mesh.rotation[1], 0, 1, 0);
    glRotatef(mesh.rotation[2], 0, 0, 1);
    glScalef(mesh.scale[0], mesh.scale[1], mesh.scale[2]);

    // The positions double as normals, unnormalised: the light falls off toward the edges.
    constexpr int STRIDE = MESH_VERTEX_FLOATS * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, STRIDE, mesh.vertices);
    glColorPointer(4, GL_FLOAT, STRIDE, mesh.vertices + 3);
    glNormalPointer(GL_FLOAT, STRIDE, mesh.vertices);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_SHORT, mesh.indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}
