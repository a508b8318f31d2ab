// The starfield: 2048 grey points flying towards the viewer, brighter the nearer they are,
// every third one twice as fast. Also the scene's start-up step.
#include <GL/gl.h>

#include <cstdlib>

#include "scene.h"

// The generator is never seeded, so every run shows the same field.
void init_stars()
{
    for (Star& star : starfield.stars) {
        star.x = std::rand() % 1024;
        star.y = std::rand() % 768;
        star.depth = static_cast<uint32_t>(std::rand() % 1000);
    }
}

void init_scene()
{
    init_stars();
    object.scene_mesh = create_mesh();
}

void draw_stars()
{
    glPushMatrix();
    glPointSize(2);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_POINTS);
    for (const Star& star : starfield.stars) {
        float brightness = 1.0f - 0.001f * static_cast<float>(star.depth);
        glColor3f(brightness, brightness, brightness);
        glVertex3f(static_cast<float>(star.x - 512), static_cast<float>(star.y - 384),
                   static_cast<float>(star.depth));
    }
    glEnd();
    glPopMatrix();
}
