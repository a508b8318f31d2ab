// Drawing the group's wordmark from its text source: letter shapes as text plus a shading
// recipe, into the 8-bit paletted logo picture, or into the square program icon.
#include "draw_logo.h"

#include <algorithm>

#include "asset_tools.h"

namespace {

constexpr int LOGO_WIDTH = 302;
constexpr int LOGO_HEIGHT = 64;
constexpr int PREVIEW_SCALE = 2; // as large as the intro shows it
constexpr int PALETTE_SIZE = 20;

// Rounds 302 up to 304, the same row length that bmp_headers works out from the width; the two
// have to agree.
constexpr int BMP_ROW_BYTES = (LOGO_WIDTH + 3) / 4 * 4;

// defined tells a colour given as 0 0 0 from one that is missing, which the levels alone could
// not.
struct Colour {
    uint8_t r, g, b;
    bool defined;
};

// parse_letter guarantees at least one row, rows of equal width and no characters but '.' and '#';
// draw_letters reads rows[0] relying on it.
struct Letter {
    char name;
    std::vector<std::string> rows;
};

// The shading, from the back to the front: shadow, outline, fill, lowlight, highlight.
// A pair of colours is graded evenly from the letters' top row to their bottom row.
struct Recipe {
    // The side in pixels of the square that one drawing character becomes.
    int cell;
    // The space between neighbouring letters, counted in drawing characters and so multiplied by
    // cell.
    int gap;
    // The number of pixel rows for each pixel of lean: a larger value stands steeper, and 0 means
    // upright, tested apart to avoid dividing by it.
    int slant;
    // The offset may be negative, which throws the shadow to the left or upwards. The _top and
    // _bottom values here and below are palette indices.
    int shadow_dx, shadow_dy, shadow_top, shadow_bottom;
    int outline_top, outline_bottom;
    int fill_top, fill_bottom;
    // Rows and columns are distances in pixels from a letter's edge, and 0 switches that edge off;
    // the last value is the palette index.
    int lowlight_rows, lowlight_columns, lowlight;
    int highlight_rows, highlight_columns, highlight;
};

// Filled line by line by parse_logo. It has to start zeroed, because colours not yet given are
// recognised by defined being false.
struct Logo {
    Colour palette[PALETTE_SIZE];
    Recipe recipe;
    std::vector<Letter> letters;
    std::string word;
    std::vector<std::string> seen; // recipe keywords read so far
};

// A picture of palette indices, or of letter coverage while drawing.
struct Canvas {
    int width, height;
    std::vector<uint8_t> pixels;

