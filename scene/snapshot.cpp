// The picture's state records, saved and put back whole.
#include "scene.h"

SceneSnapshot save_scene_state()
{
    SceneSnapshot snapshot = {frame_clock, scene, text_page, scroller, starfield, object, {}};
    if (object.scene_mesh != nullptr) snapshot.mesh = *object.scene_mesh;
    return snapshot;
}

void restore_scene_state(const SceneSnapshot& snapshot)
{
    frame_clock = snapshot.clock;
    scene = snapshot.scene;
    text_page = snapshot.page;
    scroller = snapshot.scroller;
    starfield = snapshot.stars;
    object = snapshot.object;
    if (object.scene_mesh != nullptr) *object.scene_mesh = snapshot.mesh;
}
