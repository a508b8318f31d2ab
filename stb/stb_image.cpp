// The image reader's implementation: BMP for the built-in images, PNG for the tests' pictures.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
