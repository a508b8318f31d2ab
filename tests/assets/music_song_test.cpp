// The built-in module as the intro loads and plays it: its counts, instruments and
// samples, the effects and volume bytes its cells may use, its order flow and its levels.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "assets/assets.h"
#include "make_module.h"
#include "module/module.h"
#include "player/player.h"

namespace {

// Owns the player for one test. A failed ASSERT returns from the test early, and the destructor
// still releases the player then. The pointer is null when loading fails, so the tests check it
// before use.
struct Loaded {
    Player* player = load_player(MODULE_XM, MODULE_XM_SIZE).player;
    ~Loaded() { free_player(player); }
};

TEST(BuiltInModule, LoadsWithTheStatedCounts)
{
    ModuleSize size{};
    // A null result means the module was accepted. This pass only measures; the counts of the
    // loaded player below must agree with it.
    ASSERT_EQ(size_module(MODULE_XM, MODULE_XM_SIZE, size), nullptr);
    EXPECT_EQ(size.format, FORMAT_XM);
    // One pattern of 16 rows and nine of 64 give 16 + 576 = 592.
    EXPECT_EQ(size.total_rows, 592u);
    EXPECT_EQ(size.total_frames, 6914u);
    EXPECT_EQ(size.pattern_count, 10u); // no empty pattern appended

    Loaded loaded;
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    EXPECT_EQ(p.channel_count, 4);
    EXPECT_EQ(p.song_length, 10);
    EXPECT_EQ(p.restart_position, 0);
    EXPECT_EQ(p.pattern_count, 10);
    EXPECT_EQ(p.row_count, 592u);
    EXPECT_EQ(p.instrument_count, 9);
    EXPECT_EQ(p.sample_count, 9);
    EXPECT_EQ(p.sample_data_length, 6914u);
    EXPECT_EQ(p.amiga_periods, 0);
    EXPECT_EQ(p.initial_speed, 6);
    EXPECT_EQ(p.initial_bpm, 125);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(p.patterns[i].rows, i == 0 ? 16 : 64) << i;
}

TEST(BuiltInModule, InstrumentsAndSamplesAreAsStated)
{
    // The nine lengths add up to the 6914 frames checked in the test above. A loop length of 0
    // marks a sample that plays once.
    struct Expected {
        uint32_t length, loop_length;
        int finetune, relative_note, envelope_points;
    } const expected[9] = {
        {1964, 0, -3, 0, 0}, {2154, 0, -3, 0, 0},  {1338, 0, -3, 0, 0},
        {1218, 0, -3, 0, 0}, {144, 142, -3, 2, 2}, {32, 32, -1, 0, 3},
        {16, 16, -1, 0, 3},  {32, 32, 1, 0, 2},    {16, 16, -1, 0, 0},
    };
    Loaded loaded;
    ASSERT_NE(loaded.player, nullptr);
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        const Instrument& in = loaded.player->instruments[i];
        // With one sample per instrument, the sample index equals the instrument index for the
        // whole note range. The check is fatal so that a wrong map reports one failure and not one
        // per note.
        for (int note = 0; note < NOTE_COUNT; note++)
            ASSERT_EQ(in.sample_map[note], i);
        EXPECT_EQ(in.fadeout, 256);
        EXPECT_EQ(in.panning_envelope.point_count, 0);
        EXPECT_EQ(in.vibrato_depth, 0);
        EXPECT_EQ(in.volume_envelope.point_count, expected[i].envelope_points);
        // An envelope that has points but no sustain carries NO_SUSTAIN, while an envelope without
        // points keeps a plain 0.
        EXPECT_EQ(in.volume_envelope.sustain_point,
                  in.volume_envelope.point_count ? NO_SUSTAIN : 0);
        EXPECT_EQ(in.volume_envelope.loop_end, 0);

        const Sample& s = loaded.player->samples[i];
        EXPECT_EQ(s.length, expected[i].length);
        EXPECT_EQ(s.loop_length, expected[i].loop_length);
        EXPECT_EQ(s.ping_pong, 0);
        EXPECT_EQ(s.volume, 64);
        EXPECT_EQ(s.panning, 128);
        EXPECT_EQ(s.finetune, expected[i].finetune);
        EXPECT_EQ(s.relative_note, expected[i].relative_note);
    }
}

