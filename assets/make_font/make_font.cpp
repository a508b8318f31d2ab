// make-font: turns the text drawing of the font (assets/font.txt) into the 1-bit font picture
// that the intro draws its text from, and optionally an enlarged PNG preview of the sheet.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_tools.h"
#include "module/byte_writer.h"

namespace {

constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;
constexpr int SHEET_COLUMNS = 32;
constexpr int SHEET_ROWS = 8;
constexpr int SHEET_WIDTH = CELL_WIDTH * SHEET_COLUMNS;
constexpr int SHEET_HEIGHT = CELL_HEIGHT * SHEET_ROWS;
// One cell for each value parse_code can return, so a parsed code indexes the font's arrays
// without a further range check. It equals 32 columns times 8 rows.
constexpr int CELL_COUNT = 256;
constexpr int MAX_ACCENT_ROWS = 4;

// 256 pixels at one bit make 32 bytes, already a multiple of four, so encode_bmp adds no row
// padding. Another sheet width could need some.
constexpr int BMP_ROW_BYTES = SHEET_WIDTH / 8;

constexpr int PREVIEW_SCALE = 3;

// NONE has to stay the zero value, because main starts from a zeroed Font. DRAWN and COMPOSED both
// count as defined; a base cell has to be DRAWN.
enum class CellKind : uint8_t { NONE, DRAWN, COMPOSED };

// One row of pixels is one byte, bit 7 the leftmost pixel.
struct Glyph {
    uint8_t rows[CELL_HEIGHT];
};

// Rows run from top to bottom in the same bit order as a Glyph; parse_accent lets through 1 to 4
// of them.
struct Accent {
    std::string name;
    std::vector<uint8_t> rows;
};

// A composition is recorded while parsing and carried out by compose_glyphs afterwards, so its
// base and accent may stand further down in the source. The line index is kept for errors found
// that late.
struct Compose {
    int code;
    int base;
    std::string accent;
    size_t line;
};

// Needs to start zeroed: the parsers read kinds to detect a cell defined twice, and composed
// glyphs stay blank until compose_glyphs fills them.
struct Font {
    Glyph glyphs[CELL_COUNT];
    CellKind kinds[CELL_COUNT];
    bool listed_empty[CELL_COUNT];
    bool has_empty_list;
    std::vector<Accent> accents;
    std::vector<Compose> composes;
};

// next is the index of the first line not yet consumed. Each block parser starts with it on the
// block's keyword line and, on success, leaves it just past the block.
struct Source {
    std::vector<std::string> lines;
    size_t next;
};

// A pixel row is exactly eight of '.' and '#'.
bool parse_pixel_row(const std::string& text, uint8_t& row)
{
    if (text.size() != CELL_WIDTH) return false;
    row = 0;
    for (int x = 0; x < CELL_WIDTH; x++) {
        if (text[x] != '.' && text[x] != '#') return false;
        // The shift binds tighter than the |, so column 0 sets 0x80 and column 7 sets 0x01:
        // "#......#" becomes 0x81.
        if (text[x] == '#') row = static_cast<uint8_t>(row | 0x80 >> x);
    }
    return true;
}

// Accepts 0x00..0xFF written in hex.
bool parse_code(const std::string& text, int& code)
{
    if (text.size() != 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    code = 0;
    for (int i = 2; i < 4; i++) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return false;
        // Two digits give at most 255: "0x4A" becomes 4 * 16 + 10 = 74.
        code = code * 16 + digit;
    }
    return true;
}

// Reads the keyword line and the 16 lines after it by index, and moves next only once all of them
// have passed. Words after the code are the label and are not looked at.
bool parse_char(Source& source, const std::vector<std::string>& words, Font& font,
                std::string& error)
{
    size_t line = source.next;
    int code;
    if (words.size() < 2 || !parse_code(words[1], code)) {
        error = where(line) + "expected \"char 0xNN label\"";
        return false;
    }
    if (font.kinds[code] != CellKind::NONE) {
        error = where(line) + "cell " + words[1] + " is defined twice";
        return false;
    }
    Glyph& glyph = font.glyphs[code];
    for (int y = 0; y < CELL_HEIGHT; y++) {
        // Row 0 is the line after the keyword. When the source ends too early, the error names the
        // line just past the last one.
        size_t at = source.next + 1 + y;
        if (at >= source.lines.size() || !parse_pixel_row(source.lines[at], glyph.rows[y])) {
            error = where(at) + "cell " + words[1] + " needs 16 rows of 8 '.' or '#'";
            return false;
        }
    }
    font.kinds[code] = CellKind::DRAWN;
    source.next += 1 + CELL_HEIGHT;
    return true;
}

// The number of rows is not stated in the source: the accent runs until the first line that is not
// a valid pixel row, and that line is left for parse_font.
bool parse_accent(Source& source, const std::vector<std::string>& words, Font& font,
                  std::string& error)
{
    size_t line = source.next;
    if (words.size() != 2) {
        error = where(line) + "expected \"accent name\"";
        return false;
    }
    Accent accent{words[1], {}};
    source.next++;
    uint8_t row;
    // Rows that begin with '#' are consumed here, before parse_font could take them for comments.
    while (source.next < source.lines.size() && parse_pixel_row(source.lines[source.next], row)) {
        accent.rows.push_back(row);
        source.next++;
    }
    // The count is checked after the whole run has been read, so a drawing of five rows is refused
    // instead of being cut to four.
    if (accent.rows.empty() || accent.rows.size() > MAX_ACCENT_ROWS) {
        error = where(line) + "accent " + words[1] + " needs 1 to 4 rows of 8 '.' or '#'";
        return false;
    }
    font.accents.push_back(accent);
    return true;
}

// Checks the syntax and reserves the cell; whether the accent exists and the base is drawn is left
// to compose_glyphs. Words after the accent's name are ignored as the label.
bool parse_compose(Source& source, const std::vector<std::string>& words, Font& font,
                   std::string& error)
{
    size_t line = source.next;
    Compose compose{0, 0, "", line};
    if (words.size() < 4 || !parse_code(words[1], compose.code) ||
        !parse_code(words[2], compose.base)) {
        error = where(line) + "expected \"compose 0xNN 0xBB accent label\"";
        return false;
    }
    if (font.kinds[compose.code] != CellKind::NONE) {
        error = where(line) + "cell " + words[1] + " is defined twice";
        return false;
    }
    compose.accent = words[3];
    // Marking the cell now makes a later "char" or "compose" for the same code fail as a second
    // definition, although its glyph is still blank.
    font.kinds[compose.code] = CellKind::COMPOSED;
    font.composes.push_back(compose);
    source.next++;
    return true;
}

// "0xNN" or "0xNN-0xMM".
bool parse_code_range(const std::string& text, int& first, int& last)
{
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parse_code(text, first)) return false;
        last = first;
        return true;
    }
    // "0x80-0x9F" gives 128 and 159, both included. A reversed range is refused, and so is a
    // second dash, since it leaves a right half that parse_code does not accept.
    return parse_code(text.substr(0, dash), first) && parse_code(text.substr(dash + 1), last) &&
           first <= last;
}

