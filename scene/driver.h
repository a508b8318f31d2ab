// The seam between the picture and the program that drives it. The picture calls these and
// defines none of them; every driver defines all of them in one source file of its own, which
// is compiled into its executable and nowhere else (app/live_driver.cpp for the intro,
// tools/intro_capture/offline.cpp for the capture, web/browser_driver.cpp for the browser page,
// tests/support/scene_driver.cpp for the picture's tests). Two drivers in one program define
// everything twice and fail to link.
//
// A driver makes a GL context current, calls start_scene, loads and starts a Player, hands
// it to publish_player and then calls compose_frame once per frame.
#pragma once

#include <atomic>

#include "module/model.h"

// Seconds since the driver's clock started, taken once per frame as the frame clock's time.
float driver_time();

// Whether the music plays. Until it does the picture stays on its first scene.
bool sound_stream_is_playing();

// Asks for the music to start; the first frame asks once. Returns at once.
void sound_stream_start();

// The Player whose music the driver plays: stored once, with release ordering, after the
// Player is complete and before the first frame.
extern std::atomic<Player*> active_player;

// The font texture cannot be made, so no text can be shown: the driver ends the program.
[[noreturn]] void font_texture_failed();