    // Outside the canvas everything reads as 0. The neighbour tests can therefore run past the
    // border, and encode_bmp gets its padding bytes this way.
    uint8_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // Unlike at, this does not check its range; the caller has to stay inside the canvas.
    void set(int x, int y, uint8_t value) { pixels[static_cast<size_t>(y) * width + x] = value; }
};

Canvas make_canvas(int width, int height)
{
    return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
}

// The words of a line up to a '#', which starts a comment.
std::vector<std::string> words_before_comment(const std::string& line)
{
    // Without a '#', find returns npos and substr keeps the whole line.
    return split_words(line.substr(0, line.find('#')));
}

// Takes the whole text or nothing. On a number out of range value is still overwritten, so it may
// be used only when the result is true.
bool parse_number(const std::string& text, int low, int high, int& value)
{
    // Four characters allow -999 to 9999, which covers the ranges used here and keeps the sum
    // below from overflowing.
    if (text.empty() || text.size() > 4) return false;
    size_t start = text[0] == '-' ? 1 : 0;
    // A lone "-" has no digits.
    if (start == text.size()) return false;
    int magnitude = 0;
    for (size_t i = start; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    value = start == 1 ? -magnitude : magnitude;
    return value >= low && value <= high;
}

// Tests the raw line, not its words, because '#' is ink here and not a comment. A trailing space
// therefore ends a letter's drawing.
bool is_drawing_row(const std::string& text)
{
    return !text.empty() && text.find_first_not_of(".#") == std::string::npos;
}

// "colour INDEX R G B name"
bool parse_colour(const std::vector<std::string>& words, Logo& logo, std::string& error)
{
    int index, r, g, b;
    if (words.size() < 5 || !parse_number(words[1], 0, PALETTE_SIZE - 1, index) ||
        !parse_number(words[2], 0, 255, r) || !parse_number(words[3], 0, 255, g) ||
        !parse_number(words[4], 0, 255, b)) {
        error = "expected \"colour INDEX R G B name\" with INDEX 0..19 and levels 0..255";
        return false;
    }
    if (logo.palette[index].defined) {
        error = "colour " + words[1] + " is given twice";
        return false;
    }
    logo.palette[index] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                           static_cast<uint8_t>(b), true};
    return true;
}

// Describes one recipe keyword: how many numbers follow it, the range they share, and the Recipe
// members they go to in order. Only the first count entries of fields are set; the rest are null
// and must not be used.
struct RecipeField {
    const char* keyword;
    int count;
    int low, high;
    int Recipe::*fields[4];
};

constexpr int MAX_REACH = 8; // how far shadow, highlight and lowlight reach, in pixels
constexpr int LAST_COLOUR = PALETTE_SIZE - 1;

// parse_recipe_line and check_recipe both work from this table, so a new row makes its keyword
// accepted and required at once. The ranges are what the drawing code relies on: cell is at least
// 1, and colours stay inside the palette.
constexpr RecipeField RECIPE_FIELDS[] = {
    {"cell", 1, 1, 8, {&Recipe::cell}},
    {"gap", 1, 0, 16, {&Recipe::gap}},
    {"slant", 1, 0, 64, {&Recipe::slant}},
    {"shadow", 2, -MAX_REACH, MAX_REACH, {&Recipe::shadow_dx, &Recipe::shadow_dy}},
    {"shadow_colours", 2, 0, LAST_COLOUR, {&Recipe::shadow_top, &Recipe::shadow_bottom}},
    {"outline", 2, 0, LAST_COLOUR, {&Recipe::outline_top, &Recipe::outline_bottom}},
    {"fill", 2, 0, LAST_COLOUR, {&Recipe::fill_top, &Recipe::fill_bottom}},
    {"lowlight", 2, 0, MAX_REACH, {&Recipe::lowlight_rows, &Recipe::lowlight_columns}},
    {"lowlight_colour", 1, 0, LAST_COLOUR, {&Recipe::lowlight}},
    {"highlight", 2, 0, MAX_REACH, {&Recipe::highlight_rows, &Recipe::highlight_columns}},
    {"highlight_colour", 1, 0, LAST_COLOUR, {&Recipe::highlight}},
};

const RecipeField* find_recipe_field(const std::string& keyword)
{
    for (const RecipeField& field : RECIPE_FIELDS)
        if (keyword == field.keyword) return &field;
    return nullptr;
}

// A recipe line is its keyword and whole numbers; every keyword appears exactly once.
bool parse_recipe_line(const RecipeField& field, const std::vector<std::string>& words, Logo& logo,
                       std::string& error)
{
    if (std::find(logo.seen.begin(), logo.seen.end(), words[0]) != logo.seen.end()) {
        error = "\"" + words[0] + "\" is given twice";
        return false;
    }
    // The keyword itself is words[0], hence the 1 +. An extra word is refused just like a missing
    // number.
    if (static_cast<int>(words.size()) != 1 + field.count) {
        error = "\"" + words[0] + "\" takes " + std::to_string(field.count) + " numbers";
        return false;
    }
    for (int i = 0; i < field.count; i++) {
        int value;
        if (!parse_number(words[1 + i], field.low, field.high, value)) {
            error = "\"" + words[1 + i] + "\" is out of range for \"" + words[0] + "\"";
            return false;
        }
        // Writes through the member pointer: "outline 4 9" sets outline_top to 4 and then
        // outline_bottom to 9.
        logo.recipe.*field.fields[i] = value;
    }
    // Recorded only after all the numbers were accepted; check_recipe later looks for each keyword
    // here.
    logo.seen.push_back(words[0]);
    return true;
}

bool parse_word(const std::vector<std::string>& words, Logo& logo, std::string& error)
{
    // The word cannot contain a space, since that would split it in two. A word already stored
    // means this is a second line.
    if (words.size() != 2 || !logo.word.empty()) {
        error = "expected one \"word LETTERS\" line";
        return false;
    }
    logo.word = words[1];
    return true;
}

// Handles the lines that stand alone and needs at least one word; parse_logo skips blank lines
// first. "letter" is dealt with there, as its block spans several lines.
bool parse_line(const std::vector<std::string>& words, Logo& logo, std::string& error)
{
    if (words[0] == "colour") return parse_colour(words, logo, error);
    if (words[0] == "word") return parse_word(words, logo, error);
    const RecipeField* field = find_recipe_field(words[0]);
    if (field == nullptr) {
        error = "unknown line \"" + words[0] + "\"";
        return false;
    }
    return parse_recipe_line(*field, words, logo, error);
}

// Runs after parsing because a missing line can only be known at the end. Once it passes, each
// index from 0 to 19 that a recipe can name has a colour.
bool check_recipe(const Logo& logo, std::string& error)
{
    for (const RecipeField& field : RECIPE_FIELDS) {
        if (std::find(logo.seen.begin(), logo.seen.end(), field.keyword) == logo.seen.end()) {
            error = std::string("the recipe has no \"") + field.keyword + "\" line";
            return false;
        }
    }
    for (int i = 0; i < PALETTE_SIZE; i++) {
        if (logo.palette[i].defined) continue;
        error = "colour " + std::to_string(i) + " is missing from the palette";
        return false;
    }
    return true;
}

// Compares the exact character, so "a" and "A" are different letters. The pointer stays good only
// while no letter is added.
const Letter* find_letter(const Logo& logo, char name)
{
    for (const Letter& letter : logo.letters)
        if (letter.name == name) return &letter;
    return nullptr;
}

// "letter X" and the rows of its drawing, all of one width.
bool parse_letter(const std::vector<std::string>& lines, size_t& next, Logo& logo,
                  std::string& error)
{
    std::vector<std::string> words = words_before_comment(lines[next]);
    if (words.size() != 2 || words[1].size() != 1) {
        error = where(next) + "expected \"letter X\"";
        return false;
    }
    Letter letter{words[1][0], {}};
    if (find_letter(logo, letter.name) != nullptr) {
        error = where(next) + "letter " + words[1] + " is drawn twice";
        return false;
    }
    // Keeps the index of the "letter" line for the errors below and moves next to the first row of
    // the drawing.
    size_t first = next++;
    // Stops at the first line that is not a drawing row and leaves next there for parse_logo, so
    // no end marker is needed.
    while (next < lines.size() && is_drawing_row(lines[next]))
        letter.rows.push_back(lines[next++]);
    if (letter.rows.empty()) {
        error = where(first) + "letter " + words[1] + " has no rows of '.' and '#'";
        return false;
    }
    for (const std::string& row : letter.rows) {
        if (row.size() == letter.rows[0].size()) continue;
        error = where(first) + "the rows of letter " + words[1] + " differ in width";
        return false;
    }
    logo.letters.push_back(letter);
    return true;
}

bool parse_logo(const std::vector<std::string>& lines, Logo& logo, std::string& error)
{
    size_t next = 0;
    while (next < lines.size()) {
        std::vector<std::string> words = words_before_comment(lines[next]);
        if (words.empty()) {
            next++;
            continue;
        }
        if (words[0] == "letter") {
            if (!parse_letter(lines, next, logo, error)) return false;
            continue;
        }
        // parse_line reports without a position and the line label is added here; parse_letter
        // adds its own, because it moves next while reading.
        std::string message;
        if (!parse_line(words, logo, message)) {
            error = where(next) + message;
            return false;
        }
        next++;
    }
    return true;
}

// The letters of word side by side, each drawing character a cell of pixels, leaning right.
bool draw_letters(const Logo& logo, const std::string& word, int cell, Canvas& mask, int margin,
                  std::string& error)
{
    const Recipe& recipe = logo.recipe;
    if (word.empty()) {
        error = "no \"word\" line";
        return false;
    }
    std::vector<const Letter*> letters;
    for (char name : word) {
        const Letter* letter = find_letter(logo, name);
        if (letter == nullptr) {
            error = std::string("the word uses letter ") + name + ", which is not drawn";
            return false;
        }
        letters.push_back(letter);
    }
    // Only the letters the word uses have to match in height; others in the source may differ.
    size_t rows = letters[0]->rows.size();
    // Starts one gap below zero because the loop adds a gap after each letter, the last included:
    // three letters of 5 with a gap of 1 give -1 + 3 * 6 = 17.
    int width_cells = -recipe.gap;
    for (const Letter* letter : letters) {
        if (letter->rows.size() != rows) {
            error = "the letters of the word differ in height";
            return false;
        }
        width_cells += static_cast<int>(letter->rows[0].size()) + recipe.gap;
    }
    int height = static_cast<int>(rows) * cell;
    // The shift of the top row, the largest there is: 40 rows with a slant of 4 give 39 / 4 = 9
    // pixels. The canvas is widened by this much so that the leaning tops still fit.
    int lean = recipe.slant == 0 ? 0 : (height - 1) / recipe.slant;
    // The margin on all four sides leaves room for what shade later puts around the letters. shade
    // has to be given the same value to find the letters' rows again.
    mask = make_canvas(width_cells * cell + lean + 2 * margin, height + 2 * margin);
    int left = 0;
    for (const Letter* letter : letters) {
        for (int y = 0; y < height; y++) {
            // The shift shrinks from lean on the top row to 0 on the bottom one, and integer
            // division turns the slope into pixel steps.
            int shift = recipe.slant == 0 ? 0 : (height - 1 - y) / recipe.slant;
            const std::string& row = letter->rows[y / cell];
            // Runs over pixels and divides by cell to find the drawing character, so each '#'
            // fills a square of cell by cell pixels before the shift.
            for (int x = 0; x < static_cast<int>(row.size()) * cell; x++)
                if (row[x / cell] == '#') mask.set(margin + (left + x) + shift, margin + y, 1);
        }
        left += (static_cast<int>(letter->rows[0].size()) + recipe.gap) * cell;
    }
    return true;
}

bool inside(const Canvas& mask, int x, int y)
{
    return mask.at(x, y) != 0;
}

// Looks at the pixel and its eight neighbours, so the outline is one pixel thick and closed at the
// corners. A pixel inside a letter is true as well.
bool touches_letter(const Canvas& mask, int x, int y)
{
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (inside(mask, x + dx, y + dy)) return true;
    return false;
}

// True when one of the `reach` pixels in direction (dx, dy) lies outside the letters.
bool near_edge(const Canvas& mask, int x, int y, int dx, int dy, int reach)
{
    // With a reach of 0 the loop does not run and the answer is false, which is how a recipe turns
    // off a highlight or lowlight.
    for (int i = 1; i <= reach; i++)
        if (!inside(mask, x + dx * i, y + dy * i)) return true;
    return false;
}

// The colour on row y of a pair graded evenly from the letters' top row to their bottom row.
int graded(int first, int last, int y, int top, int bottom)
{
    // Letters one pixel high would otherwise divide by zero below.
    if (bottom == top) return first;
    // Outline and shadow extend beyond the letters' rows; there they keep the colour of the
    // nearest end instead of running past the pair.
    y = std::clamp(y, top, bottom);
    int span = last - first;
    // Rounds to the nearest step by adding half the divisor. From 4 to 7 over rows 0 to 9, row 5
    // gives (3 * 5 * 2 + 9) / 18 = 2, so index 6. The sign is applied afterwards, so falling pairs
    // round like rising ones.
    int step = (std::abs(span) * (y - top) * 2 + (bottom - top)) / (2 * (bottom - top));
    return first + (span < 0 ? -step : step);
}

// Picks one palette index by testing the front layers first. Outside the letters that is outline,
// shadow, then the ground, 0; inside it is highlight, lowlight, then fill. Changing the order of
// the tests changes which layer covers which.
int shade_pixel(const Recipe& recipe, const Canvas& mask, int x, int y, int top, int bottom)
{
    if (!inside(mask, x, y)) {
        if (touches_letter(mask, x, y))
            return graded(recipe.outline_top, recipe.outline_bottom, y, top, bottom);
        // Looks back by the shadow's offset: with shadow_dx = 3, pixel 20 is in shadow when the
        // letters touch column 17. The shadow is thus the outlined shape moved, not the bare
        // letters.
        if (touches_letter(mask, x - recipe.shadow_dx, y - recipe.shadow_dy))
            return graded(recipe.shadow_top, recipe.shadow_bottom, y, top, bottom);
        return 0;
    }
    // The highlight follows edges that face up or left, the lowlight below those that face down or
    // right. Where both apply, as in a thin stroke, the highlight wins.
    if (near_edge(mask, x, y, 0, -1, recipe.highlight_rows) ||
        near_edge(mask, x, y, -1, 0, recipe.highlight_columns))
        return recipe.highlight;
    if (near_edge(mask, x, y, 0, 1, recipe.lowlight_rows) ||
        near_edge(mask, x, y, 1, 0, recipe.lowlight_columns))
        return recipe.lowlight;
    return graded(recipe.fill_top, recipe.fill_bottom, y, top, bottom);
}

Canvas shade(const Logo& logo, const Canvas& mask, int margin)
{
    // The first and last rows of the letters themselves. Including the margin would stretch the
    // colour grading over rows without any letter.
    int top = margin, bottom = mask.height - margin - 1;
    Canvas picture = make_canvas(mask.width, mask.height);
    for (int y = 0; y < mask.height; y++)
        for (int x = 0; x < mask.width; x++)
            picture.set(x, y,
                        static_cast<uint8_t>(shade_pixel(logo.recipe, mask, x, y, top, bottom)));
    return picture;
}

// The smallest rectangle that holds everything that is not black; right < 0 when all is black.
struct Bounds {
    // All four edges belong to the rectangle, hence the + 1 in width and height.
    int left, right, top, bottom;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Bounds drawn_bounds(const Canvas& picture)
{
    // Starts inside out, so the first pixel found sets all four edges. If none is found, right
    // stays -1 and the width comes out negative.
    Bounds bounds{picture.width, -1, picture.height, -1};
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            if (picture.at(x, y) == 0) continue;
            bounds.left = std::min(bounds.left, x);
            bounds.right = std::max(bounds.right, x);
            bounds.top = std::min(bounds.top, y);
            bounds.bottom = std::max(bounds.bottom, y);
        }
    }
    return bounds;
}

