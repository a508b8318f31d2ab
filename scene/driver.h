// What the picture needs from the program that drives it. The scene calls these and defines
// none of them: the intro's shell and sound stream provide them, and so does the capture
// program with its own clock and its own player.
#pragma once

#include <atomic>

#include "module/model.h"

// Seconds since the driver's clock started, taken once per frame as the frame clock's time.
float driver_time();

// Whether the music plays, and the request to start it; the sound stream's own meanings.
bool sound_stream_is_playing();
void sound_stream_start();

// The Player whose music the driver plays; set once before the first frame.
extern std::atomic<Player*> active_player;

// The font texture cannot be made, so no text can be shown: the driver ends the program.
[[noreturn]] void font_texture_failed();
