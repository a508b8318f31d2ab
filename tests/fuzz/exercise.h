// Loads bytes as a module and, when they load, plays them for a bounded time while
// checking that the engine never leaves the Player block.
#pragma once

#include <cstddef>
#include <cstdint>

// Null when every check held, else a description of the first one that failed.
const char* exercise_module(const uint8_t* data, size_t size);
