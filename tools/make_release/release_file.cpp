// Reading the release file: settings, pages and the scroll message, each text line turned from
// UTF-8 into the font's code page. Every mistake is noted where it stands, and reading goes on.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "draw_logo.h"
#include "make_release.h"

namespace {

constexpr const char* DEFAULT_MUSIC = "module.xm";
constexpr const char* DEFAULT_LOGO = "logo.bmp";

// One character of UTF-8 at `at`: its code point and its length in bytes, or a length of 0
// when the bytes there are no UTF-8 (a stray continuation byte, a cut or overlong sequence, a
// surrogate, beyond U+10FFFF).
struct Decoded {
    uint32_t code_point;
    size_t length;
};

Decoded decode_utf8(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t first = byte(at);
    if (first < 0x80) return {first, 1};
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || first > 0xF4 || at + length > text.size()) return {0, 0};
    uint32_t code_point = first & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        code_point = code_point << 6 | (byte(at + i) & 0x3F);
    }
    constexpr uint32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < SMALLEST[length] || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return {0, 0};
    return {code_point, length};
}

std::string code_point_name(uint32_t code_point)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", code_point);
    return name;
}

// A printable character as it stands and by its code point, for the messages.
std::string character_name(uint32_t code_point)
{
    std::string utf8;
    if (code_point < 0x80) {
        utf8 += static_cast<char>(code_point);
    } else {
        constexpr uint8_t LEAD[4] = {0, 0xC0, 0xE0, 0xF0};
        int continuation = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
        utf8 += static_cast<char>(LEAD[continuation] | (code_point >> (6 * continuation)));
        for (int i = continuation - 1; i >= 0; i--)
            utf8 += static_cast<char>(0x80 | ((code_point >> (6 * i)) & 0x3F));
    }
    return "\"" + utf8 + "\" (" + code_point_name(code_point);
}

bool is_control(uint32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
}

// A control character by its usual name where it has one.
std::string control_name(uint32_t code_point)
{
    if (code_point == '\t') return "a tab (U+0009): use spaces";
    if (code_point == '\r') return "a carriage return (U+000D)";
    return "a control character (" + code_point_name(code_point) + ")";
}

// The characters of the bytes from..to of a line, checked as UTF-8; `column` is the first
// one's column and moves on by one per character. Calls keep(code_point, column) for each.
template <typename Keep>
void each_character(Release& release, uint32_t line, const std::string& text, size_t from,
                    size_t to, uint32_t column, Keep keep)
{
    for (size_t at = from; at < to; column++) {
        Decoded decoded = decode_utf8(text, at);
        if (decoded.length == 0) {
            // A file in another encoding has such bytes at every accented letter: the first is
            // reported, the others counted in its message.
            if (release.bytes_not_utf8++ == 0) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", static_cast<uint8_t>(text[at]));
                release.first_not_utf8 = release.problems.size();
                add_problem(release, {line, column},
                            std::string("the file is not UTF-8: the byte ") + byte +
                                " starts no character; save the file as UTF-8");
            }
            at++;
            continue;
        }
        keep(decoded.code_point, column);
        at += decoded.length;
    }
}

// A text line in the font's code page; a character the font cannot draw is a problem and
// stands as "?" so that the columns of what follows stay true.
std::string font_text(Release& release, uint32_t line, const std::string& text)
{
    std::string out;
    size_t controls = 0, first_control = 0; // the line's control characters, the first's problem
    each_character(
        release, line, text, 1, text.size(), TEXT_COLUMN,
        [&](uint32_t code_point, uint32_t column) {
            int cell = font_cell(code_point);
            if (is_control(code_point)) {
                // A line of binary garbage is one mistake, not one per byte.
                if (controls++ == 0) {
                    first_control = release.problems.size();
                    add_problem(release, {line, column},
                                "the font cannot draw " + control_name(code_point));
                }
                cell = -1;
            } else if (cell < 0) {
                add_problem(release, {line, column},
                            "the font has no character " + character_name(code_point) +
                                "): it draws printable ASCII and the letters and signs of code "
                                "page 850");
            } else if (code_point != ' ' && !cell_drawn(static_cast<uint8_t>(cell))) {
                char cell_name[16];
                std::snprintf(cell_name, sizeof cell_name, "0x%02X", cell);
                add_problem(release, {line, column},
                            "the font leaves the cell of " + character_name(code_point) + ", " +
                                cell_name + " in code page 850) empty: it cannot draw it");
                cell = -1;
            }
            out += cell < 0 ? '?' : static_cast<char>(static_cast<uint8_t>(cell));
        });
    if (controls > 1 && first_control < release.problems.size())
        release.problems[first_control].message += " (and " + std::to_string(controls - 1) +
                                                   " more control character" +
                                                   (controls == 2 ? "" : "s") + " on this line)";
    return out;
}

