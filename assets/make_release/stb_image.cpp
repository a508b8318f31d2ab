// The image decoder's implementation, built as the intro builds it: only BMP, from memory, so
// that a logo decodes here exactly when it decodes in the intro.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>
