// make-release on release files a test writes: the other release is accepted and written as
// the constants; each broken one, one edit away from it, is refused with the place and the
// reason of its mistake and leaves no constants behind; all mistakes of a file come at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <regex>
#include <sstream>
#include <unistd.h>

#include "release_fixture.h"
#include "support/scratch_test.h"

namespace {

// Runs make-release as a program in the test's scratch folder and keeps its exit status and its
// two output streams. The file names are fixed, since OTHER_RELEASE names song.xm and logo.bmp in
// its settings.
class MakeRelease : public ScratchTest {
  protected:
    // Writes the release with its song and logo, a stale constants file that a refusal must
    // remove, and runs make-release on it.
    ToolRun make(const std::string& text, const Bytes& song, const Bytes& logo) const
    {
        write_bytes(path("release.txt"), Bytes(text.begin(), text.end()));
        write_bytes(path("song.xm"), song);
        write_bytes(path("logo.bmp"), logo);
        // With a file already in place, a refusal that only failed to write would leave it there,
        // and constants_written() would show that.
        std::string stale = "// an earlier release\n";
        write_bytes(path("out.cpp"), Bytes(stale.begin(), stale.end()));
        // The paths stand in single quotes because the command goes through a shell.
        return run_tool(std::string("'") + MAKE_RELEASE_PATH + "' '" + path("release.txt") +
                            "' --source '" + path("out.cpp") + "'",
                        dir);
    }

    // Tells only whether out.cpp exists, not what it holds. After make() has put the stale file
    // there, false means that the run removed it.
    bool constants_written() const { return access(path("out.cpp").c_str(), F_OK) == 0; }

    // make-release with the given arguments after the release file, quoted for the shell.
    ToolRun make_with(const std::string& arguments) const
    {
        // Writes no files, so it works on those that an earlier make() or the test itself left in
        // the folder. With empty arguments make-release only checks the release and prints its
        // timeline.
        return run_tool(std::string("'") + MAKE_RELEASE_PATH + "' '" + path("release.txt") + "' " +
                            arguments,
                        dir);
    }
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence is replaced. A text that is not found fails the test, as otherwise
    // an edit that no longer fits the release would go on to test the unbroken file.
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
    // Lines count from 1, so the number is one more than the line ends before the mark.
    size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
    size_t column = 1 + offset;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two bytes
    // of an ö before the mark take one column. The offset is added as it is, in characters, and
    // must stay on the mark's line.
    for (size_t i = line_start; i < at; i++)
        column += (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    return std::to_string(line) + ":" + std::to_string(column);
}

std::string escaped(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // In the replacement, $& stands for the character found and the backslash before it is put in
    // as it is: release.txt becomes release\.txt. Paths and fixed texts go through here before
    // they become part of a pattern.
    return std::regex_replace(text, special, R"(\$&)");
}

bool has_line(const std::string& text, const std::string& pattern)
{
    std::istringstream lines(text);
    const std::regex wanted(pattern);
    // Each line is searched on its own, so ^ and $ in a pattern mean the ends of that line. A
    // pattern without them may match anywhere in it.
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, wanted)) return true;
    return false;
}

// The song that goes with a release. OTHER_SONG fits it and LONG_GREETINGS brings only a warning;
// each of the others gets the release refused.
enum SongKind {
    OTHER_SONG,
    SIX_POSITIONS,
    SHORT_PRESENTS,
    LONG_GREETINGS,
    CUT_SONG,
    SILENT_SONG,
    SLOW_SONG
};

// The credits moved before the release information also find too little time to type out, in
// both passes.
constexpr int MISTAKES_OUT_OF_ORDER = 3;

Bytes song_of(SongKind kind)
{
    // The numbers given to release_song are the rows of each order position, and a row lasts 60 ms
    // unless the header is changed, as for SLOW_SONG.
    Bytes song = release_song(OTHER_SONG_ROWS);
    switch (kind) {
    case OTHER_SONG: break;
    // Six positions are 0 to 5, so position 6, where the credits begin, is never reached.
    case SIX_POSITIONS: return release_song({16, 56, 48, 24, 64, 24});
    // Positions 2 and 3 have 16 + 8 = 24 rows, about 1.44 s, less than the 1.75 s that the
    // presents page needs to type out.
    case SHORT_PRESENTS: return release_song({16, 56, 16, 8, 64, 24, 40, 32, 56, 16});
    // Positions 8 to 12 of 256 rows hold the greetings for 76.8 s.
    case LONG_GREETINGS:
        song = release_song({16, 56, 48, 24, 64, 24, 40, 32, 256, 256, 256, 256, 256});
        break;
    // The headers still describe the 20 bytes taken off the end, which is how the cut can be told.
    case CUT_SONG: song.resize(song.size() - 20); break;
    case SLOW_SONG:
        // 31 ticks of 78 ms a row: a position of 256 rows lasts 620 s, and 8 comes after 1 h.
        song = release_song({16, 56, 256, 256, 256, 256, 256, 256, 256, 256});
        // Offsets 76 and 78 of an XM file hold the ticks a row and the tempo. Position 8 comes
        // after 16 + 56 + 6 * 256 = 1608 rows of 2.42 s, about 3894 s, which is just over the
        // hour.
        put_u16le(song, 76, 31);
        put_u16le(song, 78, 32);
        break;
    case SILENT_SONG:
        // The square wave's 32 delta bytes end the file; all zero, the song is silent.
        std::fill(song.end() - 32, song.end(), 0);
        break;
    }
    return song;
}

// The logo that goes with a release: the one that fits, a BMP of another size and pixel format,
// and the fitting one with its end missing.
enum LogoKind { OTHER_LOGO, BLACK_24_BITS, CUT_LOGO };

Bytes logo_of(LogoKind kind)
{
    Bytes logo = other_logo();
    if (kind == BLACK_24_BITS) return black_bmp24(64, 64);
    // 2000 bytes keep the whole header, so the size it describes can be compared with the size of
    // the file.
    if (kind == CUT_LOGO) logo.resize(2000);
    return logo;
}

// Files beside the release that no writer makes: a FIFO, a sparse file of 200 MB and a logo
// source that draws nothing.
void make_odd_files(const std::string& fifo, const std::string& huge, const std::string& source)
{
    std::string nonsense = "no logo is drawn from this\n";
    // The ASSERT macros return from the function they stand in, which has to be void for that. A
    // failure here ends this helper and not the test that calls it.
    ASSERT_TRUE(write_bytes(source, Bytes(nonsense.begin(), nonsense.end())));
    // Opening a FIFO to read waits until something writes to it, so make-release has to look at
    // the kind of file first; otherwise the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FILE* file = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // ftruncate sets the length without writing data, so the file takes hardly any room on the
    // disk. 200 << 20 is 209715200, the number the message must give, and is above the loader's
    // limit of 134217728.
    ASSERT_EQ(ftruncate(fileno(file), 200 << 20), 0);
    std::fclose(file);
}

