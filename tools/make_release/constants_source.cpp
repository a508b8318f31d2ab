// The release as C++ source: the title, the texts in the font's code page and the bytes of
// the music and the logo, under the names assets/release.h gives them.
#include <cstdio>

#include "make_release.h"

namespace {

// A string literal, other bytes outside printable ASCII than the newline as octal escapes
// (which, unlike hex ones, end after three digits).
std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        }
    }
    return out + "\"";
}

// A text of lines, a literal a line as one would write it by hand, each on a line of its own
// after `indent`.
std::string text_literals(const TextBlock& block, const std::string& indent)
{
    if (block.lines.empty()) return "\n" + indent + "\"\"";
    std::string out;
    for (size_t i = 0; i < block.lines.size(); i++) {
        bool last = i + 1 == block.lines.size();
        out += "\n" + indent + literal(last ? block.lines[i] : block.lines[i] + "\n");
    }
    return out;
}

std::string text_constant(const char* name, const TextBlock& block)
{
    return "extern const char " + std::string(name) + "[] =" + text_literals(block, "    ") + ";\n";
}

// The pages in the order of Scene, each under its name.
std::string pages_constant(const Release& release)
{
    std::string out = "extern const char* const RELEASE_PAGES[SCENE_COUNT] = {";
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        out += std::string("\n    // page ") + SCENE_PAGE_NAMES[scene] +
               text_literals(release.pages[scene], "    ") + ",";
    return out + "\n};\n";
}

std::string bytes_constant(const char* name, const std::vector<uint8_t>& bytes)
{
    std::string out = "extern const uint8_t " + std::string(name) + "[] = {";
    for (size_t i = 0; i < bytes.size(); i++) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x,", bytes[i]);
        out += (i % 16 == 0 ? "\n    " : " ") + std::string(byte);
    }
    if (bytes.empty()) out += "0";
    out += "\n};\nextern const size_t " + std::string(name) +
           "_SIZE = " + std::to_string(bytes.size()) + ";\n";
    return out;
}

// Where the pages begin, in the order the schedule looks them up, each scene by its page's name.
std::string schedule_constant(const SceneSchedule& schedule)
{
    std::string out = "extern const SceneSchedule RELEASE_SCHEDULE = {\n    {";
    for (uint32_t i = 0; i < schedule.count; i++)
        out += std::string(i == 0 ? "" : ", ") + "{" + std::to_string(schedule.switches[i].order) +
               ", scene_named(\"" + SCENE_PAGE_NAMES[schedule.switches[i].scene] + "\")}";
    return out + "},\n    " + std::to_string(schedule.count) + ",\n};\n";
}

} // namespace

std::string constants_source(const Release& release, const std::vector<uint8_t>& module,
                             const std::vector<uint8_t>& logo)
{
    // No path goes into a comment: a file name is data, and may hold what ends a comment.
    std::string out = "// The release's constants, made by make-release from its release file; "
                      "do not edit.\n#include <cstddef>\n#include <cstdint>\n\n"
                      "#include \"timeline/schedule.h\"\n\n";
    out += "extern const char WINDOW_TITLE[] = " + literal(release.title.value) + ";\n\n";
    out += pages_constant(release) + "\n";
    out += text_constant("SCROLL_MESSAGE", release.scroll) + "\n";
    out += schedule_constant(release.schedule) + "\n";
    out += "// The music.\n" + bytes_constant("RELEASE_MODULE", module) + "\n";
    out += "// The logo.\n" + bytes_constant("RELEASE_LOGO", logo);
    return out;
}