// Centres everything that is not black in the logo picture.
bool place(const Canvas& picture, Canvas& logo_picture, std::string& error)
{
    Bounds drawn = drawn_bounds(picture);
    int width = drawn.width(), height = drawn.height();
    // The right < 0 test is needed because an all-black picture has a negative width and height,
    // which would pass as small enough. The message shows them as 0.
    if (drawn.right < 0 || width > LOGO_WIDTH || height > LOGO_HEIGHT) {
        error = "the wordmark is " + std::to_string(std::max(width, 0)) + " x " +
                std::to_string(std::max(height, 0)) + " pixels; it must fit in 302 x 64";
        return false;
    }
    logo_picture = make_canvas(LOGO_WIDTH, LOGO_HEIGHT);
    // A wordmark 280 wide starting at column 12 gets dx = (302 - 280) / 2 - 12 = -1. An odd pixel
    // left over goes to the right or the bottom.
    int dx = (LOGO_WIDTH - width) / 2 - drawn.left, dy = (LOGO_HEIGHT - height) / 2 - drawn.top;
    for (int y = drawn.top; y <= drawn.bottom; y++)
        for (int x = drawn.left; x <= drawn.right; x++)
            logo_picture.set(x + dx, y + dy, picture.at(x, y));
    return true;
}