// A setting's value: everything after the keyword and the spaces after it, trailing spaces
// left out.
Setting setting_value(const std::string& line, size_t keyword_length, uint32_t line_number)
{
    size_t start = line.find_first_not_of(" \t", keyword_length);
    size_t end = line.find_last_not_of(" \t");
    Setting setting;
    setting.given = true;
    if (start != std::string::npos && end >= start)
        setting.value = line.substr(start, end - start + 1);
    // The keyword and the spaces are ASCII: a byte a column.
    setting.at = {line_number,
                  static_cast<uint32_t>(start == std::string::npos ? line.size() + 1 : start + 1)};
    return setting;
}

void set_once(Release& release, Setting& setting, const Setting& value, const char* keyword)
{
    if (setting.given) {
        add_problem(release, value.at,
                    std::string("the ") + keyword + " is given twice (first on line " +
                        std::to_string(setting.at.line) + ")");
        return;
    }
    setting = value;
}

// A file name: given, and one that the build's dependency file can name.
void read_file_name(Release& release, Setting& setting, const std::string& line,
                    uint32_t line_number, const char* keyword)
{
    Setting name = setting_value(line, std::strlen(keyword), line_number);
    Setting unusable = name; // reported here, and not read
    unusable.value.clear();
    if (name.value.empty()) {
        set_once(release, setting, unusable, keyword);
        add_problem(release, name.at,
                    std::string("the ") + keyword + " setting has no file name: write \"" +
                        keyword + " FILE\"");
        return;
    }
    std::string escaped;
    if (!depfile_path(name.value, escaped)) {
        add_problem(release, name.at,
                    std::string("the ") + keyword +
                        " file name holds a control character or ends in a backslash, which the "
                        "build's dependency file cannot hold: rename the file");
        set_once(release, setting, unusable, keyword);
        return;
    }
    set_once(release, setting, name, keyword);
}

// The title may hold any character but controls: the window layer takes UTF-8.
void read_title(Release& release, const std::string& line, uint32_t line_number)
{
    Setting title = setting_value(line, 5, line_number);
    set_once(release, release.title, title, "title");
    if (title.value.empty()) {
        add_problem(release, title.at, "the window title is empty");
        return;
    }
    size_t from = title.at.column - 1;
    each_character(release, line_number, line, from, from + title.value.size(), title.at.column,
                   [&](uint32_t code_point, uint32_t column) {
                       if (is_control(code_point))
                           add_problem(release, {line_number, column},
                                       "the window title cannot hold " + control_name(code_point));
                   });
}

// What follows a page's name: nothing, or "at" and the order position where it begins.
void read_page_position(Release& release, TextBlock& page, Scene scene, const std::string& rest,
                        SourcePosition at)
{
    if (rest.empty()) return;
    const size_t number_from = rest.find_first_not_of(" \t", 2);
    if (rest.compare(0, 2, "at") != 0 || number_from == 2 || number_from == std::string::npos) {
        add_problem(release, at,
                    "expected \"at\" and the order position where the page begins after the "
                    "page's name");
        return;
    }
    const std::string number = rest.substr(number_from);
    const SourcePosition number_at = {at.line, at.column + static_cast<uint32_t>(number_from)};
    if (scene == SCENE_OPENING) {
        add_problem(release, number_at,
                    "page welcome begins with the first frame: it takes no order position");
        return;
    }
    if (number.empty() || number.size() > 3 ||
        number.find_first_not_of("0123456789") != std::string::npos || std::stoi(number) > 255) {
        add_problem(release, number_at,
                    "the order position \"" + number + "\" is not a number from 0 to 255");
        return;
    }
    page.begins_given = true;
    page.begins = static_cast<uint8_t>(std::stoi(number));
    page.begins_at = number_at;
}

