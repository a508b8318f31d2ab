// make-release on release files a test writes: the other release is accepted and written as
// the constants; each broken one, one edit away from it, is refused with the place and the
// reason of its mistake and leaves no constants behind; all mistakes of a file come at once.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <unistd.h>

#include "release_fixture.h"
#include "support/scratch_test.h"

namespace {

class MakeRelease : public ScratchTest {
  protected:
    // Writes the release with its song and logo, a stale constants file that a refusal must
    // remove, and runs make-release on it.
    ToolRun make(const std::string& text, const Bytes& song, const Bytes& logo) const
    {
        write_bytes(path("release.txt"), Bytes(text.begin(), text.end()));
        write_bytes(path("song.xm"), song);
        write_bytes(path("logo.bmp"), logo);
        std::string stale = "// an earlier release\n";
        write_bytes(path("out.cpp"), Bytes(stale.begin(), stale.end()));
        return run_tool(std::string("'") + MAKE_RELEASE_PATH + "' '" + path("release.txt") +
                            "' --source '" + path("out.cpp") + "'",
                        dir);
    }

    bool constants_written() const { return access(path("out.cpp").c_str(), F_OK) == 0; }
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// "LINE:COLUMN" of the character `offset` characters after the first `mark` in text; the
// column counts UTF-8 characters from 1.
std::string place_of(const std::string& text, const std::string& mark, size_t offset)
{
    size_t at = text.find(mark);
    EXPECT_NE(at, std::string::npos) << mark;
    size_t line_start = text.rfind('\n', at) + 1; // npos + 1 is 0
    size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
    size_t column = 1 + offset;
    for (size_t i = line_start; i < at; i++)
        column += (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return std::to_string(line) + ":" + std::to_string(column);
}

std::string escaped(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

bool has_line(const std::string& text, const std::string& pattern)
{
    std::istringstream lines(text);
    const std::regex wanted(pattern);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, wanted)) return true;
    return false;
}

enum SongKind { OTHER_SONG, SIX_POSITIONS, SHORT_PRESENTS };

Bytes song_of(SongKind kind)
{
    switch (kind) {
    case OTHER_SONG: break;
    case SIX_POSITIONS: return release_song({16, 56, 48, 24, 64, 24});
    case SHORT_PRESENTS: return release_song({16, 56, 16, 8, 64, 24, 40, 32, 56, 16});
    }
    return release_song(OTHER_SONG_ROWS);
}

} // namespace

TEST_F(MakeRelease, AcceptsTheOtherReleaseAndWritesItsConstants)
{
    ToolRun run = make(OTHER_RELEASE, release_song(OTHER_SONG_ROWS), other_logo());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string source = read_text(path("out.cpp"));
    // The title stays UTF-8 (the en dash); the pages are in code page 850 (u with diaeresis
    // 0x81, sharp s 0xE1), and a 17-character OS name has its four dots.
    EXPECT_NE(source.find(R"(WINDOW_TITLE[] = "Tessel Crew \342\200\223 Quillfern Disk #7";)"),
              std::string::npos);
    EXPECT_NE(source.find(R"("Gr\201\341e an\n")"), std::string::npos);
    EXPECT_NE(source.find(R"("OS....Tessaline OS 10.0\n")"), std::string::npos);
    EXPECT_NE(source.find("extern const size_t RELEASE_LOGO_SIZE = " +
                          std::to_string(other_logo().size()) + ";"),
              std::string::npos);
}

TEST_F(MakeRelease, RefusesEachBrokenReleaseAtItsMistake)
{
    struct Case {
        const char* name;
        const char* from; // the edit to the other release
        const char* to;
        const char* mark; // where the mistake is: `offset` characters after this; "" the file
        size_t offset;
        const char* message; // a regular expression
        int mistakes;        // reported in all
        SongKind song;
        bool logo_24_bits;
    };
    const Case cases[] = {
        {"a character outside the font's code page", "Zörk,", "Zörk €,", "€", 0,
         "the font has no character \"€\" \\(U\\+20AC\\): it draws printable ASCII and the letters "
         "and "
         "signs of code page 850",
         1, OTHER_SONG, false},
        {"a character whose cell the font leaves empty", "Disk 8!", "Disk 8 │", "│", 0,
         "the font leaves the cell of \"│\" \\(U\\+2502, 0xB3 in code page 850\\) empty", 1,
         OTHER_SONG, false},
        {"a control character", "|See you at", "|See\tyou at", "\t", 0,
         "the font cannot draw a tab \\(U\\+0009\\)", 1, OTHER_SONG, false},
        {"bytes that are not UTF-8", "  Ædel",
         "  \xC6"
         "del",
         "\xC6", 0, "not UTF-8: the byte 0xC6 starts no character", 1, OTHER_SONG, false},
        {"a line past the picture's right edge", "Zörk,\n", "Zörk, Fernhollow, Ulvo,\n", "Ulvo,", 3,
         "the line runs 32 pixels past the picture's right edge: the page is centred on its "
         "widest line, so take at least 4 characters off it",
         1, OTHER_SONG, false},
        {"a page too tall for the band", "|Disk 8!\n",
         "|Disk 8!\n|x1\n|x2\n|x3\n|x4\n|x5\n|x6\n|x7\n|x8\n|x9\n|x10\n|x11\n", "x11", 0,
         "the page is too tall: its 13 lines leave the band between the logo and the scroller "
         "\\(y 143\\.36 to 620\\.16\\), which holds 12 lines",
         1, OTHER_SONG, false},
        {"a dot leader past the table's width", "|Code.......Ulmo", "|Code........Ulmo", "Ulmo", 3,
         "the line is 16 characters, 1 more than the table's width of 15 \\(the length of its "
         "first line\\): the dot leader needs 1 dot fewer",
         1, OTHER_SONG, false},
        {"a scroll message of two lines", "goodbye * ", "goodbye *\n|", "|Grüße an alle", 0,
         "the scroll message is one line, and this is a second one", 1, OTHER_SONG, false},
        {"a title with a control character", "Crew – Quillfern", "Crew\x01Quillfern", "\x01", 0,
         "the window title cannot hold a control character \\(U\\+0001\\)", 1, OTHER_SONG, false},
        {"a page left out", "page closing\n|See you at\n|Disk 8!\n", "", "", 0,
         "the release has no page closing", 1, OTHER_SONG, false},
        {"a version that is no release number", "music song.xm", "version 03\nmusic song.xm", "03",
         0,
         "the version is \"03\"; it must be the release's number, a whole number from 1 to "
         "99999 \\(as in \"version 3\"\\)",
         1, OTHER_SONG, false},
        {"a line of no kind", "logo logo.bmp", "logos logo.bmp", "logos", 0,
         "expected title, version, music, logo, page NAME, scroll", 1, OTHER_SONG, false},
        {"music the loader refuses", "music song.xm", "music logo.bmp", "logo.bmp", 0,
         "the music logo\\.bmp cannot be loaded: \\S", 1, OTHER_SONG, false},
        {"music that is not there", "music song.xm", "music gone.xm", "gone.xm", 0,
         "cannot read the music gone\\.xm: No such file or directory", 1, OTHER_SONG, false},
        {"a logo of the wrong size and format", "logo logo.bmp", "logo logo.bmp", "logo logo", 5,
         "the logo logo\\.bmp is a BMP of 320 x 200 with 24 bits a pixel; it must be a BMP of "
         "302 x 64 with 8 bits a pixel \\(a palette\\), uncompressed",
         1, OTHER_SONG, true},
        {"music that never reaches a scene's position", "", "", "page credits", 0,
         "page credits is never shown: the music never reaches order position 6", 2, SIX_POSITIONS,
         false},
        {"a page that cannot type out before the next", "", "", "page presents", 0,
         "page presents \\(shown from 4\\.27 s, pass 1\\) needs 1\\.75 s to type out at 60 frames "
         "a second, but has 1\\.45 s before page release-info replaces it at 5\\.72 s",
         2, SHORT_PRESENTS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = *c.from != 0 ? replaced(OTHER_RELEASE, c.from, c.to) : OTHER_RELEASE;
        ToolRun run =
            make(text, song_of(c.song), c.logo_24_bits ? black_bmp24(320, 200) : other_logo());
        EXPECT_EQ(run.status, 1);
        std::string where = escaped(path("release.txt")) + ":";
        if (*c.mark != 0) where += place_of(text, c.mark, c.offset) + ":";
        EXPECT_TRUE(has_line(run.err, "^" + where + " " + c.message)) << run.err;
        std::string refused = "refused (" + std::to_string(c.mistakes) + " mistake" +
                              (c.mistakes == 1 ? "" : "s") + "); nothing written";
        EXPECT_TRUE(has_line(run.err, "^make-release: .* " + escaped(refused) + "$")) << run.err;
        EXPECT_FALSE(constants_written());
    }
}

TEST_F(MakeRelease, ReportsEveryMistakeOfAFileAtOnceInItsOrder)
{
    std::string text = replaced(OTHER_RELEASE, "Zörk,", "Zörk €,");
    text = replaced(text, "|Code.......Ulmo", "|Code........Ulmo");
    text = replaced(text, "goodbye * ", "goodbye *\n|");
    ToolRun run = make(text, release_song(OTHER_SONG_ROWS), other_logo());
    EXPECT_EQ(run.status, 1);
    std::string file = path("release.txt");
    std::vector<std::string> places = {place_of(text, "Ulmo", 3), place_of(text, "€", 0),
                                       place_of(text, "|Grüße an alle", 0)};
    std::istringstream lines(run.err);
    std::string line;
    for (const std::string& place : places) {
        ASSERT_TRUE(std::getline(lines, line)) << run.err;
        EXPECT_EQ(line.rfind(file + ":" + place + ": ", 0), 0u) << line;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "make-release: " + file + " refused (3 mistakes); nothing written");
    EXPECT_FALSE(constants_written());
}

TEST_F(MakeRelease, WarnsOfAPageWholeForAMomentButBuildsIt)
{
    // Positions 2 and 3 last 3.36 s: the presents page is whole 1.62 s before it fades.
    ToolRun run =
        make(OTHER_RELEASE, release_song({16, 56, 40, 16, 64, 24, 40, 32, 56, 16}), other_logo());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(has_line(run.err, "^" + escaped(path("release.txt")) + ":" +
                                      place_of(OTHER_RELEASE, "page presents", 0) +
                                      ": warning: page presents \\(shown from 4\\.27 s, pass 1\\) "
                                      "is whole for only 1\\.62 s before page release-info "
                                      "replaces it at 7\\.63 s: little time to read it$"))
        << run.err;
    EXPECT_TRUE(constants_written());
}

// The headless checks find the logo on the screen by its lit pixels; a logo that has none
// would show nothing at all.
TEST_F(MakeRelease, RefusesALogoThatIsBlackAllOver)
{
    Bytes black = other_logo();
    std::fill(black.begin() + 54 + 4 * 3, black.end(), 0); // every pixel colour 0, black
    ToolRun run = make(OTHER_RELEASE, release_song(OTHER_SONG_ROWS), black);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has_line(run.err, "^" + escaped(path("release.txt")) + ":" +
                                      place_of(OTHER_RELEASE, "logo logo.bmp", 5) +
                                      ": the logo logo\\.bmp is black all over: the intro would "
                                      "show no logo$"))
        << run.err;
    EXPECT_FALSE(constants_written());
}
