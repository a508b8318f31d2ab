// Writes the fuzzer's seed corpus: small valid modules of all three formats that between
// them use every effect code, envelopes with sustain and loop, ping-pong and 16-bit
// samples, FLT8, S3M channel maps and loops. Usage: write-fuzz-corpus FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "support/module_writer.h"

namespace {

// The values run from -100 to 99 and so fit a signed byte: frame 0 gives -100, frame 5 gives 85,
// and frame 6 wraps to -78.
std::vector<int8_t> saw(int frames)
{
    std::vector<int8_t> out;
    for (int i = 0; i < frames; i++)
        out.push_back(static_cast<int8_t>((i * 37) % 200 - 100));
    return out;
}

XmInstrument xm_instrument(bool wide, uint8_t loop_type)
{
    XmInstrument instrument;
    // The number after the point list equals the number of points, 4 here and 3 in the panning
    // envelope, so the two have to change together.
    instrument.volume_envelope = {{{0, 64}, {4, 40}, {8, 56}, {20, 0}}, 4, 2, 1, 2, 0x7};
    instrument.panning_envelope = {{{0, 32}, {6, 0}, {12, 64}}, 3, 1, 0, 2, 0x7};
    instrument.vibrato_type = 2;
    instrument.vibrato_sweep = 3;
    instrument.vibrato_depth = 6;
    instrument.vibrato_rate = 20;
    instrument.fadeout = 2048;
    // XM states these in bytes, so one header suits both variants: 64 frames of 8 bits or 32
    // frames of 16 bits. The loop ends at 16 + 32 = 48, inside the data.
    XmSample sample{.length = 64, .loop_start = 16, .loop_length = 32, .type = loop_type};
    if (wide) {
        std::vector<int16_t> frames;
        for (int8_t v : saw(32))
            frames.push_back(static_cast<int16_t>(v * 300));
        // Or-ed in, so that the loop type in the low bits survives next to the 16-bit mark.
        sample.type |= 0x10;
        sample.data = xm_delta16(frames);
    } else {
        sample.data = xm_delta8(saw(64));
    }
    instrument.samples = {sample};
    return instrument;
}

// Every XM effect letter with a few parameters, on a steady stream of notes.
Bytes xm_effects(bool amiga)
{
    XmModule song;
    song.channels = 4;
    // Bit 0 selects the linear frequency table; clearing it selects Amiga periods.
    song.flags = amiga ? 0 : 1;
    song.song_length = 4;
    song.orders[0] = 0, song.orders[1] = 1, song.orders[2] = 2, song.orders[3] = 0;
    // 0xB and 0xD are not in the list, because a jump or break in the first channel would end the
    // pattern early. The last channel puts 0xB on the final row instead.
    constexpr uint8_t EFFECTS[] = {0x0, 0x1, 0x2, 0x3,  0x4,  0x5,  0x6,  0x7,  0x8,  0x9,  0xA,
                                   0xC, 0xE, 0xF, 0x10, 0x11, 0x14, 0x15, 0x19, 0x1B, 0x1D, 0x21};
    constexpr uint8_t PARAMS[] = {0x00, 0x01, 0x12, 0x47, 0x8F, 0xF3, 0x3F, 0xC4};
    for (int p = 0; p < 3; p++) {
        std::vector<XmCell> cells;
        for (int row = 0; row < 64; row++) {
            int i = p * 64 + row;
            uint8_t effect = EFFECTS[i % sizeof EFFECTS];
            // The parameter changes every third row while the effect changes on each row, so an
            // effect returns with other parameters: 0x3 gets 0x01 at i = 3, 0x00 at i = 25 and
            // 0xC4 at i = 47.
            uint8_t param = PARAMS[(i / 3) % sizeof PARAMS];
            // For the extended effect the high digit picks the sub-effect, so it gets a parameter
            // of its own: i = 12 gives 0xC2.
            if (effect == 0xE) param = static_cast<uint8_t>((i % 16) << 4 | (i % 5));
            uint8_t note = row % 4 == 0 ? static_cast<uint8_t>(30 + i % 40) : 0;
            cells.push_back({note, static_cast<uint8_t>(1 + i % 2), 0, effect, param});
            // Note 97 is key off. The volume byte steps by 7 through 0x10 to 0xFF and so stays out
            // of the values below 0x10.
            cells.push_back({static_cast<uint8_t>(row % 8 == 2 ? 97 : 0), 0,
                             static_cast<uint8_t>(0x10 + (i * 7) % 0xF0), 0x4, 0x34});
            // Most rows pass 0, which makes the glide go on with the speed it remembers from the
            // last 0x10.
            cells.push_back({static_cast<uint8_t>(row % 3 == 0 ? 40 + row % 12 : 0), 2, 0, 0x3,
                             static_cast<uint8_t>(row % 5 == 0 ? 0x10 : 0)});
            cells.push_back({0, 0, 0, static_cast<uint8_t>(row == 63 ? 0xB : 0xE),
                             static_cast<uint8_t>(row == 63 ? 3 : (row % 16 == 0 ? 0x60 : 0x00))});
        }
        song.patterns.push_back({64, xm_pack(cells)});
    }
    // The order matters to the cells, which name instruments by number: 1 is 8-bit with a forward
    // loop, 2 is 16-bit with a ping-pong loop.
    song.instruments = {xm_instrument(false, 1), xm_instrument(true, 2)};
    return write_xm(song);
}

// Loops, delays, breaks, jumps and note delays that move the row flow around.
Bytes xm_row_flow()
{
    XmModule song;
    song.channels = 2;
    song.song_length = 3;
    song.orders[0] = 0, song.orders[1] = 1, song.orders[2] = 0;
    // Cells lie row by row, so 2 * row + channel is the index; cells[2 * 4 + 1] is row 4, second
    // channel.
    std::vector<XmCell> cells(32 * 2);
    cells[0] = {49, 1, 0, 0xE, 0x60};
    // Closes the loop opened by 0x60 on row 0 and asks for two repeats, so rows 0 to 3 are played
    // three times.
    cells[2 * 3] = {52, 1, 0, 0xE, 0x62};
    cells[2 * 4 + 1] = {56, 1, 0, 0xE, 0xE2};
    cells[2 * 5] = {0, 0, 0, 0xE, 0xD3};
    cells[2 * 6 + 1] = {60, 1, 0, 0xE, 0x93};
    cells[2 * 7] = {0, 0, 0, 0xF, 0x01};
    cells[2 * 8] = {0, 0, 0, 0xF, 0x90};
    // The break parameter is read as decimal digits, so 0x40 means row 40. The next pattern has
    // only 16 rows, which tests a target beyond its end.
    cells[2 * 9] = {0, 0, 0, 0xD, 0x40};
    song.patterns.push_back({32, xm_pack(cells)});
    std::vector<XmCell> second(16 * 2);
    // A loop end with no loop start before it in this pattern.
    second[0] = {61, 1, 0, 0xE, 0x61};
    second[2 * 2] = {0, 0, 0, 0xE, 0x61};
    second[2 * 15] = {0, 0, 0, 0xB, 0x01};
    // The jump and the break share row 15 on different channels, so the player has to combine both
    // in one row change.
    second[2 * 15 + 1] = {0, 0, 0, 0xD, 0x05};
    song.patterns.push_back({16, xm_pack(second)});
    song.instruments = {xm_instrument(false, 2)};
    return write_xm(song);
}

// Every classic effect and E sub-effect on a 6-channel MOD.
Bytes mod_effects(const std::string& signature, int channels)
{
    // The channel count sets the stride of the cells and has to agree with the signature, as in
    // "6CHN" with 6.
    ModModule song;
    song.signature = signature;
    song.channels = static_cast<uint8_t>(channels);
    song.song_length = 2;
    song.orders[0] = 0, song.orders[1] = 1;
    // MOD counts in words of two bytes: 32 words are 64 frames, hence the doubled length passed to
    // saw. The loop ends at word 8 + 16 = 24. Finetune is a signed 4-bit value, so 0x0F means -1.
    song.samples[0] = {.length_words = 32,
                       .finetune = 0x0F,
                       .volume = 64,
                       .loop_start_words = 8,
                       .loop_length_words = 16};
    song.samples[1] = {.length_words = 40, .finetune = 0x07, .volume = 48};
    for (ModSample* sample : {&song.samples[0], &song.samples[1]})
        for (int8_t v : saw(2 * sample->length_words))
            sample->data.push_back(static_cast<uint8_t>(v));
    // 856 and 113 are the ends of the classic three-octave range, and 907 lies beyond it.
    constexpr uint16_t PERIODS[] = {856, 428, 214, 113, 907, 320};
    for (int p = 0; p < 2; p++) {
        std::vector<ModCell> cells(64 * channels);
        for (int row = 0; row < 64; row++) {
            int i = p * 64 + row;
            uint8_t effect = static_cast<uint8_t>(i % 16);
            // The sub-effect moves on by one each time 0xE comes round: i = 14 gives 0x02 and i =
            // 30 gives 0x12.
            uint8_t param = effect == 0xE ? static_cast<uint8_t>((i / 16 % 16) << 4 | 2)
                                          : static_cast<uint8_t>((i * 29) % 256);
            if (effect == 0xB || effect == 0xD) param = static_cast<uint8_t>(row == 63);
            if (effect == 0xF) param = static_cast<uint8_t>(row % 2 ? 4 : 0x7D);
            cells[row * channels] = {PERIODS[i % 6], static_cast<uint8_t>(1 + i % 2), effect,
                                     param};
            // The second channel gives an instrument number without a note on every seventh row.
            // Channels after it stay empty.
            cells[row * channels + 1] = {0, static_cast<uint8_t>(row % 7 == 0), 0xA, 0x00};
        }
        song.patterns.push_back(cells);
    }
    return write_mod(song);
}

// S3M with a packed channel map, unplayable channels, every command letter and loops.
Bytes s3m_effects(bool stereo, bool pan_table)
{
    S3mModule song;
    // 254 is a marker to skip and 255 ends the song. The 7 after it names a pattern that does not
    // exist and must not be played.
    song.orders = {0, 254, 1, 0, 255, 7};
    // Values 0 to 7 are left channels and 8 to 15 right ones. 20 is not a sample channel, so the
    // channels after it move down when the map is packed.
    song.channel_settings = {0, 8, 1, 9, 20, 3, 0};
    // The top bit selects stereo; the volume in the low bits is 0x30 either way.
    song.master_volume = stereo ? 0xB0 : 0x30;
    song.pan_marker = pan_table ? 0xFC : 0;
    // Bit 0x20 marks an entry as valid, so odd channels get pan 0xA and even ones fall back to
    // their default.
    for (int c = 0; c < 32; c++)
        song.pan_table[c] = static_cast<uint8_t>(c % 2 ? 0x2A : 0x05);
    song.flags = 0x40;
    S3mSample loop8{.length = 48, .loop_begin = 8, .loop_end = 40, .flags = 1, .c2_speed = 8000};
    for (int8_t v : saw(48))
        loop8.data.push_back(static_cast<uint8_t>(v));
    S3mSample loop16{.length = 96, .loop_begin = 16, .loop_end = 80, .flags = 5, .c2_speed = 22050};
    for (int8_t v : saw(48)) {
        // The low byte comes first and is zero, which makes a 16-bit value of v * 256.
        loop16.data.push_back(0);
        loop16.data.push_back(static_cast<uint8_t>(v));
    }
    // The third instrument is not a sample, yet every third event names it, so the loader and
    // player must cope with one that has no data.
    song.instruments = {loop8, loop16, {.type = 2, .length = 16}};
    for (int p = 0; p < 2; p++) {
        std::vector<S3mEvent> events;
        for (uint8_t row = 0; row < 64; row++) {
            int i = p * 64 + row;
            uint8_t command = static_cast<uint8_t>(1 + i % 26);
            // Every third event passes 0, which exercises the commands that then reuse an earlier
            // parameter.
            uint8_t param = static_cast<uint8_t>(i % 3 == 0 ? 0 : (i * 41) % 256);
            if (command == s3m_command('S')) param = static_cast<uint8_t>((i % 16) << 4 | 1);
            // A is the speed command. A large value would spend the limited number of ticks in
            // exercise_module on very few rows.
            if (command == s3m_command('A') && param > 20) param = 3;
            // 254 is a note cut. Other notes hold the octave in the high digit and the semitone in
            // the low one: row 7 gives 0x67. The volume stays within 0 to 64.
            events.push_back(
                {row, static_cast<uint8_t>(i % 7), S3M_NOTE | S3M_VOLUME | S3M_COMMAND,
                 static_cast<uint8_t>(row % 5 == 4 ? 254 : 0x30 + row % 12 + (row % 4) * 16),
                 static_cast<uint8_t>(1 + i % 3), static_cast<uint8_t>(i % 65), command, param});
        }
        // The loop start is on channel index 1 and both loop ends are on index 3, which tests
        // whether the loop state is shared between channels.
        events.push_back({10, 1, S3M_COMMAND, 0, 0, 0, s3m_command('S'), 0xB0});
        events.push_back({12, 3, S3M_COMMAND, 0, 0, 0, s3m_command('S'), 0xB2});
        events.push_back({13, 3, S3M_COMMAND, 0, 0, 0, s3m_command('S'), 0xB1});
        // The loop events were appended last but belong to rows 10 to 13. Collecting by row puts
        // them in place and keeps the original order within a row.
        std::vector<S3mEvent> sorted;
        for (uint8_t row = 0; row < 64; row++)
            for (const S3mEvent& event : events)
                if (event.row == row) sorted.push_back(event);
        song.patterns.push_back(s3m_pack(sorted));
    }
    return write_s3m(song);
}

bool write_file(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition, so the file is closed even after a short write. It also
    // flushes, so a full disk may show up only here.
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-fuzz-corpus FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // All seeds are built in memory before the first is written. The folder has to exist already,
    // because fopen does not create it.
    const std::pair<const char*, Bytes> seeds[] = {
        {"small.xm", small_xm_song()},
        {"effects-linear.xm", xm_effects(false)},
        {"effects-amiga.xm", xm_effects(true)},
        {"row-flow.xm", xm_row_flow()},
        {"small.mod", small_mod_song()},
        {"flt8.mod", small_flt8_song()},
        {"effects-mk.mod", mod_effects("M.K.", 4)},
        {"effects-6chn.mod", mod_effects("6CHN", 6)},
        {"effects-12ch.mod", mod_effects("12CH", 12)},
        {"small.s3m", small_s3m_song()},
        {"effects-stereo.s3m", s3m_effects(true, false)},
        {"effects-pan.s3m", s3m_effects(true, true)},
        {"effects-mono.s3m", s3m_effects(false, false)},
    };
    for (const auto& [name, bytes] : seeds) {
        // Stops at the first failure; files written before it stay in the folder.
        if (!write_file(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "write-fuzz-corpus: cannot write %s/%s\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}
