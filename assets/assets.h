// The built-in module, logo and font, compiled into the program.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t MODULE_XM[];
extern const size_t MODULE_XM_SIZE;
extern const uint8_t LOGO_BMP[];
extern const size_t LOGO_BMP_SIZE;
extern const uint8_t FONT_BMP[];
extern const size_t FONT_BMP_SIZE;
