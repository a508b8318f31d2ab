// The texts against the picture: every page laid out as the intro lays it out, its lines
// within the picture's width and the band between the logo and the scroller; the tables'
// dot leaders flush with their width; the scroll message one line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "make_release.h"

namespace {

SourcePosition at_character(const TextBlock& block, size_t line, size_t index)
{
    return {block.line_numbers[line], static_cast<uint32_t>(TEXT_COLUMN + index)};
}

// A place on the picture, to the hundredth of a pixel it is computed in.
std::string pixels(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
    return out;
}

// A length in pixels, in whole ones: what runs over by a part of a pixel still runs over.
std::string whole_pixels(float value)
{
    return std::to_string(static_cast<uint64_t>(std::ceil(value)));
}

// A line whose last drawn character ends beyond x 1024 is cut off by the picture's edge. The
// block is centred on its widest line, so it is that line which is too long.
void check_width(Release& release, const TextBlock& page, float origin_x)
{
    for (size_t j = 0; j < page.lines.size(); j++) {
        const std::string& line = page.lines[j];
        size_t last = line.find_last_not_of(' ');
        if (last == std::string::npos) continue;
        float right = origin_x + PAGE_ADVANCE * static_cast<float>(last + 1);
        if (right <= static_cast<float>(WINDOW_WIDTH)) continue;
        size_t first_out = 0;
        while (origin_x + PAGE_ADVANCE * static_cast<float>(first_out + 1) <=
               static_cast<float>(WINDOW_WIDTH))
            first_out++;
        float over = right - static_cast<float>(WINDOW_WIDTH);
        // Each character taken off moves the page's centre half a character; so would each of
        // the line's trailing spaces taken off too, which the count covers.
        int characters = static_cast<int>(std::ceil(over / (0.5f * PAGE_ADVANCE))) +
                         static_cast<int>(line.size() - (last + 1));
        add_problem(release, at_character(page, j, first_out),
                    "the line runs " + whole_pixels(over) +
                        " pixels past the picture's right edge: the page is centred on its "
                        "widest line, so take at least " +
                        std::to_string(characters) + " characters off it");
    }
}

bool block_fits(uint32_t newlines)
{
    PageMeasure measure = {0, newlines};
    float top = page_origin_y(measure);
    float bottom = top + PAGE_LINE_HEIGHT * static_cast<float>(newlines) +
                   static_cast<float>(GLYPH_HEIGHT * PAGE_SCALE);
    return top >= PAGE_BAND_TOP && bottom <= PAGE_BAND_BOTTOM;
}

// Lines are drawn 36 pixels apart around the picture's middle; a page of too many lines
// reaches into the logo above or the scroller below.
void check_height(Release& release, const TextBlock& page, float origin_y)
{
    uint32_t most = 0;
    while (block_fits(most + 1))
        most++;
    for (size_t j = 0; j < page.lines.size(); j++) {
        if (page.lines[j].find_first_not_of(' ') == std::string::npos) continue;
        float top = origin_y + PAGE_LINE_HEIGHT * static_cast<float>(j);
        float bottom = top + static_cast<float>(GLYPH_HEIGHT * PAGE_SCALE);
        if (top >= PAGE_BAND_TOP && bottom <= PAGE_BAND_BOTTOM) continue;
        add_problem(release, at_character(page, j, 0),
                    "the page is too tall: its " + std::to_string(page.lines.size()) +
                        " lines leave the band between the logo and the scroller (y " +
                        pixels(PAGE_BAND_TOP) + " to " + pixels(PAGE_BAND_BOTTOM) +
                        "), which holds " + std::to_string(most + 1) + " lines");
        return;
    }
}

// A line as the picture draws it: trailing spaces draw nothing, so a table's width and a
// row's end are those of the text without them.
std::string drawn(const std::string& line)
{
    size_t last = line.find_last_not_of(' ');
    return last == std::string::npos ? "" : line.substr(0, last + 1);
}

// A table line: a label, a run of dots and a value. Where the dots begin and where the value
// begins, or npos.
struct TableLine {
    size_t dots;
    size_t value;
};

TableLine table_line(const std::string& line)
{
    size_t dots = line.find('.');
    size_t value = dots == std::string::npos ? dots : line.find_first_not_of('.', dots);
    return {dots, value};
}

// The narrowest the table can be: its widest label and value with one dot between them.
size_t narrowest_table(const TextBlock& page)
{
    size_t narrowest = drawn(page.lines[0]).size();
    for (size_t j = 1; j < page.lines.size(); j++) {
        const std::string line = drawn(page.lines[j]);
        TableLine parts = table_line(line);
        if (parts.dots == std::string::npos || parts.dots == 0 || parts.value == std::string::npos)
            continue;
        narrowest = std::max(narrowest, line.size() - (parts.value - parts.dots) + 1);
    }
    return narrowest;
}

// A table line is a label, a run of dots and a value whose last character is drawn flush with
// the table's width, the drawn length of its first line (the heading). Each message says how
// to mend the line; where only a wider table mends it, the width is the one every line of the
// table fits in. Trailing spaces draw nothing, so they count for no width here.
void check_table(Release& release, const TextBlock& page)
{
    if (page.lines.empty()) return;
    const size_t width = drawn(page.lines[0]).size();
    const std::string example = "Label.....Value";
    const std::string heading_spaces =
        width < page.lines[0].size() ? ", its trailing spaces left out" : "";
    for (size_t j = 1; j < page.lines.size(); j++) {
        const std::string line = drawn(page.lines[j]);
        if (line.empty()) continue;
        TableLine parts = table_line(line);
        size_t dots = parts.dots, value = parts.value;
        if (dots == std::string::npos || dots == 0) {
            add_problem(release, at_character(page, j, 0),
                        "a table line is a label, a run of dots and a value, as in \"" + example +
                            "\"");
            continue;
        }
        if (value == std::string::npos) {
            add_problem(release, at_character(page, j, line.size()),
                        "the dot leader runs to the end of the line: the value is missing");
            continue;
        }
        if (line.size() == width) continue;
        const std::string spaces =
            line.size() < page.lines[j].size() ? ", its trailing spaces left out" : "";
        const std::string length =
            "the line is " + std::to_string(line.size()) + " characters" + spaces + ", ";
        const std::string table = " the table's width of " + std::to_string(width) +
                                  " (the length of its first line" + heading_spaces + ")";
        size_t dot_count = value - dots;
        if (line.size() < width) {
            size_t short_by = width - line.size();
            add_problem(release, at_character(page, j, line.size()),
                        length + std::to_string(short_by) + " fewer than" + table +
                            ": the dot leader needs " + std::to_string(short_by) + " more dot" +
                            (short_by == 1 ? "" : "s"));
        } else if (line.size() - width < dot_count) {
            size_t over = line.size() - width;
            add_problem(release, at_character(page, j, width),
                        length + std::to_string(over) + " more than" + table +
                            ": the dot leader needs " + std::to_string(over) + " dot" +
                            (over == 1 ? "" : "s") + " fewer");
        } else {
            size_t needed = line.size() - dot_count + 1;
            const size_t wider = narrowest_table(page);
            // A heading that wide, its newline counted, must still fit the picture.
            const bool fits = page_origin_x({static_cast<uint32_t>(wider + 1), 0}) +
                                  PAGE_ADVANCE * static_cast<float>(wider) <=
                              static_cast<float>(WINDOW_WIDTH);
            add_problem(release, at_character(page, j, width),
                        "the label and the value with one dot between them take " +
                            std::to_string(needed) + " characters, more than" + table +
                            ": shorten them by " + std::to_string(needed - width) +
                            (fits ? ", or make the first line " + std::to_string(wider) +
                                        " characters long without trailing spaces, which every "
                                        "line of the table fits, and give the other lines the "
                                        "dots that width needs"
                                  : " (no wider table fits the picture)"));
        }
    }
}

// The page is centred on its widest line as the picture counts it, trailing spaces included:
// spaces that make a line the widest move the whole page left, which is worth a warning.
void warn_trailing_spaces(Release& release, const TextBlock& page, const PageMeasure& measure)
{
    std::string trimmed;
    for (size_t j = 0; j < page.lines.size(); j++)
        trimmed += (j > 0 ? "\n" : "") + drawn(page.lines[j]);
    const PageMeasure without =
        measure_page(trimmed.c_str(), static_cast<uint32_t>(trimmed.size()));
    if (without.widest >= measure.widest) return;
    for (size_t j = 0; j < page.lines.size(); j++) {
        const size_t counted = page.lines[j].size() + (j + 1 < page.lines.size() ? 1 : 0);
        if (counted != measure.widest || drawn(page.lines[j]).size() == page.lines[j].size())
            continue;
        const size_t spaces = page.lines[j].size() - drawn(page.lines[j]).size();
        add_warning(release, at_character(page, j, drawn(page.lines[j]).size()),
                    "the line's " + std::to_string(spaces) + " trailing space" +
                        (spaces == 1 ? "" : "s") +
                        " make it the page's widest, and the page is centred on its widest "
                        "line: they move the whole page " +
                        std::to_string(8 * (measure.widest - without.widest)) +
                        " pixels left; take them off unless that is meant");
        return;
    }
}

} // namespace

