// The picture's state records, saved and put back whole.
#include "scene.h"

SceneSnapshot save_scene_state()
{
    SceneSnapshot snapshot = {intro_state, {}};
    if (object.scene_mesh != nullptr) snapshot.mesh = *object.scene_mesh;
    return snapshot;
}

void restore_scene_state(const SceneSnapshot& snapshot)
{
    intro_state = snapshot.state;
    if (object.scene_mesh != nullptr) *object.scene_mesh = snapshot.mesh;
}
