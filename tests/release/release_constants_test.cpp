// The constants a program is built with are the release file's, whichever release the build
// names: the window title as it stands, each page and the scroll message line for line with a
// cell for each character (ASCII as it stands, other letters in the font's code page), and
// the music and the logo byte for byte as the files the release names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assets/release.h"
#include "support/text_lines.h"

namespace {

// The file's settings and its text blocks by heading ("page welcome", "scroll"), as written.
struct ReleaseFile {
    std::map<std::string, std::string> settings;
    std::map<std::string, std::vector<std::string>> blocks;
};

std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

ReleaseFile read_release_file(const std::string& path)
{
    ReleaseFile file;
    std::ifstream in(path, std::ios::binary);
    std::string line, block;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '|') {
            file.blocks[block].push_back(line.substr(1));
            continue;
        }
        size_t space = line.find_first_of(" \t");
        std::string keyword = line.substr(0, space);
        std::string value = space == std::string::npos ? "" : trimmed(line.substr(space));
        // A page's heading may go on with the order position it begins at: "page credits at 5".
        block = keyword == "page"     ? "page " + value.substr(0, value.find_first_of(" \t"))
                : keyword == "scroll" ? "scroll"
                                      : "";
        if (block.empty() && !trimmed(line).empty()) file.settings[keyword] = value;
    }
    return file;
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::basic_string<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    return {text.begin(), text.end()};
}

// A line as built against the line as written in UTF-8: one byte a character, and the ASCII
// ones themselves.
void expect_same_line(const std::string& built, const std::string& written)
{
    std::string ascii_of_written, ascii_of_built;
    size_t characters = 0;
    for (char c : written) {
        auto byte = static_cast<uint8_t>(c);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte
        characters++;
        ascii_of_written += byte < 0x80 ? c : '?';
    }
    for (char c : built)
        ascii_of_built += static_cast<uint8_t>(c) < 0x80 ? c : '?';
    EXPECT_EQ(built.size(), characters) << written;
    EXPECT_EQ(ascii_of_built, ascii_of_written);
}

} // namespace

TEST(BuiltRelease, GivesTheReleaseFilesTitleAndTexts)
{
    ReleaseFile file = read_release_file(RELEASE_FILE);
    EXPECT_EQ(std::string(WINDOW_TITLE), file.settings["title"]);
    struct Case {
        const char* heading;
        const char* built;
    };
    const Case cases[] = {
        {"page welcome", RELEASE_PAGES[SCENE_OPENING]},
        {"page presents", RELEASE_PAGES[SCENE_PRESENTS]},
        {"page release-info", RELEASE_PAGES[SCENE_RELEASE_INFO]},
        {"page credits", RELEASE_PAGES[SCENE_CREDITS]},
        {"page greetings", RELEASE_PAGES[SCENE_GREETINGS]},
        {"page closing", RELEASE_PAGES[SCENE_CLOSING]},
        {"scroll", SCROLL_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        const std::vector<std::string>& written = file.blocks[c.heading];
        std::vector<std::string> built = lines_of(c.built);
        ASSERT_EQ(built.size(), written.size());
        for (size_t i = 0; i < built.size(); i++)
            expect_same_line(built[i], written[i]);
    }
}

TEST(BuiltRelease, BuildsInTheMusicAndLogoTheReleaseNames)
{
    ReleaseFile file = read_release_file(RELEASE_FILE);
    const std::string folder = folder_of(RELEASE_FILE);
    const std::string music = file.settings.count("music") ? file.settings["music"] : "module.xm";
    const std::string logo = file.settings.count("logo") ? file.settings["logo"] : "logo.bmp";
    EXPECT_EQ(std::basic_string<uint8_t>(RELEASE_MODULE, RELEASE_MODULE_SIZE),
              file_bytes(folder + music))
        << music;
    // A logo given by its text source is built in as make-logo draws it.
    std::string logo_bmp = folder + logo;
    if (logo.size() > 4 && logo.compare(logo.size() - 4, 4, ".txt") == 0) {
        logo_bmp = testing::TempDir() + "release_logo.bmp";
        ASSERT_EQ(std::system(("'" + std::string(MAKE_LOGO_PATH) + "' '" + folder + logo + "' '" +
                               logo_bmp + "'")
                                  .c_str()),
                  0);
    }
    EXPECT_EQ(std::basic_string<uint8_t>(RELEASE_LOGO, RELEASE_LOGO_SIZE), file_bytes(logo_bmp))
        << logo;
}

// The words that ship with every release, the manual page, the package's description and the
// README, hold for any release: the music's channels and the page's size are the release's,
// so they say neither.
TEST(ReleaseWords, NameNoChannelCountOrSizeThatOnlyOneReleaseHas)
{
    const std::regex channels(R"(\b(one|two|three|four|five|six|seven|eight|[0-9]+)[- ]channel)",
                              std::regex::icase);
    const std::regex size(R"(about [0-9]+ ?[KM]i?B)");
    for (const char* file : {"man/intro.6x", "packaging/control.in", "README.md"}) {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(SOURCE_DIR) + "/" + file);
        ASSERT_TRUE(in.good());
        std::string line;
        for (int number = 1; std::getline(in, line); number++) {
            EXPECT_FALSE(std::regex_search(line, channels)) << number << ": " << line;
            EXPECT_FALSE(std::regex_search(line, size)) << number << ": " << line;
        }
    }
}
