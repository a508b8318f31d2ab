// The image decoder for the logo and font tests, with the settings the intro uses.
#include "art_decode.h"

#include <stb/stb_image.h>

DecodedImage decode_like_intro(const uint8_t* bytes, size_t length)
{
    stbi_set_flip_vertically_on_load(1);
    DecodedImage image{0, 0, 0, {}};
    uint8_t* pixels = stbi_load_from_memory(bytes, static_cast<int>(length), &image.width,
                                            &image.height, &image.file_channels, 3);
    if (pixels == nullptr) return {0, 0, 0, {}};
    image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 3);
    stbi_image_free(pixels);
    return image;
}