void check_texts(Release& release)
{
    for (int scene = 0; scene < SCENE_COUNT; scene++) {
        const TextBlock& page = release.pages[scene];
        if (page.lines.empty()) continue;
        std::string text = block_text(page);
        PageMeasure measure = measure_page(text.c_str(), static_cast<uint32_t>(text.size()));
        check_width(release, page, page_origin_x(measure));
        check_height(release, page, page_origin_y(measure));
        warn_trailing_spaces(release, page, measure);
        if (scene == SCENE_RELEASE_INFO || scene == SCENE_CREDITS) check_table(release, page);
    }
    const TextBlock& scroll = release.scroll;
    if (scroll.lines.size() > 1)
        add_problem(release, {scroll.line_numbers[1], 1},
                    "the scroll message is one line, and this is a second one: join it to the "
                    "line before");
    size_t characters = 0;
    for (size_t j = 0; j < scroll.lines.size(); j++) {
        if (characters + scroll.lines[j].size() > MAX_SCROLL_CHARACTERS) {
            size_t total = characters;
            for (size_t k = j; k < scroll.lines.size(); k++)
                total += scroll.lines[k].size();
            add_problem(release, at_character(scroll, j, MAX_SCROLL_CHARACTERS - characters),
                        "the scroll message is " + std::to_string(total) +
                            " characters, more than the " + std::to_string(MAX_SCROLL_CHARACTERS) +
                            " it may be (one pass of that many takes over 18 minutes): take " +
                            std::to_string(total - MAX_SCROLL_CHARACTERS) + " character" +
                            (total - MAX_SCROLL_CHARACTERS == 1 ? "" : "s") +
                            " off it, from this one on");
            break;
        }
        characters += scroll.lines[j].size();
    }
}
