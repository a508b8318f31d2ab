// The program plays the music of the release built into it.
#include "app.h"
#include "assets/release.h"

const uint8_t* const BUILTIN_MODULE = RELEASE_MODULE;
const size_t BUILTIN_MODULE_SIZE = RELEASE_MODULE_SIZE;
