// make-logo: draws the group's wordmark from assets/logo.txt (letter shapes as text plus a
// shading recipe) into the 8-bit paletted logo picture, and optionally an enlarged PNG preview;
// or the square program icon: the word's first letter, shaded the same way.
#include <charconv>

#include "asset_tools.h"
#include "draw_logo.h"

namespace {

constexpr const char* TOOL = "make-logo";
constexpr int ICON_MIN_SIZE = 16;
constexpr int ICON_MAX_SIZE = 1024;

// The whole text has to be the number: "64px" stops from_chars at the "p", so end falls short of
// the text's end and the size is refused. Text with no digits or a number too large for int comes
// back as a failure code, and "15" fails the range. After a false result, value may already have
// been changed.
bool parse_size(const std::string& text, int& value)
{
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size() && value >= ICON_MIN_SIZE &&
           value <= ICON_MAX_SIZE;
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: make-logo LOGO_TXT OUT_BMP [--preview OUT_PNG]\n"
                        "       make-logo LOGO_TXT --icon SIZE OUT_PNG";
    bool icon = argc == 5 && std::string(argv[2]) == "--icon";
    // Both five-argument forms are told apart by where the flag stands, argv[2] or argv[3]. Each
    // test checks argc first, so no missing argument is read.
    if (argc != 3 && !icon && !(argc == 5 && std::string(argv[3]) == "--preview"))
        return fail(TOOL, usage);
    int icon_size = 0;
    if (icon && !parse_size(argv[3], icon_size))
        return fail(TOOL, std::string("bad icon size \"") + argv[3] + "\": give 16 to 1024 pixels");
    std::vector<NamedOutput> outputs = {{icon ? "the icon" : "the logo", icon ? argv[4] : argv[2]}};
    if (argc == 5 && !icon) outputs.push_back({"--preview", argv[4]});
    if (int status = refuse_output_clash(TOOL, argv[1], outputs)) return status;
    std::vector<std::string> lines;
    if (!read_lines(argv[1], lines)) return fail(TOOL, std::string("cannot read ") + argv[1]);
    std::string error;
    if (icon) {
        std::vector<uint8_t> rgba;
        if (!draw_logo_icon(lines, icon_size, rgba, error))
            return fail(TOOL, std::string(argv[1]) + ": " + error);
        // The 4 is the bytes per pixel of the RGBA icon; the preview call below passes plain RGB
        // without it.
        if (!write_png(argv[4], icon_size, icon_size, rgba, 4))
            return fail(TOOL, std::string("cannot write ") + argv[4]);
        return 0;
    }
    std::vector<uint8_t> bmp;
    LogoPreview preview{};
    if (!draw_logo(lines, bmp, argc == 5 ? &preview : nullptr, error))
        return fail(TOOL, std::string(argv[1]) + ": " + error);
    // The picture is written before the preview, so a preview that fails to write still leaves the
    // new BMP in place although the run reports failure.
    if (!write_file(argv[2], bmp)) return fail(TOOL, std::string("cannot write ") + argv[2]);
    if (argc == 5 && !write_png(argv[4], preview.width, preview.height, preview.rgb))
        return fail(TOOL, std::string("cannot write ") + argv[4]);
    return 0;
}
