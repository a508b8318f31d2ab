// The image decoder's implementation, compiled once; only BMP is needed for the built-in images.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>
