// intro-render end to end: --info and --dump on written modules, bad files and arguments,
// the WAV and raw outputs against the engine's own frames, the trace, and failed writes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "assets/release.h"
#include "intro_render.h"
#include "player/player.h"
#include "support/module_writer.h"
#include "support/scratch_test.h"

namespace {

// What one run of the tool left behind. status is the exit status, or -1 when the shell itself did
// not exit normally; out stays empty when the run sent standard output somewhere other than the
// scratch file.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, the same as
// an empty file, so a test that needs to know the file exists must check a status or a size too.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test writes its modules into the scratch folder, runs the real program through the shell
// and compares what it printed or wrote. Runs share the files stdout and stderr there, so run
// copies their text into its result before the next run overwrites them.
class RenderTool : public ScratchTest {
  protected:
    // Gives back the path for use in a command line. The stream closes as the method returns, so
    // the bytes are in the file before the tool is started. A name used twice replaces the earlier
    // file.
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // Runs the tool with arguments already quoted as the shell needs them.
    ToolRun run(const std::string& arguments, const std::string& stdout_to = "") const
    {
        // This path goes into the command without quotes, unlike the tool's own path and the error
        // file, so it must hold no spaces or other characters that mean something to the shell.
        std::string out = stdout_to.empty() ? path("stdout") : stdout_to;
        std::string command = std::string("'") + INTRO_RENDER_PATH + "' " + arguments + " >" + out +
                              " 2>'" + path("stderr") + "' </dev/null";
        // A tool killed by a signal comes back either as the shell's status above 128 or, if the
        // shell replaced itself with the tool, as -1. Neither can be mistaken for the 0, 1 or 2
        // that the tests expect.
        int status = std::system(command.c_str());
        ToolRun result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", read_file(path("stderr"))};
        // Output sent elsewhere is not read back: /dev/full yields zero bytes without end when
        // read, so reading it here would never finish.
        if (stdout_to.empty()) result.out = read_file(out);
        return result;
    }
};

// Counts newlines, not pieces of text: a message without its final newline counts as 0, so a check
// for one line also checks that the line is ended.
int line_count(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A tool's output as lines, with nothing after its last newline.
std::vector<std::string> output_lines(const std::string& text)
{
    // Blank lines are kept, and empty text gives no lines at all. Callers take the first line with
    // at(0), which then throws and fails the test instead of reading past the end.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The frames render_frame adds into a zeroed frame, straight from the engine.
std::vector<float> engine_frames(const Bytes& bytes, int frames)
{
    // Returns two floats for each frame, so 3000 frames give 6000 values. When the module does not
    // load, the result is empty and the callers' size check stops them before they compare
    // contents.
    LoadResult loaded = load_player(bytes.data(), bytes.size());
    EXPECT_NE(loaded.player, nullptr);
    if (loaded.player == nullptr) return {};
    start_playback(*loaded.player);
    std::vector<float> out;
    for (int i = 0; i < frames; i++) {
        float frame[2] = {0.0f, 0.0f};
        render_frame(*loaded.player, frame);
        out.insert(out.end(), {frame[0], frame[1]});
    }
    free_player(loaded.player);
    return out;
}

std::vector<float> floats_of(const std::string& bytes)
{
    // Copied with memcpy because a string's bytes need not be aligned for floats. The values are
    // taken in the machine's own byte order, and up to three bytes left over at the end are
    // dropped.
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

uint32_t u32_at(const std::string& bytes, size_t at)
{
    // Builds the value from the last byte down, as WAV stores the lowest byte first: 80 BB 00 00
    // becomes 0, 0, 0xBB, then 0xBB80, which is 48000. The cast to uint8_t matters where char is
    // signed: 0x80 would otherwise widen to 0xFFFFFF80 and set all the upper bits.
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint16_t u16_at(const std::string& bytes, size_t at)
{
    // Both bytes are made unsigned first, for the same reason as in u32_at. The shift then works
    // on an int, so the high byte is not lost: 03 00 gives 3 and 08 01 gives 264.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// ---- checksums ----

TEST(Crc32, MatchesTheStandardCheckValues)
{
    const char* check = "123456789";
    EXPECT_EQ(crc32_update(0, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    // No bytes leave the running value as it was, and the null pointer must not be read.
    EXPECT_EQ(crc32_update(0, nullptr, 0), 0u);
    const int16_t frame = 0x0102; // taken as the bytes 02 01
    // The count is in 16-bit values, not bytes: 1 here covers two bytes.
    EXPECT_EQ(crc32_frames(&frame, 1), 0x04E840EBu);
}

// ---- --info ----

TEST_F(RenderTool, InfoPrintsTheFormatAndSizesOfEachKind)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* format;
    };
    const Case cases[] = {{"song.xm", small_xm_song(), "XM"},
                          {"song.mod", small_mod_song(), "MOD"},
                          {"song.flt8", small_flt8_song(), "MOD_FLT8"},
                          {"song.s3m", small_s3m_song(), "S3M"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedModule loaded = load_bytes(c.bytes);
        ASSERT_NE(loaded.player, nullptr);
        const ModuleSize& s = loaded.size;
        // The expected text is built from the sizes the loader reports, so this checks that the
        // tool prints them faithfully, not that the sizes themselves are right. The int{}
        // conversions matter because a stream prints a one-byte integer as a character.
        std::ostringstream want;
        want << "format " << c.format << "\nblock_size " << s.block_size << "\ntotal_rows "
             << s.total_rows << "\ntotal_frames " << s.total_frames << "\npattern_count "
             << s.pattern_count << "\nsample_count " << s.sample_count << "\nsong_length "
             << s.song_length << "\nchannel_count " << int{s.channel_count} << "\ninstrument_count "
             << int{s.instrument_count} << "\n";
        ToolRun r = run("--info '" + write(c.name, c.bytes) + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, want.str());
        EXPECT_EQ(r.err, "");
    }
}

// The built-in module is the release's music, whatever its format.
TEST_F(RenderTool, InfoWithoutAFileDescribesTheBuiltInModule)
{
    Bytes builtin(RELEASE_MODULE, RELEASE_MODULE + RELEASE_MODULE_SIZE);
    ToolRun with_file = run("--info '" + write("builtin", builtin) + "'");
    ToolRun without = run("--info");
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.out, with_file.out);
    // Guards against both runs agreeing on nothing: two empty outputs would pass the comparison
    // above.
    EXPECT_EQ(output_lines(without.out).at(0).substr(0, 7), "format ");
}

// ---- --dump ----

TEST_F(RenderTool, DumpPrintsTheWholeModelInItsFixedForm)
{
    XmModule song;
    song.channels = 1;
    // Two rows of one channel, the second empty. The dump must still say rows 2 but print a line
    // for row 0 alone. The volume, effect and parameter come out in hexadecimal (40, 0c, 20), the
    // note and instrument in decimal.
    song.patterns.push_back({2, xm_pack({{49, 1, 0x40, 0xC, 0x20}, {}})});
    // The map counts keys from 0 and the dump from 1, so entries 48 to 95 print as 49-96. They
    // point at sample 1 while the instrument holds just sample 0, hence "none"; the entries left
    // at 0 print as 1-48:0.
    XmInstrument instrument;
    for (int i = 48; i < 96; i++)
        instrument.sample_map[i] = 1; // no such sample
    instrument.volume_envelope = {{{0, 64}, {10, 32}}, 2, 1, 0, 0, 3};
    instrument.fadeout = 256;
    instrument.vibrato_type = 1;
    instrument.vibrato_sweep = 2;
    instrument.vibrato_depth = 3;
    instrument.vibrato_rate = 4;
    instrument.samples = {{.length = 4,
                           .volume = 48,
                           .finetune = -20,
                           .panning = 100,
                           .relative_note = 2,
                           .data = xm_delta8({0, 64, -64, 127})}};
    song.instruments = {instrument};

    // All 256 entries of the order table are printed, although the song is one order long.
    std::string orders = "orders";
    for (int i = 0; i < 256; i++)
        orders += " 0";
    // The text shows the loaded model, not the file's raw fields: vibrato type 1 appears as 2 and
    // finetune -20 as -3, while the relative note stays 2. The same checksum stands twice because
    // the single sample makes up all of the sample data.
    const std::string want =
        "format XM\n"
        "song_length 1 restart_position 0 pattern_count 1 sample_count 1 channel_count 1 "
        "instrument_count 1 row_count 2 sample_data_length 4\n"
        "initial_speed 6 initial_bpm 125 initial_global_volume 64 amiga_periods 0 "
        "fast_volume_slides 0 repeat_limit 0\n" +
        orders +
        "\n"
        "initial_panning 128\n"
        "pattern 0 first_row 0 rows 2\n"
        "  row 0 ch 0 note 49 ins 1 vol 40 eff 0c param 20\n"
        "instrument 1 fadeout 256 vibrato type 2 sweep 2 depth 3 rate 4\n"
        "  sample_map 1-48:0 49-96:none\n"
        "  volume_envelope points 2 sustain 1 loop 0 0 : 0,64 10,32\n"
        "  panning_envelope points 0 sustain 0 loop 0 0 :\n"
        "sample 0 data_offset 0 length 4 loop_length 0 ping_pong 0 volume 48 panning 100 "
        "finetune -3 relative_note 2 crc32 6cc47dcd\n"
        "sample_data length 4 crc32 6cc47dcd\n";
    ToolRun r = run("--dump '" + write("tiny.xm", write_xm(song)) + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
}

TEST_F(RenderTool, DumpAgreesWithTheLoadedModelForEachKind)
{
    const std::pair<const char*, Bytes> cases[] = {{"MOD", small_mod_song()},
                                                   {"MOD_FLT8", small_flt8_song()},
                                                   {"S3M", small_s3m_song()},
                                                   {"XM", small_xm_song()}};
    for (const auto& [format, bytes] : cases) {
        SCOPED_TRACE(format);
        LoadedModule loaded = load_bytes(bytes);
        ASSERT_NE(loaded.player, nullptr);
        const Player& p = *loaded.player;
        ToolRun r = run("--dump '" + write("song", bytes) + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = output_lines(r.out);
        EXPECT_EQ(lines.at(0), std::string("format ") + format);
        // rfind with position 0 matches at the start of a line only. The trailing space in each
        // prefix also matters: "sample " does not count the closing sample_data line, and the
        // indented sample_map lines do not match either.
        int patterns = 0, instruments = 0, samples = 0, cells = 0;
        for (const std::string& line : lines) {
            patterns += line.rfind("pattern ", 0) == 0;
            instruments += line.rfind("instrument ", 0) == 0;
            samples += line.rfind("sample ", 0) == 0;
            cells += line.rfind("  row ", 0) == 0;
        }
        int non_empty = 0;
        // The dump leaves out empty cells, so the model's cells are counted the same way: the OR
        // of the five fields is zero only when every one of them is zero.
        for (size_t i = 0; i < size_t{p.row_count} * p.channel_count; i++) {
            const PatternSlot& s = p.slots[i];
            non_empty += (s.note | s.instrument | s.volume | s.effect | s.param) != 0;
        }
        EXPECT_EQ(patterns, p.pattern_count);
        EXPECT_EQ(instruments, p.instrument_count);
        EXPECT_EQ(samples, p.sample_count);
        EXPECT_EQ(cells, non_empty);
        char total[64];
        // Eight digits with leading zeros, so a checksum below 0x10000000 still matches the tool's
        // text. The longest possible line, with a ten-digit length, is 44 characters and fits the
        // buffer.
        std::snprintf(total, sizeof total, "sample_data length %u crc32 %08x", p.sample_data_length,
                      crc32_frames(p.sample_data, p.sample_data_length));
        EXPECT_EQ(lines.back(), total);
    }
}

// ---- bad files and arguments ----

TEST_F(RenderTool, RefusesBadFilesWithOneLineAndStatus1)
{
    Bytes cut_mod = small_mod_song();
    cut_mod.resize(1100); // shorter than its sample data
    Bytes garbage(2000, 0x55);
    mkdir(path("folder").c_str(), 0755);
    const std::pair<std::string, std::string> cases[] = {
        {"empty", write("empty.xm", {})},         {"directory", path("folder")},
        {"missing", path("missing.xm")},          {"unrecognised", write("garbage.mod", garbage)},
        {"truncated", write("cut.mod", cut_mod)},
    };
    for (const auto& [name, file] : cases) {
        // These arguments are valid in themselves, with a length and a .wav name, so the module is
        // the sole cause of the failure: status 1, where bad arguments would give 2.
        const std::string render = "--frames 100 --out '" + path("out.wav") + "' ";
        for (const std::string& mode : {std::string("--info "), std::string("--dump "), render}) {
            SCOPED_TRACE(name + " with " + mode);
            ToolRun r = run(mode + "'" + file + "'");
            EXPECT_EQ(r.status, 1);
            // Nothing may be printed before the module is known to load, not even a first line of
            // --info or --dump.
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(line_count(r.err), 1) << r.err;
            EXPECT_EQ(r.err.rfind("intro-render: ", 0), 0u) << r.err;
        }
    }
}

TEST_F(RenderTool, RefusesAnUnreadableFile)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::string file = write("locked.xm", small_xm_song());
    // The mode is taken away after writing, as the file could not be filled otherwise.
    chmod(file.c_str(), 0);
    ToolRun r = run("--info '" + file + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(line_count(r.err), 1) << r.err;
}

TEST_F(RenderTool, ExplainsBadArgumentsWithStatus2)
{
    std::string song = "'" + write("song.xm", small_xm_song()) + "'";
    // Some of these parse as numbers and must still be refused: nan is no length, 1e30 seconds is
    // out of range, and 99999999999999999999 is more than 64 bits hold (about 1.8e19). Others are
    // well formed but incomplete: a length without an output, or an output without a length.
    const std::string cases[] = {
        "",
        "--bogus",
        "--info --dump",
        "--info --seconds 1 --out x.wav",
        "--seconds",
        "--seconds -1 --out x.wav",
        "--seconds abc --out x.wav",
        "--seconds nan --out x.wav",
        "--seconds 1e30 --out x.wav",
        "--frames 1.5 --out x.wav",
        "--frames -3 --out x.wav",
        "--frames 99999999999999999999 --out x.wav",
        "--frames 10 --frames 20 --out x.wav",
        "--frames 10 --out x.mp3",
        "--frames 10",
        "--out x.wav",
        song + " " + song + " --info",
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        ToolRun r = run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: intro-render"), std::string::npos) << r.err;
    }
}

TEST_F(RenderTool, PrintsHelpAndVersionOnStandardOutput)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        ToolRun help = run(option);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("usage: intro-render", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version "), std::string::npos) << help.out;
    }
    ToolRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // Adjacent string literals are joined at compile time, so INTRO_VERSION has to be defined as a
    // quoted string.
    EXPECT_EQ(version.out, "intro-render " INTRO_VERSION "\n");
}

// ---- rendering ----

TEST_F(RenderTool, WritesAFloatWavOfExactlyTheEnginesFrames)
{
    Bytes song = small_xm_song();
    std::string file = write("song.xm", song);
    ToolRun r = run("'" + file + "' --frames 3000 --out '" + path("out.wav") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string wav = read_file(path("out.wav"));
    // The header takes 58 bytes: 12 for RIFF and WAVE, 26 for the fmt chunk (8 + 18), 12 for fact
    // (8 + 4) and 8 to open data. Each frame adds two 4-byte floats, so the file is 58 + 24000 =
    // 24058 bytes. The size check is fatal because the reads below use fixed offsets.
    ASSERT_EQ(wav.size(), 58u + 3000 * 8);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first eight bytes: 24058 - 8 = 24050.
    EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // 16 bytes of basic fields and a 2-byte extension size, which is the zero checked at offset
    // 36.
    EXPECT_EQ(u32_at(wav, 16), 18u);
    EXPECT_EQ(u16_at(wav, 20), 3); // IEEE float
    EXPECT_EQ(u16_at(wav, 22), 2);
    EXPECT_EQ(u32_at(wav, 24), 48000u);
    EXPECT_EQ(u32_at(wav, 28), 48000u * 8);
    EXPECT_EQ(u16_at(wav, 32), 8);
    EXPECT_EQ(u16_at(wav, 34), 32);
    EXPECT_EQ(u16_at(wav, 36), 0);
    EXPECT_EQ(wav.substr(38, 4), "fact");
    EXPECT_EQ(u32_at(wav, 42), 4u);
    // The fact chunk counts frames, not single values: 3000, not 6000.
    EXPECT_EQ(u32_at(wav, 46), 3000u);
    EXPECT_EQ(wav.substr(50, 4), "data");
    EXPECT_EQ(u32_at(wav, 54), 3000u * 8);

    std::vector<float> got = floats_of(wav.substr(58));
    std::vector<float> want = engine_frames(song, 3000);
    ASSERT_EQ(got.size(), want.size());
    // Compares bits rather than values, so even 0.0 against -0.0 counts as a difference. The sizes
    // must be equal first, or this would read past the shorter vector.
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * 4), 0);
    // Without this, two silent renders would agree and the test would prove nothing.
    bool sound = std::any_of(got.begin(), got.end(), [](float v) { return v != 0.0f; });
    EXPECT_TRUE(sound);
}

TEST_F(RenderTool, RawOutputHoldsTheSameFramesAsTheWav)
{
    std::string file = write("song.s3m", small_s3m_song());
    ASSERT_EQ(run("'" + file + "' --frames 2500 --out '" + path("a.wav") + "'").status, 0);
    ASSERT_EQ(run("'" + file + "' --frames 2500 --out '" + path("a.f32") + "'").status, 0);
    std::string raw = read_file(path("a.f32"));
    EXPECT_EQ(raw.size(), 2500u * 8);
    // Past the 58 header bytes, the WAV must be byte for byte the raw file.
    EXPECT_EQ(read_file(path("a.wav")).substr(58), raw);
}

TEST_F(RenderTool, SecondsCountOutputFramesAt48000)
{
    std::string file = write("song.mod", small_mod_song());
    struct Case {
        const char* seconds;
        size_t frames;
    };
    // A part of a frame is dropped: 1.00001 seconds is 48000.48 frames and gives 48000. Zero
    // seconds is a valid length that ends with status 0 and no frames.
    for (Case c : {Case{"0", 0}, Case{"0.5", 24000}, Case{"1.00001", 48000}, Case{"2", 96000}}) {
        ToolRun r = run("'" + file + "' --seconds " + c.seconds + " --out '" + path("s.f32") + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(path("s.f32")).size(), c.frames * 8) << c.seconds;
        EXPECT_EQ(r.err, "") << "no progress bar when stderr is no terminal";
    }
}

TEST_F(RenderTool, RendersTheBuiltInModuleWithoutAFile)
{
    ToolRun r = run("--frames 4000 --out '" + path("builtin.f32") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<float> got = floats_of(read_file(path("builtin.f32")));
    std::vector<float> want =
        engine_frames(Bytes(RELEASE_MODULE, RELEASE_MODULE + RELEASE_MODULE_SIZE), 4000);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * 4), 0);
}

TEST_F(RenderTool, TracesOneLinePerTickWithoutChangingTheSound)
{
    Bytes song = small_xm_song();
    std::string file = write("song.xm", song);
    const int frames = 20000;
    ToolRun r = run("'" + file + "' --frames " + std::to_string(frames) + " --out '" +
                    path("t.f32") + "' --trace '" + path("t.tsv") + "'");
    ASSERT_EQ(r.status, 0) << r.err;

    // The engine's own count of ticks and its state right after each one.
    LoadResult loaded = load_player(song.data(), song.size());
    ASSERT_NE(loaded.player, nullptr);
    Player& p = *loaded.player;
    start_playback(p);
    std::vector<std::string> want;
    for (int i = 0; i < frames; i++) {
        float frame[2] = {0.0f, 0.0f};
        // The line is taken after advance_timing and before mix_frame. The tool has to read the
        // state at this same point, since mixing could already have moved a channel's position.
        if (advance_timing(p)) {
            std::ostringstream line;
            // Seven columns for the song, then five for each channel, so two channels make 17. A
            // channel's sample is written as its index in the player's array, or -1 when it has
            // none.
            line << i << '\t' << load_order_position(p) << '\t' << int{p.current_row} << '\t'
                 << int{p.current_tick} << '\t' << int{p.speed} << '\t' << int{p.bpm} << '\t'
                 << int{p.global_volume};
            for (int c = 0; c < p.channel_count; c++) {
                const Channel& ch = p.channels[c];
                line << '\t' << ch.period << '\t' << int{ch.volume} << '\t'
                     << (ch.sample ? ch.sample - p.samples : -1) << '\t' << ch.position << '\t'
                     << ch.step;
            }
            want.push_back(line.str());
        }
        mix_frame(p, frame);
    }
    free_player(loaded.player);

    std::vector<std::string> got = output_lines(read_file(path("t.tsv")));
    // Makes sure there is enough to compare. At 125 BPM, for example, a tick lasts 2.5 / 125 s =
    // 960 frames, so 20000 frames hold 21 ticks, at 0, 960 and on to 19200.
    EXPECT_GT(want.size(), 10u);
    EXPECT_EQ(got.size(), want.size());
    // A wrong count above does not end the test, so the loop stops at the shorter list and can
    // still name the first tick that differs.
    for (size_t i = 0; i < std::min(got.size(), want.size()); i++)
        ASSERT_EQ(got[i], want[i]) << "tick " << i;
    // Row and tick both read 1 here because the counters have already moved on when the state is
    // taken; the order position is still 0.
    EXPECT_EQ(got.at(0).rfind("0\t0\t1\t1\t", 0), 0u) << "the first frame reads row 0";

    // The same render without a trace: both raw files must match to the byte.
    ASSERT_EQ(run("'" + file + "' --frames " + std::to_string(frames) + " --out '" +
                  path("plain.f32") + "'")
                  .status,
              0);
    EXPECT_EQ(read_file(path("t.f32")), read_file(path("plain.f32")));
}

TEST_F(RenderTool, ReportsFailedWritesWithStatus1)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // A full disk, reached through names with the extensions the tool asks for.
    ASSERT_EQ(symlink("/dev/full", path("full.wav").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", path("full.f32").c_str()), 0);
    std::string file = "'" + write("song.xm", small_xm_song()) + "'";
    // Lengths differ on purpose of coverage: 48000 frames are 384000 bytes of audio, while 10
    // frames are 80 bytes, few enough to sit in a stdio buffer, where the failure shows only on
    // flush or close. The last case fails earlier, as its folder does not exist.
    const std::string cases[] = {
        file + " --frames 48000 --out '" + path("full.wav") + "'",
        file + " --frames 10 --out '" + path("full.f32") + "'",
        file + " --frames 48000 --trace /dev/full",
        file + " --frames 48000 --out '" + path("missing/x.f32") + "'",
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        ToolRun r = run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(line_count(r.err), 1) << r.err;
    }
    // These two print to standard output, which here accepts no bytes. The error must still reach
    // standard error and turn the status to 1.
    for (const std::string& arguments : {"--dump " + file, std::string("--help")}) {
        SCOPED_TRACE(arguments);
        ToolRun r = run(arguments, "/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
    }
}

} // namespace
