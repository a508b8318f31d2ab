// Load-time normalisation: the cells the engine would otherwise treat as special cases.
#include <gtest/gtest.h>

#include "support/module_writer.h"

namespace {

// Loads an XM song holding one case per channel in a single row, then compares each loaded cell
// with the wanted one. Neighbouring cases fix the edge of a rule, such as jumps to 5 and to 4, or
// note cuts at tick 0 and at tick 3.
TEST(Normalise, RewritesCellsTheEngineCannotPlayAsWritten)
{
    struct Case {
        XmCell in; // as the XM file holds it
        PatternSlot want;
    };
    const Case cases[] = {
        {{0, 0, 0, 0xB, 5}, {0, 0, 0, EFFECT_POSITION_JUMP, 0}}, // past a song of 5
        {{0, 0, 0, 0xB, 4}, {0, 0, 0, EFFECT_POSITION_JUMP, 4}},
        {{0, 0, 0, 0xC, 0x50}, {0, 0, 0, EFFECT_SET_VOLUME, 64}},
        {{0, 0, 0, 0xC, 64}, {0, 0, 0, EFFECT_SET_VOLUME, 64}},
        {{0, 0, 0, 0x10, 0x41}, {0, 0, 0, EFFECT_SET_GLOBAL_VOLUME, 64}},
        {{0, 0, 0, 0xE, 0xC0}, {0, 0, 0, EFFECT_SET_VOLUME, 0}}, // note cut at once
        {{0, 0, 0, 0xE, 0xC3}, {0, 0, 0, EFFECT_NOTE_CUT, 3}},
        {{49, 1, 0, 0xE, 0xD0}, {49, 1, 0, 0, 0}}, // a delay of 0 is no delay
        {{0, 0, 0, 0xE, 0x90}, {NOTE_RETRIGGER, 0, 0, 0, 0}},
        {{49, 0, 0, 0xE, 0x90}, {49, 0, 0, 0, 0}},
        {{0, 0, 0, 0xE, 0x93}, {0, 0, 0, EFFECT_RETRIG_NOTE, 3}},
        {{0, 0, 0, 0xF, 0x00}, {0, 0, 0, EFFECT_POSITION_JUMP, 3}}, // to the restart position
        {{0, 0, 0, 0xF, 0x20}, {0, 0, 0, EFFECT_SET_BPM, 0x20}},
        {{0, 0, 0xA0, 0, 0}, {0, 0, 0, 0, 0}},
        {{0, 0, 0xA1, 0, 0}, {0, 0, 0xA1, 0, 0}},
        {{0, 0, 0xA0, 0xC, 0x50}, {0, 0, 0, EFFECT_SET_VOLUME, 64}}, // both rules apply
        {{49, 1, 0x50, 0xA, 0x12}, {49, 1, 0x50, EFFECT_VOLUME_SLIDE, 0x12}},
    };
    XmModule song;
    // The jump cases depend on this and the next line: with 5 positions, a jump to 5 goes to 0 and
    // one to 4 stays, and a speed of 0 becomes a jump to the restart position, 3.
    song.song_length = 5;
    song.restart_position = 3;
    // One channel per case, so that the cases fit one row and the channel number is the case
    // index.
    song.channels = static_cast<uint16_t>(std::size(cases));
    std::vector<XmCell> cells;
    for (const Case& c : cases)
        cells.push_back(c.in);
    song.patterns.push_back({1, xm_pack(cells)});
    LoadedModule loaded = load_bytes(write_xm(song));
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    expect_model_invariants(loaded);
    for (size_t i = 0; i < std::size(cases); i++) {
        const PatternSlot& got = cell_at(*loaded.player, 0, 0, static_cast<int>(i));
        const PatternSlot& want = cases[i].want;
        SCOPED_TRACE(testing::Message() << "channel " << i);
        EXPECT_EQ(got.note, want.note);
        EXPECT_EQ(got.instrument, want.instrument);
        EXPECT_EQ(got.volume, want.volume);
        EXPECT_EQ(got.effect, want.effect);
        EXPECT_EQ(got.param, want.param);
    }
}

TEST(Normalise, CoversEveryCellOfEveryPattern)
{
    // The same rewrite lands on the last cell of the last stored pattern.
    XmModule song;
    song.channels = 3;
    song.patterns.push_back({2, xm_pack({{}, {}, {}, {}, {}, {}})});
    // Seven rows of 3 channels, after a pattern of 2 rows: the target is cell 6 + 20 = 26 of 27. A
    // pass that stopped early or took the wrong row count would leave it unchanged. Its volume
    // column and its effect both need rewriting.
    std::vector<XmCell> cells(3 * 7);
    cells.back() = {0, 0, 0xA0, 0xE, 0xC0};
    song.patterns.push_back({7, xm_pack(cells)});
    LoadedModule loaded = load_bytes(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const PatternSlot& last = cell_at(*loaded.player, 1, 6, 2);
    EXPECT_EQ(last.effect, EFFECT_SET_VOLUME);
    EXPECT_EQ(last.param, 0);
    EXPECT_EQ(last.volume, 0);
}

} // namespace