// Several "empty" lines add up, and naming a cell twice does no harm. A line without any code
// still counts as the list, which suits a sheet with no dark cells.
bool parse_empty(Source& source, const std::vector<std::string>& words, Font& font,
                 std::string& error)
{
    size_t line = source.next;
    for (size_t i = 1; i < words.size(); i++) {
        int first, last;
        if (!parse_code_range(words[i], first, last)) {
            error = where(line) + "\"" + words[i] + "\" is not 0xNN or 0xNN-0xMM";
            return false;
        }
        for (int code = first; code <= last; code++)
            font.listed_empty[code] = true;
    }
    font.has_empty_list = true;
    source.next++;
    return true;
}

// Hands each block to the parser its first word names; that parser moves source.next itself.
// Parsing stops at the first error, with the text already in error.
bool parse_font(Source& source, Font& font, std::string& error)
{
    while (source.next < source.lines.size()) {
        const std::string& text = source.lines[source.next];
        std::vector<std::string> words = split_words(text);
        // A '#' opens a comment only in the first column; after white space it would be read as a
        // block's name and refused.
        if (words.empty() || text[0] == '#') {
            source.next++;
            continue;
        }
        bool ok = true;
        if (words[0] == "char")
            ok = parse_char(source, words, font, error);
        else if (words[0] == "accent")
            ok = parse_accent(source, words, font, error);
        else if (words[0] == "compose")
            ok = parse_compose(source, words, font, error);
        else if (words[0] == "empty")
            ok = parse_empty(source, words, font, error);
        else {
            error = where(source.next) + "unknown block \"" + words[0] + "\"";
            return false;
        }
        if (!ok) return false;
    }
    return true;
}

