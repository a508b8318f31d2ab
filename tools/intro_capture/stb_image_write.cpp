// The PNG writer's implementation, compiled once; pictures go to our own file, never by name.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