// An 8-bit paletted BMP, bottom-up, rows padded to four bytes.
std::vector<uint8_t> encode_bmp(const Logo& logo, const Canvas& picture)
{
    std::vector<uint8_t> out = bmp_headers(LOGO_WIDTH, LOGO_HEIGHT, 8, PALETTE_SIZE);
    for (const Colour& colour : logo.palette) {
        // A BMP palette stores blue, green, red and an unused byte, the reverse of the order in
        // the source.
        out.push_back(colour.b);
        out.push_back(colour.g);
        out.push_back(colour.r);
        out.push_back(0);
    }
    for (int y = LOGO_HEIGHT - 1; y >= 0; y--) {
        // Runs past the picture's 302 columns to 304; at returns 0 there, which supplies the two
        // padding bytes.
        for (int x = 0; x < BMP_ROW_BYTES; x++)
            out.push_back(picture.at(x, y));
    }
    return out;
}

std::vector<uint8_t> preview_pixels(const Logo& logo, const Canvas& picture)
{
    constexpr int width = LOGO_WIDTH * PREVIEW_SCALE, height = LOGO_HEIGHT * PREVIEW_SCALE;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Dividing by the scale repeats each picture pixel in a 2 by 2 block, without
            // smoothing.
            const Colour& colour = logo.palette[picture.at(x / PREVIEW_SCALE, y / PREVIEW_SCALE)];
            uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
        }
    }
    return rgb;
}