// The release's number: a whole number from 1 to 99999 without leading zeros, so that the
// packages of a later release, whose version ends in it, upgrade those of an earlier one.
void read_version(Release& release, const std::string& line, uint32_t line_number)
{
    Setting version = setting_value(line, 7, line_number);
    set_once(release, release.version, version, "version");
    const std::string& value = version.value;
    bool digits = !value.empty() && value.size() <= 5 &&
                  value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || value[0] == '0')
        add_problem(release, version.at,
                    "the version is \"" + value +
                        "\"; it must be the release's number, a whole number from 1 to 99999 "
                        "(as in \"version 3\")");
}

TextBlock* open_page(Release& release, const std::string& line, uint32_t line_number)
{
    Setting name = setting_value(line, 4, line_number);
    const size_t name_end = name.value.find_first_of(" \t");
    std::string rest;
    SourcePosition rest_at = name.at;
    if (name_end != std::string::npos) {
        const size_t rest_from = name.value.find_first_not_of(" \t", name_end);
        rest = name.value.substr(rest_from);
        rest_at.column += static_cast<uint32_t>(rest_from);
        name.value.resize(name_end);
    }
    for (int scene = 0; scene < SCENE_COUNT; scene++) {
        if (name.value != SCENE_PAGE_NAMES[scene]) continue;
        TextBlock& page = release.pages[scene];
        if (page.given) {
            add_problem(release, name.at,
                        "page " + name.value + " is given twice (first on line " +
                            std::to_string(page.heading_line) + ")");
            return nullptr;
        }
        page.given = true;
        page.heading_line = line_number;
        read_page_position(release, page, static_cast<Scene>(scene), rest, rest_at);
        return &page;
    }
    add_problem(release, name.at,
                "no page \"" + name.value +
                    "\": the pages are welcome, presents, release-info, credits, greetings "
                    "and closing");
    return nullptr;
}

bool is_keyword(const std::string& line, const char* keyword)
{
    size_t length = std::strlen(keyword);
    return line.compare(0, length, keyword) == 0 &&
           (line.size() == length || line[length] == ' ' || line[length] == '\t');
}

bool is_blank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// The settings, one a line, each read by its own function.
struct SettingLine {
    const char* keyword;
    void (*read)(Release& release, const std::string& line, uint32_t line_number);
};

constexpr SettingLine SETTINGS[] = {
    {"title", read_title},
    {"version", read_version},
    {"music",
     [](Release& release, const std::string& line, uint32_t number) {
         read_file_name(release, release.music, line, number, "music");
     }},
    {"logo", [](Release& release, const std::string& line,
                uint32_t number) { read_file_name(release, release.logo, line, number, "logo"); }},
};

const SettingLine* find_setting(const std::string& line)
{
    for (const SettingLine& setting : SETTINGS)
        if (is_keyword(line, setting.keyword)) return &setting;
    return nullptr;
}

void check_complete(Release& release)
{
    if (!release.title.given) add_problem(release, {0, 0}, "the release has no title line");
    for (int scene = 0; scene < SCENE_COUNT; scene++) {
        const TextBlock& page = release.pages[scene];
        if (!page.given)
            add_problem(release, {0, 0},
                        std::string("the release has no page ") + SCENE_PAGE_NAMES[scene]);
        else if (page.lines.empty())
            add_problem(release, {page.heading_line, 1},
                        std::string("page ") + SCENE_PAGE_NAMES[scene] + " has no text line");
    }
    if (!release.scroll.given)
        add_problem(release, {0, 0}, "the release has no scroll message");
    else if (release.scroll.lines.empty())
        add_problem(release, {release.scroll.heading_line, 1},
                    "the scroll message has no text line");
    if (!release.music.given) release.music.value = DEFAULT_MUSIC;
    if (!release.logo.given) release.logo.value = DEFAULT_LOGO;
}

} // namespace

// Mistakes beyond these are only counted: a file of garbage must not fill memory with them.
constexpr size_t KEPT_PROBLEMS = 1000;

void add_problem(Release& release, SourcePosition at, const std::string& message)
{
    if (release.problems.size() >= KEPT_PROBLEMS) {
        release.unkept_mistakes++;
        return;
    }
    release.problems.push_back({at, false, message});
}

void add_warning(Release& release, SourcePosition at, const std::string& message)
{
    if (release.problems.size() < KEPT_PROBLEMS) release.problems.push_back({at, true, message});
}