TEST(BuiltInModule, CellsUseOnlyTheStatedEffectsAndVolumeBytes)
{
    Loaded loaded;
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    // Sets drop repeats, and comparing them whole works both ways: an unstated value fails, and so
    // does a stated one that no cell uses.
    std::set<std::pair<int, int>> effects;
    std::set<int> volumes;
    int jumps = 0;
    for (uint16_t pattern = 0; pattern < p.pattern_count; pattern++)
        for (uint16_t row = 0; row < p.patterns[pattern].rows; row++)
            for (int c = 0; c < p.channel_count; c++) {
                // Cells of all patterns share one array, row after row. With first_row 16, row 2
                // and c 1 on four channels, the index is (16 + 2) * 4 + 1 = 73.
                const PatternSlot& cell =
                    p.slots[(p.patterns[pattern].first_row + row) * p.channel_count + c];
                SCOPED_TRACE("pattern " + std::to_string(pattern) + " row " + std::to_string(row) +
                             " channel " + std::to_string(c + 1));
                EXPECT_LE(cell.note, NOTE_LAST); // no key off
                // Effect 0 with parameter 0 is an empty field, but effect 0 with a parameter is an
                // arpeggio, so both values have to be tested.
                if (cell.effect != 0 || cell.param != 0) effects.insert({cell.effect, cell.param});
                if (cell.volume != 0) volumes.insert(cell.volume);
                // A glide that sets its speed must not set a volume, or the speed is lost.
                if (cell.effect == EFFECT_TONE_PORTA && cell.param != 0) {
                    EXPECT_FALSE(cell.volume >= 0x10 && cell.volume <= 0x50);
                }
                if (cell.effect == EFFECT_POSITION_JUMP) {
                    // Counted apart from the set, which could not show that the same jump occurs
                    // twice.
                    jumps++;
                    EXPECT_EQ(pattern, 9);
                    EXPECT_EQ(row, 63);
                    EXPECT_EQ(c, 0);
                }
            }
    const std::set<std::pair<int, int>> stated = {
        {EFFECT_ARPEGGIO, 0x37},     {EFFECT_ARPEGGIO, 0x47},   {EFFECT_PORTA_DOWN, 0x04},
        {EFFECT_TONE_PORTA, 0x00},   {EFFECT_TONE_PORTA, 0x22}, {EFFECT_TONE_PORTA, 0x33},
        {EFFECT_POSITION_JUMP, 0x01}};
    EXPECT_EQ(effects, stated);
    EXPECT_EQ(volumes, std::set<int>({0x10, 0x40, 0x50, 0x61, 0x62, 0x64, 0x66, 0x68, 0x69}));
    EXPECT_EQ(jumps, 1);
}

// Ten times the logarithm of the mean square equals twenty times that of the RMS value, so no root
// is needed. A mean square of 0.01 gives -20 dB; pure silence gives minus infinity, which fails
// the lower limits below.
double decibels(double sum_of_squares, uint64_t values)
{
    return 10.0 * std::log10(sum_of_squares / double(values));
}

// One pass is 592 rows of 6 ticks of 960 frames; the jump on the last row then returns
// to order position 1, and every channel is heard at a comparable level.
TEST(BuiltInModule, PlaysItsOrdersAndIsLoudAndBalanced)
{
    // That is 3,409,920 frames. The constant holds because the module has no effect that changes
    // speed or tempo; adding one would change the length of a pass.
    constexpr uint64_t PASS_FRAMES = 592 * 6 * 960;
    Loaded loaded;
    ASSERT_NE(loaded.player, nullptr);
    Player& p = *loaded.player;
    start_playback(p);
    // Position 0 is noted before the first frame, and after that only changes are appended.
    std::vector<int> positions = {load_order_position(p)};
    uint64_t second_pass_start = 0;
    double channel_squares[4] = {}, mix_squares = 0;
    float peak = 0;
    float split[4][2], frame[2];
    // One frame more than a pass is rendered, because the jump takes effect only as that frame is
    // rendered. The break below keeps it out of the level sums.
    for (uint64_t n = 0; n <= PASS_FRAMES; n++) {
        render_split_frame(p, split, frame);
        int position = load_order_position(p);
        if (position != positions.back()) {
            positions.push_back(position);
            // Ten positions make up the pass, so the eleventh entry is the first of the second
            // pass.
            if (positions.size() == 11) second_pass_start = n;
        }
        if (n == PASS_FRAMES) break;
        // Left and right squares go into one sum, which is why the levels are later divided by 2 *
        // PASS_FRAMES values.
        for (int c = 0; c < 4; c++)
            channel_squares[c] += split[c][0] * split[c][0] + split[c][1] * split[c][1];
        mix_squares += frame[0] * frame[0] + frame[1] * frame[1];
        peak = std::fmax(peak, std::fmax(std::fabs(frame[0]), std::fabs(frame[1])));
    }
    EXPECT_EQ(positions, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1}));
    EXPECT_EQ(second_pass_start, PASS_FRAMES);

    EXPECT_GE(decibels(mix_squares, 2 * PASS_FRAMES), -22.0);
    EXPECT_LT(peak, 1.0f);
    double loudest = -1000;
    for (double squares : channel_squares)
        loudest = std::fmax(loudest, decibels(squares, 2 * PASS_FRAMES));
    // A margin of 6 dB means no channel may fall to about half the RMS amplitude of the loudest
    // one. The loudest itself passes trivially.
    for (int c = 0; c < 4; c++)
        EXPECT_GT(decibels(channel_squares[c], 2 * PASS_FRAMES), loudest - 6.0)
            << "channel " << c + 1 << " is drowned";
}

} // namespace