// What a refused run must leave as it was: that the file is there, its kind and permissions, and
// its contents.
struct FileState {
    bool exists;
    mode_t mode;
    std::string bytes;
};

FileState state_of(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {false, 0, ""};
    // Only a regular file is read, since a device may have no end. The mode holds the kind of file
    // as well, so a device replaced by a regular file shows as a difference even though its bytes
    // are not compared.
    return {true, info.st_mode, S_ISREG(info.st_mode) ? read_text(path) : ""};
}

bool operator==(const FileState& a, const FileState& b)
{
    return a.exists == b.exists && a.mode == b.mode && a.bytes == b.bytes;
}

} // namespace

TEST_F(MakeRelease, AcceptsTheOtherReleaseAndWritesItsConstants)
{
    ToolRun run = make(OTHER_RELEASE, release_song(OTHER_SONG_ROWS), other_logo());
    ASSERT_EQ(run.status, 0) << run.err;
    // An empty error stream also means that the release draws no warning, so the warnings in the
    // tests below come from their own edits.
    EXPECT_EQ(run.err, "");
    std::string source = read_text(path("out.cpp"));
    // The title stays UTF-8 (the en dash); the pages are in code page 850 (u with diaeresis
    // 0x81, sharp s 0xE1), and a 17-character OS name has its four dots.
    EXPECT_NE(source.find(R"(WINDOW_TITLE[] = "Tessel Crew \342\200\223 Quillfern Disk #7";)"),
              std::string::npos);
    EXPECT_NE(source.find(R"("Gr\201\341e an\n")"), std::string::npos);
    EXPECT_NE(source.find(R"("OS....Tessaline OS 10.0\n")"), std::string::npos);
    // The size written as a constant has to be that of the logo file, byte for byte, or the
    // program would read too little or too much of the array.
    EXPECT_NE(source.find("extern const size_t RELEASE_LOGO_SIZE = " +
                          std::to_string(other_logo().size()) + ";"),
              std::string::npos);
}

TEST_F(MakeRelease, RefusesEachBrokenReleaseAtItsMistake)
{
    // One broken release. An empty `from` leaves the text alone, and the mistake then comes from
    // the song or the logo. An empty `mark` means a mistake of the file as a whole, printed
    // without line and column. A message without a closing $ needs to match only the beginning of
    // what is said.
    struct Case {
        const char* name;
        const char* from; // the edit to the other release
        const char* to;
        const char* mark; // where the mistake is: `offset` characters after this; "" the file
        size_t offset;
        const char* message; // a regular expression
        // The count takes in mistakes that follow from the first one, so a check that begins to
        // report more, or fewer, fails the case even when the expected message is there.
        int mistakes;        // reported in all
        SongKind song;
        LogoKind logo;
    };
    const std::string long_line(600000, 'x');
    // A centred line sticks out equally on both sides. Of 600000 characters of 16 pixels, 32 fit
    // the picture, so 299984 are lost on each side: 4799744 pixels. The first one past the right
    // edge follows 299984 + 32 = 300016 others. The table keeps a bare pointer into this string,
    // so it must outlive the loop unchanged.
    const std::string long_page = "|Disk 8!\n|" + long_line + "\n";
    // The numbers in the messages follow from the edits. Eleven lines added to the closing page's
    // two make 13, and x11 is the first that does not fit. "Code", 8 dots and "Ulmo" are 16
    // characters against a heading of 15. "Music.Fenn Ulvo Kar" is 19, hence the offered heading
    // of 19. The bytes "\xC6" and "del" are separate literals because a hex escape takes in all
    // hex digits after it, here d and e.
    const Case cases[] = {
        {"a character outside the font's code page", "Zörk,", "Zörk €,", "€", 0,
         "the font has no character \"€\" \\(U\\+20AC\\): it draws printable ASCII and the letters "
         "and "
         "signs of code page 850",
         1, OTHER_SONG, OTHER_LOGO},
        {"a character whose cell the font leaves empty", "Disk 8!", "Disk 8 │", "│", 0,
         "the font leaves the cell of \"│\" \\(U\\+2502, 0xB3 in code page 850\\) empty", 1,
         OTHER_SONG, OTHER_LOGO},
        {"a control character", "|See you at", "|See\tyou at", "\t", 0,
         "the font cannot draw a tab \\(U\\+0009\\): use spaces$", 1, OTHER_SONG, OTHER_LOGO},
        {"bytes that are not UTF-8", "  Ædel",
         "  \xC6"
         "del",
         "\xC6", 0,
         "the file is not UTF-8: the byte 0xC6 starts no character; save the file as UTF-8$", 1,
         OTHER_SONG, OTHER_LOGO},
        {"a line past the picture's right edge", "Zörk,\n", "Zörk, Fernhollow, Ulvo,\n", "Ulvo,", 3,
         "the line runs 32 pixels past the picture's right edge: the page is centred on its "
         "widest line, so take at least 4 characters off it",
         1, OTHER_SONG, OTHER_LOGO},
        {"a page too tall for the band", "|Disk 8!\n",
         "|Disk 8!\n|x1\n|x2\n|x3\n|x4\n|x5\n|x6\n|x7\n|x8\n|x9\n|x10\n|x11\n", "x11", 0,
         "the page is too tall: its 13 lines leave the band between the logo and the scroller "
         "\\(y 143\\.36 to 620\\.16\\), which holds 12 lines",
         1, OTHER_SONG, OTHER_LOGO},
        {"a dot leader past the table's width", "|Code.......Ulmo", "|Code........Ulmo", "Ulmo", 3,
         "the line is 16 characters, 1 more than the table's width of 15 \\(the length of its "
         "first line\\): the dot leader needs 1 dot fewer",
         1, OTHER_SONG, OTHER_LOGO},
        {"two table lines wider than their heading", "|Code.......Ulmo\n|Music......Fenn",
         "|Code.Ulmo Fennwick\n|Music.Fenn Ulvo Kar", "|Code.", 16,
         "the label and the value with one dot between them take 18 characters, more than the "
         "table's width of 15 \\(the length of its first line\\): shorten them by 3, or make "
         "the first line 19 characters long without trailing spaces, which every line of the "
         "table fits",
         2, OTHER_SONG, OTHER_LOGO},
        {"a scroll message of two lines", "goodbye * ", "goodbye *\n|", "|Grüße an alle", 0,
         "the scroll message is one line, and this is a second one", 1, OTHER_SONG, OTHER_LOGO},
        {"a title with a control character", "Crew – Quillfern", "Crew\x01Quillfern", "\x01", 0,
         "the window title cannot hold a control character \\(U\\+0001\\)", 1, OTHER_SONG,
         OTHER_LOGO},
        {"a page left out", "page closing\n|See you at\n|Disk 8!\n", "", "", 0,
         "the release has no page closing", 1, OTHER_SONG, OTHER_LOGO},
        {"a version that is no release number", "music song.xm", "version 03\nmusic song.xm", "03",
         0,
         "the version is \"03\"; it must be the release's number, a whole number from 1 to "
         "99999 \\(as in \"version 3\"\\)",
         1, OTHER_SONG, OTHER_LOGO},
        {"a line of no kind", "logo logo.bmp", "logos logo.bmp", "logos", 0,
         "expected title, version, music, logo, page NAME, scroll", 1, OTHER_SONG, OTHER_LOGO},
        {"music the loader refuses", "music song.xm", "music logo.bmp", "logo.bmp", 0,
         "the music logo\\.bmp cannot be loaded: \\S", 1, OTHER_SONG, OTHER_LOGO},
        {"music that is not there", "music song.xm", "music gone.xm", "gone.xm", 0,
         "cannot read the music gone\\.xm: No such file or directory", 1, OTHER_SONG, OTHER_LOGO},
        {"a logo of the wrong size and format", "logo logo.bmp", "logo logo.bmp", "logo logo", 5,
         "the logo logo\\.bmp is a BMP of 64 x 64 with 24 bits a pixel; it must be a BMP of "
         "302 x 64 with 8 bits a pixel \\(a palette\\), uncompressed",
         1, OTHER_SONG, BLACK_24_BITS},
        {"music that never reaches a scene's position", "", "", "page credits", 0,
         "page credits is never shown: the music never reaches order position 6", 2, SIX_POSITIONS,
         OTHER_LOGO},
        {"pages out of the music's order", "page credits", "page credits at 3", "at 3", 3,
         "page credits begins at order position 3, not after page release-info \\(position 4\\)",
         MISTAKES_OUT_OF_ORDER, OTHER_SONG, OTHER_LOGO},
        {"a position for the welcome page", "page welcome", "page welcome at 1", "at 1", 3,
         "page welcome begins with the first frame: it takes no order position", 1, OTHER_SONG,
         OTHER_LOGO},
        {"a position that is no number", "page credits", "page credits at six", "six", 0,
         "the order position \"six\" is not a number from 0 to 255", 1, OTHER_SONG, OTHER_LOGO},
        {"a position the music never reaches", "page greetings", "page greetings at 12",
         "page greetings", 0,
         "page greetings is never shown: the music never reaches order position 12", 1, OTHER_SONG,
         OTHER_LOGO},
        {"a page that cannot type out before the next", "", "", "page presents", 0,
         "page presents \\(shown from 4\\.27 s, pass 1\\) needs 1\\.75 s to type out at 60 frames "
         "a second, but has 1\\.45 s before page release-info replaces it at 5\\.72 s",
         2, SHORT_PRESENTS, OTHER_LOGO},
        {"music that reaches a scene's position only after an hour", "", "", "page greetings", 0,
         "page greetings is never shown: the music reaches order position 8 only after 1 h", 2,
         SLOW_SONG, OTHER_LOGO},
        {"music cut short", "", "", "music song.xm", 6,
         "the music song\\.xm is cut short: its headers describe \\d+ bytes of patterns and "
         "samples, the file holds \\d+$",
         1, CUT_SONG, OTHER_LOGO},
        {"music that is silent", "", "", "music song.xm", 6,
         "the music song\\.xm is silent over its whole first pass", 1, SILENT_SONG, OTHER_LOGO},
        {"a logo cut short", "", "", "logo logo.bmp", 5,
         "the logo logo\\.bmp is cut short: its header describes \\d+ bytes, the file holds "
         "2000$",
         1, OTHER_SONG, CUT_LOGO},
        {"music that is a FIFO", "music song.xm", "music fifo.xm", "fifo.xm", 0,
         "cannot read the music fifo\\.xm: it is a FIFO, not a regular file$", 1, OTHER_SONG,
         OTHER_LOGO},
        {"music that is a device", "music song.xm", "music /dev/zero", "/dev/zero", 0,
         "cannot read the music /dev/zero: it is a device, not a regular file$", 1, OTHER_SONG,
         OTHER_LOGO},
        {"a logo that never ends", "logo logo.bmp", "logo /dev/urandom", "/dev/urandom", 0,
         "cannot read the logo /dev/urandom: it is a device, not a regular file$", 1, OTHER_SONG,
         OTHER_LOGO},
        {"a logo source that draws nothing", "logo logo.bmp", "logo nonsense.txt", "nonsense.txt",
         0, "the logo source nonsense\\.txt does not draw a logo: \\S", 1, OTHER_SONG, OTHER_LOGO},
        {"music larger than any module", "music song.xm", "music huge.xm", "huge.xm", 0,
         "cannot read the music huge\\.xm: it is 209715200 bytes, more than the largest module "
         "the loader accepts \\(134217728 bytes\\)$",
         1, OTHER_SONG, OTHER_LOGO},
        {"a music setting without a file", "music song.xm", "music", "music", 5,
         "the music setting has no file name: write \"music FILE\"$", 1, OTHER_SONG, OTHER_LOGO},
        {"a file name the build cannot name", "music song.xm", "music song\\", "song\\", 0,
         "the music file name holds a control character or ends in a backslash", 1, OTHER_SONG,
         OTHER_LOGO},
        {"a line of thousands of characters", "|Disk 8!\n", long_page.c_str(), "|xxxxxxxxxx",
         1 + 300016,
         "the line runs 4799744 pixels past the picture's right edge: the page is centred on "
         "its widest line, so take at least 599968 characters off it$",
         2, OTHER_SONG, OTHER_LOGO}, // nor can it type out in time
    };
    // Made once, before the loop: make() writes other names, so the odd files stay for all cases
    // and matter only to those that name them.
    make_odd_files(path("fifo.xm"), path("huge.xm"), path("nonsense.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty `from` must not reach replaced(), which would find it at the start of the text
        // and insert there.
        std::string text = *c.from != 0 ? replaced(OTHER_RELEASE, c.from, c.to) : OTHER_RELEASE;
        ToolRun run = make(text, song_of(c.song), logo_of(c.logo));
        // Status 1 is a release that was refused; outputs that cannot be accepted give 2, as a
        // later test checks.
        EXPECT_EQ(run.status, 1);
        // A mistake is printed as path:line:column: message. The path is escaped so that its dots
        // match only dots.
        std::string where = escaped(path("release.txt")) + ":";
        if (*c.mark != 0) where += place_of(text, c.mark, c.offset) + ":";
        EXPECT_TRUE(has_line(run.err, "^" + where + " " + c.message)) << run.err;
        std::string refused = "refused (" + std::to_string(c.mistakes) + " mistake" +
                              (c.mistakes == 1 ? "" : "s") + "); nothing written";
        // The summary line ends the report and has its own count, with "mistake" in the singular
        // for one.
        EXPECT_TRUE(has_line(run.err, "^make-release: .* " + escaped(refused) + "$")) << run.err;
        EXPECT_FALSE(constants_written());
    }
}

TEST_F(MakeRelease, ReportsEveryMistakeOfAFileAtOnceInItsOrder)
{
    // The edits are made out of file order, with the greetings before the credits, so the order of
    // the report can come only from the file and not from the order of the edits.
    std::string text = replaced(OTHER_RELEASE, "Zörk,", "Zörk €,");
    text = replaced(text, "|Code.......Ulmo", "|Code........Ulmo");
    text = replaced(text, "goodbye * ", "goodbye *\n|");
    ToolRun run = make(text, release_song(OTHER_SONG_ROWS), other_logo());
    EXPECT_EQ(run.status, 1);
    std::string file = path("release.txt");
    // The places are looked up in the finished text, after the last edit, because an earlier one
    // can move what a later one shifts.
    std::vector<std::string> places = {place_of(text, "Ulmo", 3), place_of(text, "€", 0),
                                       place_of(text, "|Grüße an alle", 0)};
    std::istringstream lines(run.err);
    std::string line;
    for (const std::string& place : places) {
        // The lines are taken one after another without skipping, so the three mistakes must be
        // the first three lines of the report, with nothing between them and the summary.
        ASSERT_TRUE(std::getline(lines, line)) << run.err;
        // rfind with position 0 looks only at the beginning of the line, so this asks whether the
        // line starts with the place.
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
    // The page is shown for about 3.37 s, from 4.27 s to 7.63 s, and needs 1.75 s of that to type
    // out, which leaves 1.62 s.
    EXPECT_TRUE(has_line(run.err, "^" + escaped(path("release.txt")) + ":" +
                                      place_of(OTHER_RELEASE, "page presents", 0) +
                                      ": warning: page presents \\(shown from 4\\.27 s, pass 1\\) "
                                      "is whole for only 1\\.62 s before page release-info "
                                      "replaces it at 7\\.63 s: little time to read it$"))
        << run.err;
    EXPECT_TRUE(constants_written());
}

// Trailing spaces draw nothing, yet the page is centred on its widest line with them.
TEST_F(MakeRelease, WarnsOfTrailingSpacesThatMoveAPageButBuildsIt)
{
    // The line grows from 10 characters to 16 and becomes the widest of its page. Six more cells
    // of 16 pixels, shared by both sides, move the page left by 6 * 16 / 2 = 48 pixels.
    const std::string text = replaced(OTHER_RELEASE, "|See you at", "|See you at      ");
    ToolRun run = make(text, release_song(OTHER_SONG_ROWS), other_logo());
    EXPECT_EQ(run.status, 0);
    // Offset 11 passes the bar and the ten characters of the text, so the warning points at the
    // first of the trailing spaces.
    EXPECT_TRUE(has_line(run.err, "^" + escaped(path("release.txt")) + ":" +
                                      place_of(text, "|See you at", 11) +
                                      ": warning: the line's 6 trailing spaces make it the page's "
                                      "widest, and the page is centred on its widest line: they "
                                      "move the whole page 48 pixels left"))
        << run.err;
    EXPECT_TRUE(constants_written());
}

TEST_F(MakeRelease, BeginsEachPageWhereItsHeadingSays)
{
    // Position 5 still lies after the release information at 4. Position 3 would not, and is
    // refused in the table of broken releases.
    const std::string text = replaced(OTHER_RELEASE, "page credits", "page credits at 5");
    ASSERT_EQ(make(text, release_song(OTHER_SONG_ROWS), other_logo()).status, 0);
    EXPECT_NE(read_text(path("out.cpp")).find("{5, scene_named(\"credits\")}"), std::string::npos);
    ToolRun run = make_with(""); // the check alone prints the timeline
    ASSERT_EQ(run.status, 0) << run.err;
    // The timeline's columns begin with pass, page and order position. Both passes are looked at,
    // as the heading's position has to hold in the second one too.
    EXPECT_TRUE(has_line(run.out, "^ +1 +credits +5 ")) << run.out;
    EXPECT_TRUE(has_line(run.out, "^ +2 +credits +5 ")) << run.out;
}

TEST_F(MakeRelease, WarnsOfAPageShownForOverAMinuteButBuildsIt)
{
    ToolRun run = make(OTHER_RELEASE, song_of(LONG_GREETINGS), other_logo());
    EXPECT_EQ(run.status, 0) << run.err;
    // The five long positions have 1280 rows of 60 ms. The exact time shown is left open in the
    // pattern, since only the limit of a minute matters here.
    EXPECT_TRUE(has_line(run.err, "^" + escaped(path("release.txt")) + ":" +
                                      place_of(OTHER_RELEASE, "page greetings", 0) +
                                      ": warning: page greetings \\(pass 1\\) is shown for "
                                      "[0-9.]+ s, over a minute, before page closing replaces it"))
        << run.err;
    EXPECT_TRUE(constants_written());
}

TEST_F(MakeRelease, AcceptsAFileThatStartsWithAByteOrderMark)
{
    // The three bytes are the UTF-8 byte order mark. They must not become part of the file's first
    // word, nor cause a warning.
    ToolRun run = make(std::string("\xEF\xBB\xBF") + OTHER_RELEASE, release_song(OTHER_SONG_ROWS),
                       other_logo());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST_F(MakeRelease, ListsAFewDozenMistakesAndCountsTheRest)
{
    std::string euros;
    for (int i = 0; i < 1000; i++)
        euros += "€";
    // All thousand characters stand on one text line, and each is a mistake of its own because the
    // font has no euro sign.
    std::string text = replaced(OTHER_RELEASE, "|See you at", "|" + euros);
    ToolRun run = make(text, release_song(OTHER_SONG_ROWS), other_logo());
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        said.push_back(line);
    // 40 mistakes, the line that counts the rest and the summary make 42 lines. This has to be an
    // ASSERT, since the checks below index into the list. Only the beginning of a wrong report is
    // printed, to keep the log short.
    ASSERT_EQ(said.size(), 42u) << run.err.substr(0, 2000);
    // The line of them is also too wide for the picture and too long to type out in time.
    EXPECT_EQ(said[40], path("release.txt") + ": and 962 more");
    // The summary counts all mistakes and not just those listed: 1000 characters and two for the
    // line as a whole, 1002 in all, of which 40 are listed and 962 are not.
    EXPECT_EQ(said[41],
              "make-release: " + path("release.txt") + " refused (1002 mistakes); nothing written");
}

// Whatever the outputs name, make-release harms none of its inputs and no device: it refuses
// before it reads, writes or removes anything.
TEST_F(MakeRelease, RefusesOutputsThatAreItsInputsOrNoRegularFiles)
{
    // The arguments name the outputs; the release itself has no mistake, so the refusal can come
    // only from what they name.
    struct Case {
        const char* name;
        std::string arguments;
        const char* message; // a regular expression
    };
    // A device of its own where it may make one (as root, who could also replace the
    // system's), so that a fault harms only the scratch folder.
    const std::string device = mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                                   ? path("null")
                                   : "/dev/null";
    // same.xm is a hard link to song.xm. The names differ but the file is one, so comparing paths
    // would not find it; the two have to be compared as files.
    const Case cases[] = {
        {"the release file as the source", "--source '" + path("release.txt") + "'",
         "--source .*release\\.txt is .*release\\.txt, which it is made from"},
        {"the music as the source", "--source '" + path("song.xm") + "'",
         "--source .*song\\.xm is .*song\\.xm, which it is made from"},
        {"the logo as the depfile",
         "--source '" + path("out.cpp") + "' --depfile '" + path("logo.bmp") + "'",
         "--depfile .*logo\\.bmp is .*logo\\.bmp, which it is made from"},
        {"another name of the music", "--source '" + path("same.xm") + "'",
         "--source .*same\\.xm is .*song\\.xm, which it is made from"},
        {"a device as the source", "--source '" + device + "'",
         "--source .*null is a device, not a regular file"},
        {"one file for both outputs",
         "--source '" + path("out.cpp") + "' --depfile '" + path("out.cpp") + "'",
         "--depfile and --source name one file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = OTHER_RELEASE;
        // The inputs are written anew for each case, so that damage done in one case cannot show
        // up in the next.
        write_bytes(path("release.txt"), Bytes(text.begin(), text.end()));
        write_bytes(path("song.xm"), release_song(OTHER_SONG_ROWS));
        write_bytes(path("logo.bmp"), other_logo());
        // link() fails if the name exists, so the link of the case before has to go first.
        unlink(path("same.xm").c_str());
        ASSERT_EQ(link(path("song.xm").c_str(), path("same.xm").c_str()), 0);
        std::vector<std::string> files = {path("release.txt"), path("song.xm"), path("logo.bmp"),
                                          device};
        std::vector<FileState> before;
        // The states are taken after the inputs are in place and just before the run, so a
        // difference afterwards is the run's doing.
        for (const std::string& file : files)
            before.push_back(state_of(file));
        ToolRun run = make_with(c.arguments);
        // Status 2 marks a refusal for the arguments, as against 1 for a release with mistakes.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(has_line(run.err, std::string("^make-release: ") + c.message)) << run.err;
        // All inputs and the device are compared in each case, not only the one that the arguments
        // name.
        for (size_t i = 0; i < files.size(); i++)
            EXPECT_TRUE(state_of(files[i]) == before[i]) << files[i];
    }
}

TEST_F(MakeRelease, NamesTheFileItCannotWrite)
{
    // Only for the files it writes: the second run needs a release without mistakes, so that the
    // missing folder is the one thing that can fail.
    make(OTHER_RELEASE, release_song(OTHER_SONG_ROWS), other_logo());
    ToolRun run = make_with("--source '" + path("gone/out.cpp") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has_line(run.err, "^make-release: cannot write " + escaped(path("gone/out.cpp")) +
                                      ": No such file or directory$"))
        << run.err;
}

// A path is data: in the dependency file escaped as Make and Ninja read it (a backslash before
// an escaped space doubled), and nowhere in the generated source.
TEST_F(MakeRelease, WritesPathsAsDataOnly)
{
    // The folder's name holds a backslash before a space, a dollar sign and a hash, each of which
    // means something in a dependency file.
    const std::string folder = path("x\\ y$z#w");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A file name with a space also shows that the setting's value goes on to the end of its line.
    std::string text = replaced(OTHER_RELEASE, "music song.xm", "music my song.xm");
    write_bytes(folder + "/release.txt", Bytes(text.begin(), text.end()));
    write_bytes(folder + "/my song.xm", release_song(OTHER_SONG_ROWS));
    write_bytes(folder + "/logo.bmp", other_logo());
    // Called directly and not through make_with(), which expects the release file in the scratch
    // folder itself.
    ToolRun run = run_tool(std::string("'") + MAKE_RELEASE_PATH + "' '" + folder +
                               "/release.txt' --source '" + path("out.cpp") + "' --depfile '" +
                               path("out.d") + "'",
                           dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // The backslash is doubled and the space gets one of its own, which makes three before the
    // space; $ becomes $$ and # becomes \#.
    const std::string escaped_folder = path(R"(x\\\ y$$z\#w)");
    // The whole file is compared: the output as the target, then the release file, the music and
    // the logo in this order, on one line.
    EXPECT_EQ(read_text(path("out.d")), path("out.cpp") + ": " + escaped_folder + "/release.txt " +
                                            escaped_folder + "/my\\ song.xm " + escaped_folder +
                                            "/logo.bmp\n");
    std::string source = read_text(path("out.cpp"));
    // A path in a comment or string of the generated source would make it differ from folder to
    // folder, and could break it where a name holds a quote or backslash.
    EXPECT_EQ(source.find("y$z"), std::string::npos);
    EXPECT_EQ(source.find("my song"), std::string::npos);
}

TEST_F(MakeRelease, AcceptsTheWiderTableItsMessageOffers)
{
    // The fix the message offers for two lines too wide for "--- CREDITS ---": a first line of
    // 19 characters, and the dots that width needs.
    std::string text =
        replaced(OTHER_RELEASE, "|--- CREDITS ---\n|Code.......Ulmo\n|Music......Fenn",
                 "|----  CREDITS  ----\n|Code..Ulmo Fennwick\n|Music.Fenn Ulvo Kar");
    // All three lines come to 19 characters: "Code", two dots and 13 characters of value, and
    // "Music", one dot and 13, under a heading lengthened to match.
    ToolRun run = make(text, release_song(OTHER_SONG_ROWS), other_logo());
    EXPECT_EQ(run.status, 0) << run.err;
}

// A logo given by its text source is drawn as make-logo draws it, and the build depends on the
// source, so that editing it is enough.
TEST_F(MakeRelease, DrawsALogoGivenByItsTextSource)
{
    std::string source = read_text(LOGO_SOURCE_PATH);
    write_bytes(path("logo.txt"), Bytes(source.begin(), source.end()));
    std::string text = replaced(OTHER_RELEASE, "logo logo.bmp", "logo logo.txt");
    // Puts the release, the song and the stale output in place. The run that counts is the next
    // one, which also asks for the dependency file.
    make(text, release_song(OTHER_SONG_ROWS), other_logo());
    ToolRun run = make_with("--source '" + path("out.cpp") + "' --depfile '" + path("out.d") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The same source drawn by the other tool gives the bytes that make-release has to arrive at
    // on its own.
    ToolRun drawn = run_tool(std::string("'") + MAKE_LOGO_PATH + "' '" + path("logo.txt") + "' '" +
                                 path("drawn.bmp") + "'",
                             dir);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::string bmp = read_text(path("drawn.bmp"));
    char first_row[128];
    // The beginning of the array as it is generated, with its first three bytes. The casts are
    // needed where char is signed: a byte from 0x80 up would otherwise print as a negative number,
    // with more digits.
    std::snprintf(first_row, sizeof first_row, "RELEASE_LOGO[] = {\n    0x%02x, 0x%02x, 0x%02x,",
                  static_cast<uint8_t>(bmp[0]), static_cast<uint8_t>(bmp[1]),
                  static_cast<uint8_t>(bmp[2]));
    std::string constants = read_text(path("out.cpp"));
    EXPECT_NE(constants.find(first_row), std::string::npos);
    EXPECT_NE(constants.find("RELEASE_LOGO_SIZE = " + std::to_string(bmp.size()) + ";"),
              std::string::npos);
    // The logo is the last input on the line, so the name is followed by the line end. It has to
    // be the text source, not a bitmap drawn from it.
    EXPECT_NE(read_text(path("out.d")).find(" " + path("logo.txt") + "\n"), std::string::npos);
}

// The headless checks find the logo on the screen by its lit pixels; a logo that has none
// would show nothing at all.
TEST_F(MakeRelease, RefusesALogoThatIsBlackAllOver)
{
    Bytes black = other_logo();
    // The 54 bytes of headers and the first three palette entries of 4 bytes stay as they are. The
    // file is still a whole BMP of the right size and format, so only its pixels can be the reason
    // for the refusal.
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

namespace {

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline gives no empty line after a final line end, so "a\nb\n" becomes two lines. take_fix
    // has to allow for this when it cuts a page.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string joined_lines(const std::vector<std::string>& lines)
{
    std::string text;
    // Each line gets a line end, the last one too, so split_lines and joined_lines together give
    // back a text that ends in one.
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A mistake as make-release prints it: the line it names (from 1) and what it says.
struct Said {
    size_t line;
    std::string message;
};

std::vector<Said> mistakes_said(const std::string& err, const std::string& file)
{
    std::vector<Said> said;
    // Group 1 is the line and group 2 the message; the column is matched but not kept. The summary
    // and mistakes printed without a place do not fit the form and are left out.
    const std::regex form("^" + escaped(file) + ":([0-9]+):[0-9]+: (.*)$");
    for (const std::string& line : split_lines(err)) {
        std::smatch match;
        // Warnings have the same form as mistakes but do not stop a build, so their proposals are
        // not taken here.
        if (std::regex_match(line, match, form) && match[2].str().rfind("warning: ", 0) != 0)
            said.push_back({std::stoul(match[1].str()), match[2].str()});
    }
    return said;
}

size_t number_after(const std::string& message, const std::string& before)
{
    std::smatch match;
    // `before` becomes part of a regular expression, so it must hold no special characters. The
    // first match counts. Without one the test fails, but 0 is returned and the caller goes on.
    EXPECT_TRUE(std::regex_search(message, match, std::regex(before + "([0-9]+)"))) << message;
    return match.empty() ? 0 : std::stoul(match[1].str());
}

// The text lines of the page or message that line `at` (from 0) stands in: from..to.
std::pair<size_t, size_t> block_around(const std::vector<std::string>& lines, size_t at)
{
    size_t from = at, to = at;
    // Text lines start with a bar, so the block ends at a heading, a setting, an empty line or the
    // end of the file. The line `at` itself is not looked at: the caller must pass a text line.
    while (from > 0 && lines[from - 1].rfind('|', 0) == 0)
        from--;
    while (to + 1 < lines.size() && lines[to + 1].rfind('|', 0) == 0)
        to++;
    return {from, to};
}

// A table line's dot leader made `change` dots longer (or shorter).
void change_dots(std::string& line, long change)
{
    // The leader is taken to begin at the first dot of the line, so the label must hold none. With
    // -1, "|Code........Ulmo" goes from eight dots to seven; a change of 0 leaves the line alone.
    size_t dots = line.find('.');
    if (change > 0) line.insert(dots, static_cast<size_t>(change), '.');
    if (change < 0) line.erase(dots, static_cast<size_t>(-change));
}

size_t drawn_length(const std::string& line)
{
    // The length up to the last character that is no space. On a text line this counts the bar as
    // well, so it is one more than the width on the screen.
    size_t last = line.find_last_not_of(' ');
    return last == std::string::npos ? 0 : last + 1;
}

// Takes the fix a mistake's message proposes, as it says, into the release's lines; of a page
// too long to type out, its shorter text or, `by_position`, the later position of the next.
void take_fix(std::vector<std::string>& lines, const Said& said, bool by_position)
{
    // Messages count lines from 1, the vector from 0.
    const size_t at = said.line - 1;
    // This reference is good only until lines are inserted or erased, so each branch is done with
    // it before it changes the vector.
    std::string& line = lines[at];
    const std::string& message = said.message;
    // The kind of mistake is told by words of its message, and the first branch that fits is
    // taken. A change of wording in make-release can therefore lead here to another branch or to
    // the failure at the end.
    if (message.find("more dot") != std::string::npos) {
        change_dots(line, static_cast<long>(number_after(message, "the dot leader needs ")));
    } else if (message.find("fewer") != std::string::npos &&
               message.find("dot leader") != std::string::npos) {
        change_dots(line, -static_cast<long>(number_after(message, "the dot leader needs ")));
    } else if (message.find("or make the first line") != std::string::npos) {
        // The width offered is in characters on the screen, and the bar adds one, hence the width
        // + 1 below.
        const size_t width = number_after(message, "or make the first line ");
        auto [from, to] = block_around(lines, at);
        lines[from].resize(drawn_length(lines[from]));
        // "|--- CREDITS ---" has 16 characters and gets four dashes to reach 20 for a width of 19.
        // The min keeps the unsigned subtraction from going below zero when the line is already
        // long enough.
        lines[from].append(width + 1 - std::min(width + 1, lines[from].size()), '-');
        // All rows of the table are brought to the new width at once, by what each lacks: one dot
        // for "|Code.Ulmo Fennwick", none for "|Music.Fenn Ulvo Kar". When the second row's
        // mistake asks for the same fix, it finds nothing left to change.
        for (size_t j = from + 1; j <= to; j++)
            change_dots(lines[j],
                        static_cast<long>(width + 1) - static_cast<long>(drawn_length(lines[j])));
    } else if (message.find("so take at least") != std::string::npos) {
        const size_t cut = number_after(message, "take at least ");
        // The characters come off the end of the visible text, before any trailing spaces. They
        // are erased as bytes, which is right as long as the end of the line is ASCII, as it is in
        // the cases below.
        const size_t end = drawn_length(line);
        line.erase(end - cut, cut);
    } else if (message.find("the page is too tall") != std::string::npos) {
        // The page's last lines taken off.
        const size_t over = number_after(message, "its ") - number_after(message, "which holds ");
        // With 14 lines in a band for 12, the last two are erased. The end is one past the block's
        // last line, as erase expects it.
        const size_t end = block_around(lines, at).second + 1;
        lines.erase(lines.begin() + static_cast<long>(end - over),
                    lines.begin() + static_cast<long>(end));
    } else if (message.find("join it to the line before") != std::string::npos) {
        // The bar of the second line is dropped and the rest joined on with nothing between, so
        // the message is one line again.
        lines[at - 1] += line.substr(1);
        lines.erase(lines.begin() + static_cast<long>(at));
    } else if (message.find("use spaces") != std::string::npos) {
        // One mistake stands for all the tabs of its line, so all of them are replaced.
        std::replace(line.begin(), line.end(), '\t', ' ');
    } else if (message.find("off it, from this one on") != std::string::npos) {
        // The surplus is at the end, from the character the mistake points at, so the line is cut
        // there.
        line.resize(line.size() - number_after(message, "take "));
    } else if (message.find("would show it") != std::string::npos) {
        // This mistake stands at the page's heading, which gets the position offered for the
        // closing page. No other page is looked for in the message.
        line += " at " + std::to_string(number_after(message, "\"page closing at "));
    } else if (by_position && message.find("would give it the time") != std::string::npos) {
        // A message may offer both a shorter text and a later position for the next page. This
        // branch comes first, so by_position decides which of the two is tried.
        std::smatch named;
        ASSERT_TRUE(
            std::regex_search(message, named, std::regex("\"page ([a-z-]+) at ([0-9]+)\"")));
        const std::string heading = "page " + named[1].str();
        // Only a heading that has no position of its own yet is equal to the name, so none gets a
        // second " at".
        for (std::string& other : lines)
            if (other == heading) other += " at " + named[2].str();
    } else if (message.find("would type out with at most") != std::string::npos) {
        // The page's text cut to that many characters, line ends counted.
        size_t keep = number_after(message, "at most ");
        // The mistake stands at the heading, and the page's text begins on the line below.
        size_t heading = at + 1;
        auto [from, to] = block_around(lines, heading);
        std::string text;
        // The lines are joined without their bars and with line ends only between them, since the
        // limit counts what is typed out, line ends included.
        for (size_t j = from; j <= to; j++)
            text += (j > from ? "\n" : "") + lines[j].substr(1);
        text.resize(keep);
        std::vector<std::string> page;
        for (const std::string& kept : split_lines(text))
            page.push_back("|" + kept);
        // If the cut falls right after a line end, the page ends in an empty line, which
        // split_lines does not give. It is put back so that the page keeps exactly the characters
        // allowed.
        if (!text.empty() && text.back() == '\n') page.push_back("|");
        // The new text may have fewer lines than the old, so the old block is erased and the new
        // one inserted at the same index. The iterator is made anew because erasing makes the old
        // ones unusable.
        lines.erase(lines.begin() + static_cast<long>(from),
                    lines.begin() + static_cast<long>(to + 1));
        lines.insert(lines.begin() + static_cast<long>(from), page.begin(), page.end());
    } else {
        // A message that matches no branch fails the test, so a new kind of proposal cannot pass
        // here without being tried.
        ADD_FAILURE() << "no fix to take in: " << message;
    }
}

} // namespace

// Every fix the checker proposes, taken as its message says, makes a release it accepts: the
// mistakes are mended from the last line up, and the release is checked again.
TEST_F(MakeRelease, AcceptsEveryFixItsMessagesPropose)
{
    // One release with a mistake whose fix is to be tried. The song is given by its kind or, for
    // shapes needed only here, by its bytes.
    struct Case {
        const char* name;
        const char* from;
        std::string to;
        SongKind song;
        Bytes song_bytes;         // instead of the kind, when not empty
        bool by_position = false; // a page too long to type out: the next one begins later
        bool trimmed = false;     // and the warning's fix taken too: trailing spaces off
    };
    const std::string long_scroll = "|" + std::string(4095, 'x') + "yz"; // one over the limit
    // In the last three songs the second number is the order position the music goes back to: 3 is
    // past the presents page at 2, 8 is where the greetings begin, and 9 is the last of the ten
    // positions.
    const Case cases[] = {
        {"a short row ending in spaces", "|Code.......Ulmo", "|Code.....Ulmo  ", OTHER_SONG, {}},
        {"a long row ending in spaces",
         "|Code.......Ulmo",
         "|Code.........Ulmo   ",
         OTHER_SONG,
         {}},
        {"rows as long as a heading with trailing spaces",
         "|--- CREDITS ---\n|Code.......Ulmo\n|Music......Fenn",
         "|--- CREDITS ---  \n|Code.........Ulmo\n|Music........Fenn",
         OTHER_SONG,
         {}},
        {"rows wider than their heading",
         "|Code.......Ulmo\n|Music......Fenn",
         "|Code.Ulmo Fennwick\n|Music.Fenn Ulvo Kar",
         OTHER_SONG,
         {}},
        {"a line past the right edge", "Zörk,\n", "Zörk, Fernhollow, Ulvo,\n", OTHER_SONG, {}},
        {"a line past the right edge ending in spaces",
         "Zörk,\n",
         "Zörk, Fernhollow, Ulvo,  \n",
         OTHER_SONG,
         {}},
        {"a line past the right edge ending in spaces, taken off",
         "Zörk,\n",
         "Zörk, Fernhollow, Ulvo,  \n",
         OTHER_SONG,
         {},
         false,
         true},
        {"a page too tall",
         "|Disk 8!\n",
         "|Disk 8!\n|x1\n|x2\n|x3\n|x4\n|x5\n|x6\n|x7\n|x8\n|x9\n|x10\n|x11\n|x12\n",
         OTHER_SONG,
         {}},
        {"a scroll message of two lines", "goodbye * ", "goodbye *\n|", OTHER_SONG, {}},
        {"a tab", "|See you at", "|See\tyou\tat", OTHER_SONG, {}},
        {"a scroll message too long",
         "|Tessel Crew waves goodbye * Grüße an alle * See you.",
         long_scroll,
         OTHER_SONG,
         {}},
        {"a page too long to type out", "", "", SHORT_PRESENTS, {}},
        {"a page too long to type out, the next one later", "", "", OTHER_SONG,
         release_song({16, 56, 16, 8, 64, 64, 40, 32, 56, 16}), true},
        {"music that restarts past the presents page", "", "", OTHER_SONG,
         release_song(OTHER_SONG_ROWS, 3)},
        {"music that restarts at the greetings page", "", "", OTHER_SONG,
         release_song({16, 56, 48, 24, 64, 24, 40, 32, 56, 64}, 8)},
        {"music that repeats its last position", "", "", OTHER_SONG,
         release_song({16, 56, 48, 24, 64, 24, 40, 32, 56, 64}, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = *c.from != 0 ? replaced(OTHER_RELEASE, c.from, c.to) : OTHER_RELEASE;
        const Bytes song = c.song_bytes.empty() ? song_of(c.song) : c.song_bytes;
        ToolRun run = make(text, song, other_logo());
        ASSERT_EQ(run.status, 1) << run.err;
        // For a case that takes the position, the message must offer one; otherwise take_fix would
        // fall through to the shorter text and the case would test something else.
        EXPECT_TRUE(!c.by_position || has_line(run.err, "would give it the time$")) << run.err;
        std::vector<Said> said = mistakes_said(run.err, path("release.txt"));
        ASSERT_FALSE(said.empty()) << run.err;
        std::vector<std::string> lines = split_lines(text);
        // Fixes may add or remove lines, which moves those below. Going from the last line up
        // keeps the line numbers of the mistakes still to be mended right. The stable sort leaves
        // mistakes of one line in the order they were reported.
        std::stable_sort(said.begin(), said.end(),
                         [](const Said& a, const Said& b) { return a.line > b.line; });
        // Of two proposals for one page's length (its two passes), the shorter holds for both.
        std::vector<Said> fixes;
        for (const Said& mistake : said) {
            const bool length = mistake.message.find("at most") != std::string::npos;
            // The sort has put mistakes of one line next to each other, so looking at the last fix
            // taken is enough to find the other pass of the same page.
            if (length && !fixes.empty() && fixes.back().line == mistake.line) {
                // A page cut to the smaller number also fits the longer time of the other pass;
                // taking both fixes would cut it twice.
                if (number_after(mistake.message, "at most ") <
                    number_after(fixes.back().message, "at most "))
                    fixes.back() = mistake;
                continue;
            }
            fixes.push_back(mistake);
        }
        for (const Said& mistake : fixes)
            take_fix(lines, mistake, c.by_position);
        // Done after the fixes, whose cuts reckon with the line as make-release saw it, trailing
        // spaces included.
        for (std::string& line : lines)
            if (c.trimmed && line.rfind('|', 0) == 0)
                line.resize(std::max<size_t>(1, drawn_length(line)));
        // The mended text is checked from the start with the same song, so a fix that cures one
        // mistake and causes another fails as well.
        ToolRun again = make(joined_lines(lines), song, other_logo());
        EXPECT_EQ(again.status, 0) << run.err << "mended:\n" << joined_lines(lines) << again.err;
    }
}

// A mistake that stands in many places (a file in another encoding, a line of binary garbage)
// is one mistake saying what to do, and what cannot be checked says why in plain words.
TEST_F(MakeRelease, SaysInOneMistakeWhatIsWrongAndWhatToDo)
{
    // One release and the single message it must bring. Zero mistakes mark a release that has to
    // be accepted, for which mark and message are empty.
    struct Case {
        const char* name;
        std::string text;
        std::string mark; // the mistake stands `offset` characters after it
        size_t offset;
        const char* message; // a regular expression
        int mistakes;
        Bytes song;
    };
    // Latin-1 has no en dash, so it becomes a hyphen before the letters are turned into single
    // bytes.
    std::string latin1 = replaced(OTHER_RELEASE, "–", "-");
    for (auto [from, to] : {std::pair{"ü", "\xFC"}, {"ß", "\xDF"}, {"ö", "\xF6"}, {"Æ", "\xC6"}})
        while (latin1.find(from) != std::string::npos)
            latin1 = replaced(latin1, from, to);
    // Built with a count, since a string made from a literal would end at its first NUL.
    const std::string nul(4, '\0');
    const std::string scroll = "|Tessel Crew waves goodbye * Grüße an alle * See you.";
    const Bytes song = release_song(OTHER_SONG_ROWS);
    // Opening /proc/self/mem works and it counts as a regular file, but reading its beginning
    // fails, so the error comes only while reading. The song of one position lasts 64 * 60 ms =
    // 3.84 s, and its five mistakes are the five pages after the welcome page. In 4097 characters
    // the surplus one follows the bar and 4096 others.
    const Case cases[] = {
        {"a file in Latin-1", latin1, "\xFC", 0,
         "the file is not UTF-8: the byte 0xFC starts no character; save the file as UTF-8 "
         "\\(5 more bytes of the file are no UTF-8",
         1, song},
        {"a line of NUL bytes in a page",
         replaced(OTHER_RELEASE, "|\n|  Quill", nul + "\n|\n|  Quill"), nul, 0,
         "expected title, version, music, logo, page NAME, scroll, a text line starting with "
         "\"\\|\" or a comment starting with \"#\" \\(the line holds control characters such as "
         "U\\+0000: is it text\\?\\)$",
         1, song},
        {"a text line of NUL bytes",
         replaced(OTHER_RELEASE, "|\n|  Quill", "|" + nul + "\n|  Quill"), "|" + nul, 1,
         "the font cannot draw a control character \\(U\\+0000\\) \\(and 3 more control "
         "characters on this line\\)$",
         1, song},
        {"music that cannot be read whole",
         replaced(OTHER_RELEASE, "music song.xm", "music /proc/self/mem"), "/proc/self/mem", 0,
         "cannot read the music /proc/self/mem: reading it fails \\(Input/output error\\): it is "
         "no file whose bytes can be read from start to end",
         1, song},
        {"music of one order position", OTHER_RELEASE, "page presents", 0,
         "page presents is never shown: the music has 1 order position, and repeats every "
         "3\\.84 s without reaching order position 2: begin the page at a position the music "
         "reaches, or give it music of more positions$",
         5, release_song({64}, 0)},
        {"a scroll message one character too long",
         replaced(OTHER_RELEASE, scroll, "|" + std::string(4097, 'x')), "|xxx", 1 + 4096,
         "the scroll message is 4097 characters, more than the 4096 it may be \\(one pass of "
         "that many takes over 18 minutes\\): take 1 character off it, from this one on$",
         1, song},
        {"a scroll message of the longest",
         replaced(OTHER_RELEASE, scroll, "|" + std::string(4096, 'x')), "", 0, "", 0, song},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make(c.text, c.song, other_logo());
        // The longest scroll message allowed is the counterpart of the case before it: 4096
        // characters pass, 4097 do not.
        if (c.mistakes == 0) {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        std::string where = escaped(path("release.txt")) + ":";
        if (!c.mark.empty()) where += place_of(c.text, c.mark, c.offset) + ":";
        EXPECT_TRUE(has_line(run.err, "^" + where + " " + c.message)) << run.err;
        std::string refused = "refused (" + std::to_string(c.mistakes) + " mistake" +
                              (c.mistakes == 1 ? "" : "s") + "); nothing written";
        EXPECT_TRUE(has_line(run.err, "^make-release: .* " + escaped(refused) + "$")) << run.err;
    }
    // The timeline of the song of one position says how long it plays before it repeats.
    make(OTHER_RELEASE, release_song({64}, 0), other_logo());
    // Without an output make-release prints the timeline even for a release it refuses, so the
    // text can be looked for although the pages have mistakes.
    ToolRun run = make_with("");
    EXPECT_TRUE(has_line(run.out, "^The music repeats every 3\\.84 s without going back to an "
                                  "earlier order position: it has 1\\.$"))
        << run.out;
}
