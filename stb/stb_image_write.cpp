// The PNG writer's implementation, for the capture's stills and the asset generators' previews.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
