// The logo against what the intro draws: the whole picture, 302 x 64 pixels, at twice its
// size, decoded from an uncompressed BMP with a palette of 8 bits a pixel. A picture of
// another size would be stretched, and of another kind would not be what the art tools make.
#include <stb/stb_image.h>

#include <algorithm>

#include "make_release.h"

namespace {

uint32_t u16le(const std::vector<uint8_t>& b, size_t at)
{
    return at + 2 <= b.size() ? b[at] | b[at + 1] << 8 : 0;
}

uint32_t u32le(const std::vector<uint8_t>& b, size_t at)
{
    return u16le(b, at) | u16le(b, at + 2) << 16;
}

uint32_t u32be(const std::vector<uint8_t>& b, size_t at)
{
    return at + 4 <= b.size()
               ? static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]
               : 0;
}

bool starts_with(const std::vector<uint8_t>& b, const char* signature, size_t length)
{
    return b.size() >= length && std::equal(signature, signature + length, b.begin());
}

std::string size_text(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// What the file is, in a few words.
std::string what_it_is(const std::vector<uint8_t>& b)
{
    if (starts_with(b, "\x89PNG\r\n\x1a\n", 8))
        return "a PNG picture of " + size_text(u32be(b, 16), u32be(b, 20));
    if (starts_with(b, "GIF8", 4)) return "a GIF picture of " + size_text(u16le(b, 6), u16le(b, 8));
    if (starts_with(b, "\xff\xd8\xff", 3)) return "a JPEG picture";
    if (!starts_with(b, "BM", 2) || b.size() < 30) return "no picture the intro can decode";
    auto height = static_cast<int32_t>(u32le(b, 22));
    std::string what = "a BMP of " + size_text(static_cast<int32_t>(u32le(b, 18)),
                                               height < 0 ? -static_cast<int64_t>(height) : height);
    what += " with " + std::to_string(u16le(b, 28)) + " bits a pixel";
    if (b.size() >= 34 && u32le(b, 30) != 0) what += ", compressed";
    return what;
}

bool is_logo_bmp(const std::vector<uint8_t>& b)
{
    if (!starts_with(b, "BM", 2) || b.size() < 34) return false;
    auto height = static_cast<int32_t>(u32le(b, 22));
    return u32le(b, 18) == LOGO_WIDTH && (height == LOGO_HEIGHT || height == -LOGO_HEIGHT) &&
           u16le(b, 28) == 8 && u32le(b, 30) == 0;
}

} // namespace

void check_logo(Release& release, const std::vector<uint8_t>& logo)
{
    SourcePosition at = release.logo.at;
    const std::string name = "the logo " + release.logo.value;
    const std::string wanted = "; it must be a BMP of " + size_text(LOGO_WIDTH, LOGO_HEIGHT) +
                               " with 8 bits a pixel (a palette), uncompressed";
    if (!is_logo_bmp(logo)) {
        add_problem(release, at, name + " is " + what_it_is(logo) + wanted);
        return;
    }
    // The pixels end where the header's offset and 64 padded rows say; the file's own size
    // field may say more.
    uint64_t pixels_end = uint64_t{u32le(logo, 10)} + (LOGO_WIDTH + 3) / 4 * 4 * LOGO_HEIGHT;
    uint64_t described = std::max<uint64_t>(u32le(logo, 2), pixels_end);
    if (described > logo.size()) {
        add_problem(release, at,
                    name + " is cut short: its header describes " + std::to_string(described) +
                        " bytes, the file holds " + std::to_string(logo.size()));
        return;
    }
    // Decoded as the intro decodes it.
    int width = 0, height = 0, channels = 0;
    uint8_t* pixels = stbi_load_from_memory(logo.data(), static_cast<int>(logo.size()), &width,
                                            &height, &channels, 3);
    if (pixels == nullptr) {
        add_problem(release, at, name + " does not decode: " + stbi_failure_reason() + wanted);
        return;
    }
    // A logo all black is not seen on the black picture.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    bool lit = std::any_of(pixels, pixels + bytes, [](uint8_t value) { return value != 0; });
    stbi_image_free(pixels);
    if (!lit) add_problem(release, at, name + " is black all over: the intro would show no logo");
}