// The first accent of that name wins. The pointer leads into font.accents, so it holds only as
// long as no accent is added; compose_glyphs adds none.
const Accent* find_accent(const Font& font, const std::string& name)
{
    for (const Accent& accent : font.accents)
        if (accent.name == name) return &accent;
    return nullptr;
}

// A glyph without ink gives CELL_HEIGHT, one past the last row, and has_ink relies on that.
int top_ink_row(const Glyph& glyph)
{
    for (int y = 0; y < CELL_HEIGHT; y++)
        if (glyph.rows[y] != 0) return y;
    return CELL_HEIGHT;
}

// The accent sits with one dark row between its bottom row and the letter's top row.
bool compose_glyphs(Font& font, std::string& error)
{
    for (const Compose& compose : font.composes) {
        const Accent* accent = find_accent(font, compose.accent);
        if (accent == nullptr) {
            error = where(compose.line) + "no accent named \"" + compose.accent + "\"";
            return false;
        }
        // Because a composed cell cannot be a base, the compositions do not depend on one another
        // and can be carried out in any order.
        if (font.kinds[compose.base] != CellKind::DRAWN) {
            error = where(compose.line) + "the base cell must be drawn with \"char\"";
            return false;
        }
        const Glyph& base = font.glyphs[compose.base];
        int height = static_cast<int>(accent->rows.size());
        // For a letter whose ink starts at row 5 and an accent of 2 rows, top is 5 - 1 - 2 = 2:
        // the accent fills rows 2 and 3, and row 4 stays dark. A blank base counts as starting at
        // row 16 and passes here; check_cells refuses it later.
        int top = top_ink_row(base) - 1 - height;
        if (top < 0) {
            error = where(compose.line) + "accent " + accent->name + " does not fit above the base";
            return false;
        }
        // Works on a copy, since base refers to the font's own glyph and other compositions may
        // still need it without the accent.
        Glyph glyph = base;
        for (int y = 0; y < height; y++)
            glyph.rows[top + y] = static_cast<uint8_t>(glyph.rows[top + y] | accent->rows[y]);
        font.glyphs[compose.code] = glyph;
    }
    return true;
}

bool has_ink(const Glyph& glyph)
{
    return top_ink_row(glyph) < CELL_HEIGHT;
}

std::string cell_name(int code)
{
    // "0xFF" and its terminator take five characters, so the buffer has room for any cell code.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// Every cell is either on the empty list or drawn with some ink.
bool check_cells(const Font& font, std::string& error)
{
    // Without this test a source that draws all 256 cells could leave out the list and still pass
    // the loop below.
    if (!font.has_empty_list) {
        error = "no \"empty\" list of the cells left dark";
        return false;
    }
    for (int code = 0; code < CELL_COUNT; code++) {
        bool drawn = font.kinds[code] != CellKind::NONE;
        if (font.listed_empty[code] && drawn) {
            error = "cell " + cell_name(code) + " is listed empty but drawn";
            return false;
        }
        if (!font.listed_empty[code] && !drawn) {
            error = "cell " + cell_name(code) + " is neither drawn nor listed empty";
            return false;
        }
        // This is why the check has to come after compose_glyphs: until then a composed cell has
        // no ink and would be refused here.
        if (drawn && !has_ink(font.glyphs[code])) {
            error = "cell " + cell_name(code) + " is drawn without any '#'";
            return false;
        }
    }
    return true;
}

bool sheet_pixel(const Font& font, int x, int y)
{
    // Pixel (10, 20) lies in column 1 of cell row 1, so its code is 1 * 32 + 1 = 33; within the
    // glyph it is row 4, mask 0x80 >> 2.
    int code = (y / CELL_HEIGHT) * SHEET_COLUMNS + x / CELL_WIDTH;
    return (font.glyphs[code].rows[y % CELL_HEIGHT] & 0x80 >> (x % CELL_WIDTH)) != 0;
}

// A 1-bit BMP, bottom-up, with a two-entry palette: 0 black, 1 white.
std::vector<uint8_t> encode_bmp(const Font& font)
{
    std::vector<uint8_t> out = bmp_headers(SHEET_WIDTH, SHEET_HEIGHT, 1, 2);
    // Little-endian order stores the second entry as FF FF FF 00: blue, green, red and an unused
    // byte.
    append_u32le(out, 0x00000000);
    append_u32le(out, 0x00FFFFFF);
    // The headers declare a bottom-up picture, so the sheet's last row is written first.
    for (int y = SHEET_HEIGHT - 1; y >= 0; y--) {
        for (int byte = 0; byte < BMP_ROW_BYTES; byte++) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; bit++)
                if (sheet_pixel(font, byte * 8 + bit, y))
                    bits = static_cast<uint8_t>(bits | 0x80 >> bit);
            out.push_back(bits);
        }
    }
    return out;
}

