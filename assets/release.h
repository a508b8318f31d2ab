// The release the intro announces: its window title, its pages and scroll message, where in
// the music each page begins, and the music and logo built in. make-release writes them from a
// release file (assets/release.txt for the intro); every program that shows the intro links exactly
// one release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "module/module.h"
#include "timeline/schedule.h"

// UTF-8, for the window layer.
extern const char WINDOW_TITLE[];

// The texts in the font's code page: a newline ends a line. Each scene's page, in the order of
// Scene.
extern const char* const RELEASE_PAGES[SCENE_COUNT];
extern const char SCROLL_MESSAGE[]; // one line

// The order positions at which the pages begin.
extern const SceneSchedule RELEASE_SCHEDULE;

// An XM, MOD or S3M module, and a 302 x 64 BMP with 8 bits a pixel.
extern const uint8_t RELEASE_MODULE[];
extern const size_t RELEASE_MODULE_SIZE;
extern const uint8_t RELEASE_LOGO[];
extern const size_t RELEASE_LOGO_SIZE;

// The release's module, loaded into a Player of its own: every program that plays the intro's
// music loads it through this one call.
LoadResult load_builtin_module();