bool read_release(const char* path, Release& release)
{
    release.path = path;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_bounded(path, MAX_RELEASE_FILE_BYTES, "the limit for a release file", bytes, error)) {
        add_problem(release, {0, 0}, "cannot read it: " + error);
        return false;
    }
    // A byte order mark says only that the file is UTF-8, which it must be anyway.
    size_t start = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    std::istringstream file(std::string(bytes.begin() + 3 * start, bytes.end()));
    TextBlock* block = nullptr; // the page or message that text lines go to
    TextBlock ignored;          // the lines of a page that is refused by its heading
    std::string line;
    for (uint32_t number = 1; std::getline(file, line); number++) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '|') {
            if (block == nullptr) {
                add_problem(release, {number, 1},
                            "a text line outside a page or the scroll message");
                continue;
            }
            block->lines.push_back(font_text(release, number, line));
            block->line_numbers.push_back(number);
        } else if (line.empty() || line[0] == '#' || is_blank(line)) {
            continue;
        } else if (const SettingLine* setting = find_setting(line); setting != nullptr) {
            setting->read(release, line, number);
            block = nullptr;
        } else if (is_keyword(line, "page")) {
            block = open_page(release, line, number);
            if (block == nullptr) block = &ignored;
        } else if (is_keyword(line, "scroll") && is_blank(line.substr(6))) {
            if (release.scroll.given) {
                add_problem(release, {number, 1},
                            "the scroll message is given twice (first on line " +
                                std::to_string(release.scroll.heading_line) + ")");
                block = &ignored;
                continue;
            }
            release.scroll.given = true;
            release.scroll.heading_line = number;
            block = &release.scroll;
        } else {
            // The lines after it still belong to the page or message it stands in.
            std::string held;
            for (char c : line)
                if (static_cast<uint8_t>(c) < 0x20 && c != '\t') {
                    char name[16];
                    std::snprintf(name, sizeof name, "U+%04X", static_cast<uint8_t>(c));
                    held = std::string(" (the line holds control characters such as ") + name +
                           ": is it text?)";
                    break;
                }
            add_problem(
                release, {number, 1},
                "expected title, version, music, logo, page NAME, scroll, a text line starting "
                "with \"|\" or a comment starting with \"#\"" +
                    held);
        }
    }
    if (release.bytes_not_utf8 > 1 && release.first_not_utf8 < release.problems.size())
        release.problems[release.first_not_utf8].message +=
            " (" + std::to_string(release.bytes_not_utf8 - 1) +
            " more bytes of the file are no UTF-8, as a file saved in Latin-1 or another code "
            "page has at its accented letters)";
    check_complete(release);
    check_schedule(release);
    return true;
}

std::string block_text(const TextBlock& block)
{
    std::string text;
    for (size_t i = 0; i < block.lines.size(); i++) {
        if (i > 0) text += '\n';
        text += block.lines[i];
    }
    return text;
}

std::string beside_release(const Release& release, const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    size_t slash = release.path.rfind('/');
    return slash == std::string::npos ? path : release.path.substr(0, slash + 1) + path;
}

namespace {

bool read_named(Release& release, const Setting& setting, const char* what, uint64_t limit,
                const char* largest, std::vector<uint8_t>& bytes)
{
    std::string error;
    if (setting.value.empty()) return false; // its line is a problem already
    if (read_bounded(beside_release(release, setting.value), limit, largest, bytes, error))
        return true;
    add_problem(release, setting.at,
                std::string("cannot read the ") + what + " " + setting.value + ": " + error);
    return false;
}

} // namespace

bool read_music(Release& release, std::vector<uint8_t>& module)
{
    return read_named(release, release.music, "music", MAX_MODULE_BYTES,
                      "the largest module the loader accepts", module);
}

bool read_logo(Release& release, std::vector<uint8_t>& logo)
{
    const std::string& name = release.logo.value;
    bool source = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
    if (!source)
        return read_named(release, release.logo, "logo", MAX_LOGO_BYTES,
                          "the largest 302 x 64 BMP of 8 bits a pixel", logo);
    // The logo's text source, drawn here as make-logo draws it.
    std::vector<uint8_t> text;
    if (!read_named(release, release.logo, "logo source", MAX_LOGO_SOURCE_BYTES,
                    "the limit for a logo source", text))
        return false;
    std::vector<std::string> lines;
    std::istringstream in(std::string(text.begin(), text.end()));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    std::string error;
    if (draw_logo(lines, logo, nullptr, error)) return true;
    add_problem(release, release.logo.at,
                "the logo source " + name + " does not draw a logo: " + error);
    return false;
}
