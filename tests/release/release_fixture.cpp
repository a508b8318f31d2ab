// The other release: see release_fixture.h.
#include "release_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Every page is short enough to type out at 30 positions a second, after the fade of the one
// before, with more than two seconds to spare in the time its order positions last. The
// release-information page holds a 17-character OS name, so its dots are fewer than today's.
const char OTHER_RELEASE[] = R"(# A release of another group, for the tests.
title Tessel Crew – Quillfern Disk #7
music song.xm
logo logo.bmp

page welcome
|   Hello again,
|it's Tessel Crew!

page presents
|Tessel Crew presents
|
|  Quillfern Disk 7

page release-info
|- RELEASE INFORMATION -
|OS....Tessaline OS 10.0
|Kernel......Brisk 6.2.1

page credits
|--- CREDITS ---
|Code.......Ulmo
|Music......Fenn

page greetings
|Grüße an
|Vub, Kelvane, Zörk,
|  Ædel, Brisk

page closing
|See you at
|Disk 8!

scroll
|Tessel Crew waves goodbye * Grüße an alle * See you.
)";

// Positions 0 and 1 are the opening, and in the second pass 1 is the closing; each other
// pair is one scene.
const std::vector<uint16_t> OTHER_SONG_ROWS = {16, 56, 48, 24, 64, 24, 40, 32, 56, 16};

// The blocks as the page layout centres them: x = 768 - 8 * widest, y = (768 - 36 * newlines)
// / 2, where a line that ends in a newline counts one more than its characters. ü, ß, ö and Æ
// are cells 0x81, 0xE1, 0x94 and 0x92 of code page 850.
const ShownPage OTHER_PAGES[6] = {
    {"welcome", "   Hello again,\nit's Tessel Crew!", 768 - 8 * 17, 366},
    {"presents", "Tessel Crew presents\n\n  Quillfern Disk 7", 768 - 8 * 21, 348},
    {"release-info", "- RELEASE INFORMATION -\nOS....Tessaline OS 10.0\nKernel......Brisk 6.2.1",
     768 - 8 * 24, 348},
    {"credits", "--- CREDITS ---\nCode.......Ulmo\nMusic......Fenn", 768 - 8 * 16, 348},
    {"greetings",
     "Gr\x81\xE1"
     "e an\nVub, Kelvane, Z\x94rk,\n  \x92"
     "del, Brisk",
     768 - 8 * 20, 348},
    {"closing", "See you at\nDisk 8!", 768 - 8 * 11, 366},
};

Bytes release_song(const std::vector<uint16_t>& rows, uint8_t restart)
{
    XmModule song;
    song.channels = 2;
    song.tempo = 3;
    song.bpm = 125;
    song.song_length = static_cast<uint16_t>(rows.size());
    song.restart_position = restart;
    for (size_t position = 0; position < rows.size(); position++) {
        std::vector<XmCell> cells(static_cast<size_t>(rows[position]) * song.channels);
        cells[0] = {static_cast<uint8_t>(49 + position), 1, 0, 0, 0}; // C-4 and up
        song.patterns.push_back({rows[position], xm_pack(cells)});
        song.orders[position] = static_cast<uint8_t>(position);
    }
    std::vector<int8_t> square(32);
    for (size_t i = 0; i < square.size(); i++)
        square[i] = i < 16 ? 40 : -40;
    XmInstrument instrument;
    XmSample sample;
    sample.length = static_cast<uint32_t>(square.size());
    sample.loop_length = sample.length;
    sample.type = 1; // forward loop
    sample.data = xm_delta8(square);
    instrument.samples = {sample};
    song.instruments = {instrument};
    return write_xm(song);
}

namespace {

// The headers of an uncompressed bottom-up BMP whose palette and padded rows follow.
Bytes bmp_headers(int width, int height, int bits, uint32_t palette_entries)
{
    uint32_t row_bytes = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
    uint32_t offset = 14 + 40 + 4 * palette_entries;
    Bytes b;
    put_text(b, 0, "BM");
    put_u32le(b, 2, offset + row_bytes * static_cast<uint32_t>(height));
    put_u32le(b, 10, offset);
    put_u32le(b, 14, 40);
    put_u32le(b, 18, static_cast<uint32_t>(width));
    put_u32le(b, 22, static_cast<uint32_t>(height));
    put_u16le(b, 26, 1);
    put_u16le(b, 28, static_cast<uint16_t>(bits));
    put_u32le(b, 34, row_bytes * static_cast<uint32_t>(height));
    put_u32le(b, 46, palette_entries);
    b.resize(offset);
    return b;
}

} // namespace

Bytes other_logo()
{
    constexpr int WIDTH = 302, HEIGHT = 64;
    Bytes b = bmp_headers(WIDTH, HEIGHT, 8, 3);
    const uint8_t palette[3][4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {32, 176, 232, 0}};
    for (int i = 0; i < 3; i++)
        for (int c = 0; c < 4; c++)
            put_u8(b, 54 + 4 * i + c, palette[i][c]); // blue, green, red, unused
    for (int row = HEIGHT - 1; row >= 0; row--) {     // bottom-up
        for (int x = 0; x < WIDTH + 2; x++) {
            bool frame = x < 2 || x >= WIDTH - 2 || row < 2 || row >= HEIGHT - 2;
            bool bar = x >= 20 && x < WIDTH - 20 && row >= 20 && row < 44;
            b.push_back(x >= WIDTH ? 0 : frame ? 1 : bar ? 2 : 0);
        }
    }
    return b;
}

Bytes black_bmp24(int width, int height)
{
    Bytes b = bmp_headers(width, height, 24, 0);
    b.resize(b.size() + (static_cast<size_t>(width) * 3 + 3) / 4 * 4 * height, 0);
    return b;
}

bool write_bytes(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolRun run_tool(const std::string& command, const std::string& dir)
{
    std::string out = dir + "/stdout", err = dir + "/stderr";
    int status = std::system((command + " >'" + out + "' 2>'" + err + "' </dev/null").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

bool write_other_release(const std::string& dir)
{
    std::string text = OTHER_RELEASE;
    return write_bytes(dir + "/release.txt", Bytes(text.begin(), text.end())) &&
           write_bytes(dir + "/song.xm", release_song(OTHER_SONG_ROWS)) &&
           write_bytes(dir + "/logo.bmp", other_logo());
}
