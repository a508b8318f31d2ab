// Reads the score: a few song settings, then every pattern as tracker rows with one
// column per channel (note, instrument, volume column, effect).
#include <cstdlib>
#include <sstream>

#include "asset_tools.h"
#include "make_module.h"

namespace {

// Turns the score text into a Score in one pass and stops at the first error. parse_score hands
// each line to Parser::line, which sends a line starting with a digit to row_line and other text
// to setting. Both return an empty string on success and a message otherwise. A pattern line opens
// a pattern and the rows after it append their cells to it, so channels must be set before. Checks
// that need the whole score, such as orders naming existing patterns, run after the last line.
constexpr const char* NOTE_NAMES[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr uint8_t FILE_KEY_OFF = 97;

// Stripping the carriage return as well lets files with CRLF line ends read the same.
std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two hex digits, or ".." for an empty field (0).
bool parse_byte_field(const std::string& token, uint8_t& value)
{
    if (token == "..") {
        value = 0;
        return true;
    }
    if (token.size() != 2) return false;
    int high = hex_digit(token[0]);
    int low = hex_digit(token[1]);
    if (high < 0 || low < 0) return false;
    // "4F" gives 4 * 16 + 15 = 79; lower-case digits give the same.
    value = static_cast<uint8_t>(high * 16 + low);
    return true;
}

// "C-4", "C#4", "===" (key off) or "..." (no note).
bool parse_note(const std::string& token, uint8_t& note)
{
    if (token == "...") {
        note = 0;
        return true;
    }
    if (token == "===") {
        note = FILE_KEY_OFF;
        return true;
    }
    // Octaves stop at 7 so that the highest note, "B-7", is 7 * 12 + 11 + 1 = 96, one below the
    // key-off value.
    if (token.size() != 3 || token[2] < '0' || token[2] > '7') return false;
    for (int semitone = 0; semitone < 12; semitone++) {
        if (token.compare(0, 2, NOTE_NAMES[semitone]) != 0) continue;
        // The added 1 keeps 0 free for "no note": "C-0" is 1 and "C-4" is 4 * 12 + 0 + 1 = 49.
        note = static_cast<uint8_t>((token[2] - '0') * 12 + semitone + 1);
        return true;
    }
    return false;
}

// The effect letter as XM numbers it (0..9, A..Z = 10..35) and two hex digits.
bool parse_effect(const std::string& token, uint8_t& effect, uint8_t& param)
{
    if (token == "...") {
        effect = param = 0;
        return true;
    }
    if (token.size() != 3) return false;
    char letter = token[0];
    if (letter >= '0' && letter <= '9')
        effect = static_cast<uint8_t>(letter - '0');
    else if (letter >= 'A' && letter <= 'Z')
        effect = static_cast<uint8_t>(letter - 'A' + 10);
    else
        return false;
    // "C40" becomes effect 12 with param 64. The parameter may also be "..", so "A.." is effect 10
    // with param 0.
    return parse_byte_field(token.substr(1), param);
}

bool parse_cell(const std::string& text, ScoreCell& cell)
{
    std::istringstream in(text);
    std::string note, instrument, volume, effect, extra;
    // Exactly four tokens are accepted; reading a fifth must fail. "C-4 01 40 A08" gives note 49,
    // instrument 1, volume 64, effect 10 and param 8.
    if (!(in >> note >> instrument >> volume >> effect) || (in >> extra)) return false;
    return parse_note(note, cell.note) && parse_byte_field(instrument, cell.instrument) &&
           parse_byte_field(volume, cell.volume) && parse_effect(effect, cell.effect, cell.param);
}

// Base 10 is fixed, so "08" is eight and not a broken octal number. The end check refuses trailing
// characters such as "12x".
bool parse_number(const std::string& token, long low, long high, long& value)
{
    if (token.empty()) return false;
    char* end = nullptr;
    value = std::strtol(token.c_str(), &end, 10);
    return *end == 0 && value >= low && value <= high;
}

// Holds the place in the score between lines. The pattern pointer goes into score.patterns, whose
// growth may move the elements, so it must be set again after each push_back.
struct Parser {
    Score& score;
    ScorePattern* pattern = nullptr; // the pattern whose rows are being read
    uint16_t next_row = 0;

    // Called when the next pattern line arrives and once more at the end of the text, since a
    // pattern has no end mark of its own. Before the first pattern there is nothing to check.
    std::string finish_pattern()
    {
        if (pattern && next_row != pattern->rows)
            return "pattern " + std::to_string(score.patterns.size() - 1) + " has " +
                   std::to_string(next_row) + " rows, not " + std::to_string(pattern->rows);
        return "";
    }

    std::string row_line(const std::string& line)
    {
        if (!pattern) return "a row before the first pattern line";
        std::vector<std::string> fields;
        std::string field;
        std::istringstream in(line);
        while (std::getline(in, field, '|'))
            fields.push_back(field);
        long row = 0;
        // The number is trimmed because parse_number would refuse the space left before the "|".
        // Rows must count up from 0 without gaps or repeats.
        if (!parse_number(trim(fields[0]), 0, 255, row) || row != next_row)
            return "expected row " + std::to_string(next_row);
        if (next_row >= pattern->rows) return "more rows than the pattern has";
        // The row number is a field too, so four channels need five fields.
        if (fields.size() != 1u + score.channels)
            return "expected " + std::to_string(score.channels) + " channels";
        for (size_t c = 1; c < fields.size(); c++) {
            ScoreCell cell{};
            if (!parse_cell(fields[c], cell))
                return "cannot read channel " + std::to_string(c) + ": '" + trim(fields[c]) + "'";
            // Cells lie row after row: with four channels, row 2 starts at index 8.
            pattern->cells.push_back(cell);
        }
        next_row++;
        return "";
    }

    std::string setting(const std::string& key, std::istringstream& in)
    {
        std::string token;
        long value = 0;
        if (key == "title") {
            std::getline(in, token);
            score.title = trim(token);
            return "";
        }
        // Entries are only range-checked here, as the patterns they name may come later in the
        // text. A second orders line appends to the first.
        if (key == "orders") {
            while (in >> token) {
                if (!parse_number(token, 0, 255, value)) return "bad order entry '" + token + "'";
                score.orders.push_back(static_cast<uint8_t>(value));
            }
            return "";
        }
        if (key == "pattern") {
            std::string rows_word, rows;
            if (!(in >> token >> rows_word >> rows) || rows_word != "rows")
                return "expected 'pattern N rows R'";
            // Must run before the push_back below, while the last pattern in the list is still the
            // one being finished.
            if (std::string error = finish_pattern(); !error.empty()) return error;
            if (!parse_number(token, 0, 255, value) || value != long(score.patterns.size()))
                return "expected pattern " + std::to_string(score.patterns.size());
            if (!parse_number(rows, 1, 256, value)) return "bad row count '" + rows + "'";
            if (score.channels == 0) return "'channels' must come before the patterns";
            score.patterns.push_back({static_cast<uint16_t>(value), {}});
            pattern = &score.patterns.back();
            next_row = 0;
            return "";
        }
        struct Limit {
            const char* key;
            long low, high;
        };
        // The upper limits also make the narrowing casts below lossless. A size of 0 makes
        // write_xm skip the padding.
        constexpr Limit LIMITS[] = {{"channels", 1, 32},
                                    {"speed", 1, 31},
                                    {"bpm", 32, 255},
                                    {"restart", 0, 255},
                                    {"size", 0, 0x7FFFFFFF}};
        for (const Limit& limit : LIMITS) {
            if (key != limit.key) continue;
            if (!(in >> token) || !parse_number(token, limit.low, limit.high, value))
                return "bad value for '" + key + "'";
            if (key == "channels") score.channels = static_cast<uint8_t>(value);
            if (key == "speed") score.speed = static_cast<uint8_t>(value);
            if (key == "bpm") score.bpm = static_cast<uint8_t>(value);
            if (key == "restart") score.restart = static_cast<uint8_t>(value);
            if (key == "size") score.file_size = static_cast<uint32_t>(value);
            return "";
        }
        return "unknown setting '" + key + "'";
    }

    std::string line(const std::string& raw)
    {
        std::string text = trim(raw);
        if (text.empty() || text[0] == '#') return "";
        if (text[0] >= '0' && text[0] <= '9') return row_line(text);
        std::istringstream in(text);
        std::string key;
        in >> key;
        return setting(key, in);
    }
};

} // namespace

std::string parse_score(const std::string& text, Score& score)
{
    score = Score{};
    score.speed = 6;
    score.bpm = 125;
    Parser parser{score};
    std::istringstream in(text);
    std::string raw;
    for (size_t index = 0; std::getline(in, raw); index++)
        if (std::string error = parser.line(raw); !error.empty()) return where(index) + error;
    // The last pattern has no pattern line after it to trigger this check.
    if (std::string error = parser.finish_pattern(); !error.empty()) return error;
    if (score.patterns.empty()) return "the score has no patterns";
    if (score.orders.empty()) return "the score has no orders";
    for (uint8_t order : score.orders)
        if (order >= score.patterns.size())
            return "order entry " + std::to_string(order) + " names no pattern";
    if (score.restart >= score.orders.size()) return "restart lies past the last order";
    return "";
}
