// The live intro's side of the picture's seam: the frame clock runs on the window layer's
// timer, the music is the sound stream's, and a font that cannot be made ends the intro.
#include <cstdlib>

#include "app.h"
#include "audio/audio.h"
#include "scene/driver.h"

// Read by the sound stream's write callback, from the audio thread.
std::atomic<Player*> active_player{nullptr};

// Seconds since the window layer was initialised.
float driver_time()
{
    return static_cast<float>(glfwGetTime());
}

bool sound_stream_is_playing()
{
    return audio_stream_playing();
}

void sound_stream_start()
{
    audio_stream_uncork();
}

// Without its font the intro cannot show its text; it ends at once, saying nothing.
void font_texture_failed()
{
    std::exit(1);
}