// The sheet enlarged, with a blue line between cells and empty cells shaded.
bool write_preview(const char* path, const Font& font)
{
    // Each cell takes 8 * 3 = 24 pixels plus one for the line on its left, 25 in all. The extra
    // pixel in width closes the right edge: 32 * 25 + 1 = 801.
    constexpr int pitch = CELL_WIDTH * PREVIEW_SCALE + 1;
    constexpr int line_pitch = CELL_HEIGHT * PREVIEW_SCALE + 1;
    constexpr int width = SHEET_COLUMNS * pitch + 1;
    constexpr int height = SHEET_ROWS * line_pitch + 1;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0);
    for (int py = 0; py < height; py++) {
        for (int px = 0; px < width; px++) {
            uint8_t* pixel = &rgb[(static_cast<size_t>(py) * width + px) * 3];
            int cx = px % pitch, cy = py % line_pitch;
            // Offset 0 in either direction is the grid line. The buffer starts out black, so
            // setting the blue byte is enough.
            if (cx == 0 || cy == 0) {
                pixel[2] = 160;
                continue;
            }
            int column = px / pitch, row = py / line_pitch;
            // The - 1 steps over the grid line. For px = 30 the column is 1 and cx is 5, so x = 8
            // + 4 / 3 = 9, the cell's second pixel.
            int x = column * CELL_WIDTH + (cx - 1) / PREVIEW_SCALE;
            int y = row * CELL_HEIGHT + (cy - 1) / PREVIEW_SCALE;
            uint8_t level = sheet_pixel(font, x, y)                           ? 255
                            : font.listed_empty[row * SHEET_COLUMNS + column] ? 40
                                                                              : 0;
            pixel[0] = pixel[1] = pixel[2] = level;
        }
    }
    return write_png(path, width, height, rgb);
}

constexpr const char* TOOL = "make-font";

} // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: make-font FONT_TXT OUT_BMP [--preview OUT_PNG]";
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--preview")) return fail(TOOL, usage);
    std::vector<NamedOutput> outputs = {{"the font", argv[2]}};
    if (argc == 5) outputs.push_back({"--preview", argv[4]});
    // Comes before the source is read. Status 0 means no clash and falls through; anything else
    // becomes the exit status, 2 for bad arguments as against 1 from fail.
    if (int status = refuse_output_clash(TOOL, argv[1], outputs)) return status;
    Source source{{}, 0};
    if (!read_lines(argv[1], source.lines))
        return fail(TOOL, std::string("cannot read ") + argv[1]);
    // The braces zero the arrays and flags, which the parsers and check_cells depend on.
    Font font{};
    std::string error;
    // The order matters: composing needs all accents and base glyphs parsed, and the check needs
    // the composed glyphs. || stops at the first stage that fails, so error holds that stage's
    // message.
    if (!parse_font(source, font, error) || !compose_glyphs(font, error) ||
        !check_cells(font, error))
        return fail(TOOL, std::string(argv[1]) + ": " + error);
    // Nothing is written until the whole font has passed. If the preview fails after this, the
    // font file has already been written.
    if (!write_file(argv[2], encode_bmp(font)))
        return fail(TOOL, std::string("cannot write ") + argv[2]);
    if (argc == 5 && !write_preview(argv[4], font))
        return fail(TOOL, std::string("cannot write ") + argv[4]);
    return 0;
}