// The icon: the word's first letter, shaded as in the wordmark, on a transparent square. It is
// drawn at the largest cell size up to the wordmark's that fits inside a margin of a sixteenth
// of the side, then enlarged by whole pixels, so that it keeps the wordmark's pixel look.
bool draw_icon(const Logo& logo, int size, int margin, std::vector<uint8_t>& rgba,
               std::string& error)
{
    // For a size of 64 the margin is 4 on each side and the room is 56. Below 16 the division
    // gives 0 and there is no margin.
    int room = size - 2 * (size / 16);
    Canvas picture{};
    Bounds drawn{};
    // The recipe's range makes cell at least 1, so the loop runs at least once. If no size fits,
    // picture and drawn are left from the attempt at cell 1, and the tests after the loop have to
    // catch that.
    for (int cell = logo.recipe.cell; cell >= 1; cell--) {
        Canvas mask{};
        // Uses the wordmark's own drawing with a word of one letter. With no word in the source
        // the substring is empty, and draw_letters reports the missing line.
        if (!draw_letters(logo, logo.word.substr(0, 1), cell, mask, margin, error)) return false;
        picture = shade(logo, mask, margin);
        drawn = drawn_bounds(picture);
        if (drawn.width() <= room && drawn.height() <= room) break;
    }
    // A letter without ink has a negative width, so it passes the fit test in the loop; it has to
    // be caught before the sizes are used as divisors.
    if (drawn.right < 0) {
        error = "the word's first letter draws nothing";
        return false;
    }
    if (drawn.width() > room || drawn.height() > room) {
        error = "the letter does not fit in an icon of " + std::to_string(size) + " pixels";
        return false;
    }
    // The larger side decides, so both fit: a 20 x 24 letter in a room of 56 gives 56 / 24 = 2 and
    // is drawn 40 x 48.
    int scale = room / std::max(drawn.width(), drawn.height());
    int left = (size - drawn.width() * scale) / 2, top = (size - drawn.height() * scale) / 2;
    // Zero in all four bytes is fully transparent, so only the letter's own pixels need writing
    // below.
    rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < drawn.height() * scale; y++) {
        for (int x = 0; x < drawn.width() * scale; x++) {
            int index = picture.at(drawn.left + x / scale, drawn.top + y / scale);
            if (index == 0) continue; // black is the ground, left transparent
            const Colour& colour = logo.palette[index];
            uint8_t* pixel = &rgba[(static_cast<size_t>(top + y) * size + left + x) * 4];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
            pixel[3] = 255;
        }
    }
    return true;
}

} // namespace

