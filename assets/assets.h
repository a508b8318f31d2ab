// The committed module and font, compiled in (the release's music and logo: assets/release.h).
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t MODULE_XM[];
extern const size_t MODULE_XM_SIZE;
extern const uint8_t FONT_BMP[];
extern const size_t FONT_BMP_SIZE;
