// Font data that no image loader accepts, for the build of intro-capture that shows what it
// does when the font texture cannot be made.
#include "assets/assets.h"

const uint8_t FONT_BMP[] = "This is no picture at all.";
const size_t FONT_BMP_SIZE = sizeof(FONT_BMP) - 1;