bool draw_logo(const std::vector<std::string>& source, std::vector<uint8_t>& bmp,
               LogoPreview* preview, std::string& error)
{
    Logo logo{};
    Canvas mask{}, logo_picture{};
    // The outline reaches one pixel beyond a letter, and the shadow is that outlined shape moved
    // by up to MAX_REACH, so 8 + 1 = 9 pixels hold both.
    const int margin = MAX_REACH + 1;
    // Each stage needs the result of the one before, and || stops at the first failure with its
    // message in error. bmp and preview are then left untouched.
    if (!parse_logo(source, logo, error) || !check_recipe(logo, error) ||
        !draw_letters(logo, logo.word, logo.recipe.cell, mask, margin, error) ||
        !place(shade(logo, mask, margin), logo_picture, error))
        return false;
    bmp = encode_bmp(logo, logo_picture);
    // The preview is optional; a null pointer skips it.
    if (preview != nullptr)
        *preview = {LOGO_WIDTH * PREVIEW_SCALE, LOGO_HEIGHT * PREVIEW_SCALE,
                    preview_pixels(logo, logo_picture)};
    return true;
}

bool draw_logo_icon(const std::vector<std::string>& source, int size, std::vector<uint8_t>& rgba,
                    std::string& error)
{
    Logo logo{};
    // Takes the same source and demands the complete recipe, but does not go through place, so the
    // wordmark's 302 x 64 limit does not apply to the icon.
    return parse_logo(source, logo, error) && check_recipe(logo, error) &&
           draw_icon(logo, size, MAX_REACH + 1, rgba, error);
}
