// Timing and row flow: the frame clock, ticks and rows, breaks, jumps, loops, delays and
// the positions that name no pattern.
#include <gtest/gtest.h>

#include <vector>

#include "player/internal.h"
#include "player/player.h"
#include "support/player_builder.h"

namespace {

// Module-wide rows read by n ticks at speed 1, where every tick reads a row.
std::vector<int> rows_read(Player& player, int n)
{
    // Rows are numbered through all patterns on end, so with pattern_rows {2, 3} the second
    // pattern's rows are 2, 3 and 4. A tick that plays a position without a pattern gives -1.
    std::vector<int> rows;
    for (int i = 0; i < n; ++i) {
        run_tick(player);
        rows.push_back(played_row(player));
    }
    return rows;
}

PlayerPtr fast_song(const SongShape& shape)
{
    PlayerPtr player = build_player(shape);
    // This is the header's speed, which start_playback takes over, so a test calls start_playback
    // after fast_song and not before.
    player->initial_speed = 1;
    return player;
}

void set_effect(Player& player, uint16_t pattern, uint16_t row, uint8_t channel, uint8_t effect,
                uint8_t param)
{
    // The slot's note, instrument and volume stay as they were, so an effect can be put on a cell
    // that already plays something.
    PatternSlot& slot = cell(player, pattern, row, channel);
    slot.effect = effect;
    slot.param = param;
}

} // namespace

TEST(PlayerTiming, StartStateAndFirstFrameReadsRowZero)
{
    PlayerPtr player = build_player({.channels = 2});
    Player& p = *player;
    p.initial_panning[1] = 40;
    p.initial_global_volume = 50;
    // These three values stand for the remains of an earlier play: start_playback has to clear
    // them, while the panning and global volume set above must come through as the song's own.
    p.channels[0].volume = 33;
    p.row_visits[5] = 9;
    p.current_row = 7;
    // The speed effect on row 0 tells the two steps apart: the speed is still 6 after
    // start_playback, which reads no row, and becomes 3 with the first frame.
    cell(p, 0, 0, 0).effect = EFFECT_SET_SPEED;
    cell(p, 0, 0, 0).param = 3;
    start_playback(p);
    EXPECT_EQ(p.channels[0].volume, 0);
    EXPECT_EQ(p.channels[1].channel_panning, 40);
    EXPECT_EQ(p.row_visits[5], 0);
    EXPECT_EQ(p.output_rate, 48000);
    EXPECT_EQ(p.global_volume, 50);
    EXPECT_EQ(p.speed, 6);
    EXPECT_EQ(p.bpm, 125);
    EXPECT_EQ(p.current_row, 0);

    float frame[2] = {0, 0};
    render_frame(p, frame);
    EXPECT_EQ(played_row(p), 0);
    EXPECT_EQ(p.speed, 3); // the first frame already carries the first row
    // Tick and row are already those that come next: current_row is 1 after the first tick
    // although row 0 lasts three ticks, and played_row is what names the row now sounding.
    EXPECT_EQ(p.current_tick, 1);
    EXPECT_EQ(p.current_row, 1);
}

// Tick t falls on frame floor(t * length / 8192): the fraction of a frame carries over.
TEST(PlayerTiming, TicksFallWhereTheirLengthsAddUp)
{
    struct Case {
        uint8_t bpm;
        uint64_t length; // in 1/8192 frames
    };
    // A tick lasts 2.5 / bpm seconds, so its length is 48000 * 2.5 * 8192 / bpm, rounded down:
    // 7864320 (960 frames) at 125. At 255 it is 3855058, about 470.59 frames, and the ticks fall
    // on frames 0, 470, 941 and 1411. Tempo 0 gives the length of 125.
    const Case cases[] = {
        {125, 7864320}, {126, 7801904}, {32, 30720000}, {255, 3855058}, {0, 7864320}};
    for (const Case& c : cases) {
        PlayerPtr player = build_player({});
        player->initial_bpm = c.bpm;
        start_playback(*player);
        std::vector<uint64_t> frames;
        // advance_timing moves the clock by one frame and is true on a frame where a tick begins.
        // Frame 0 begins tick 0, so the frame number can be compared with t * length directly.
        for (uint64_t frame = 0; frames.size() < 40; ++frame) {
            if (advance_timing(*player)) frames.push_back(frame);
        }
        for (uint64_t t = 0; t < frames.size(); ++t)
            ASSERT_EQ(frames[t], t * c.length / TICK_UNIT) << "bpm " << int(c.bpm) << " tick " << t;
        // Tempo 0 stays 0 in the player; the default goes only into the length of the tick.
        EXPECT_EQ(player->bpm, c.bpm);
    }
}

// A header's speed is the ticks a row lasts; speed 0 plays at the default speed.
TEST(PlayerTiming, HeaderSpeedIsTheTicksARowLastsAndZeroPlaysAsSix)
{
    struct Case {
        uint8_t header_speed;
        int ticks_per_row;
    };
    const Case cases[] = {{1, 1}, {6, 6}, {31, 31}, {0, 6}};
    for (const Case& c : cases) {
        PlayerPtr player = build_player({});
        player->initial_speed = c.header_speed;
        start_playback(*player);
        // The ticks that read rows 0, 1 and 2.
        const int t = c.ticks_per_row;
        // One tick more than two whole rows is just enough to see row 2 being read.
        const std::vector<int> rows = rows_read(*player, 2 * t + 1);
        std::vector<int> reading_ticks;
        // The size of reading_ticks is also the row waited for: when row n first shows, its tick
        // is stored and the size moves on to n + 1, so the row's later ticks no longer match. At
        // speed 6 this gives 0, 6 and 12.
        for (int tick = 0; tick < static_cast<int>(rows.size()); ++tick)
            if (rows[tick] == static_cast<int>(reading_ticks.size())) reading_ticks.push_back(tick);
        EXPECT_EQ(reading_ticks, (std::vector<int>{0, t, 2 * t}))
            << "speed " << int(c.header_speed);
    }
}

TEST(PlayerTiming, PatternsFollowTheOrderTableAndTheSongLoopsToTheRestartPosition)
{
    PlayerPtr player = fast_song({.pattern_rows = {2, 3}, .song_length = 3});
    Player& p = *player;
    p.orders[0] = 1;
    p.orders[1] = 0;
    p.orders[2] = 1;
    p.restart_position = 1;
    start_playback(p);
    // The orders play pattern 1 (rows 2 to 4), pattern 0 (rows 0 and 1) and pattern 1 again. The
    // song then goes back to position 1, not 0, so pattern 0 follows.
    EXPECT_EQ(rows_read(p, 12), (std::vector<int>{2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3}));
}

TEST(PlayerTiming, NextOrderPositionIsChosenDuringTheLastRow)
{
    PlayerPtr player = fast_song({.pattern_rows = {4, 4}, .song_length = 2});
    Player& p = *player;
    start_playback(p);
    run_ticks(p, 3);
    // Three ticks have read rows 0 to 2, so the position has not moved yet. Reading row 3 moves
    // position and row on at once, while that row is still the one that sounds.
    EXPECT_EQ(load_order_position(p), 0);
    run_ticks(p, 1); // reads row 3, the last one
    EXPECT_EQ(played_row(p), 3);
    EXPECT_EQ(load_order_position(p), 1);
    EXPECT_EQ(p.current_row, 0);
}

TEST(PlayerTiming, BreaksAndJumps)
{
    struct Case {
        const char* name;
        uint8_t effect0, param0, effect1, param1;
        std::vector<int> rows;
    };
    // Song: positions 0, 1, 2 play patterns 0, 1, 2 of 4 rows (module rows 0..3, 4..7, 8..11);
    // the effects sit on row 1 of pattern 0.
    const Case cases[] = {
        {"break to row 2", EFFECT_PATTERN_BREAK, 2, EFFECT_NONE, 0, {0, 1, 6, 7, 8}},
        {"jump to position 2", EFFECT_POSITION_JUMP, 2, EFFECT_NONE, 0, {0, 1, 8, 9}},
        {"break then jump", EFFECT_PATTERN_BREAK, 3, EFFECT_POSITION_JUMP, 2, {0, 1, 8, 9}},
        {"jump then break", EFFECT_POSITION_JUMP, 2, EFFECT_PATTERN_BREAK, 3, {0, 1, 11, 0}},
        {"break past the rows", EFFECT_PATTERN_BREAK, 9, EFFECT_NONE, 0, {0, 1, 4, 5}},
    };
    for (const Case& c : cases) {
        PlayerPtr player = fast_song({.channels = 2, .pattern_rows = {4, 4, 4}, .song_length = 3});
        // Both effects stand on the same row, and channel 0 is handled before channel 1. A jump
        // after a break drops the break's row and starts at row 8; a break after a jump keeps the
        // jump's position and sets the row, 8 + 3 = 11.
        set_effect(*player, 0, 1, 0, c.effect0, c.param0);
        set_effect(*player, 0, 1, 1, c.effect1, c.param1);
        start_playback(*player);
        EXPECT_EQ(rows_read(*player, static_cast<int>(c.rows.size())), c.rows) << c.name;
    }
}

TEST(PlayerTiming, BreakOnTheLastPositionContinuesAtTheRestartPosition)
{
    PlayerPtr player = fast_song({.pattern_rows = {4, 4}, .song_length = 2});
    Player& p = *player;
    p.restart_position = 1;
    set_effect(p, 1, 0, 0, EFFECT_PATTERN_BREAK, 2);
    start_playback(p);
    // The restart position is the last position itself, so the break on row 4 leads to row 2 of
    // the same pattern, module row 6. After row 7 the pattern starts at its top again, because a
    // break counts for one change of position only.
    EXPECT_EQ(rows_read(p, 8), (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 4}));
}

TEST(PlayerTiming, RowCounterWrapsAfterRow255)
{
    PlayerPtr player = fast_song({.pattern_rows = {256, 2}, .song_length = 2});
    Player& p = *player;
    start_playback(p);
    // At speed 1 these 256 ticks read rows 0 to 255. The next rows, 256 and 257, are the two of
    // pattern 1, and then the song loops to row 0.
    run_ticks(p, 256);
    EXPECT_EQ(played_row(p), 255);
    EXPECT_EQ(load_order_position(p), 1);
    EXPECT_EQ(rows_read(p, 3), (std::vector<int>{256, 257, 0}));
}

TEST(PlayerTiming, PositionsWithoutAPatternPlay64EmptyRows)
{
    // Position 1 names pattern 5 of 1; with a break into row 70 it still starts at the top.
    PlayerPtr player = fast_song({.pattern_rows = {2}, .song_length = 2});
    Player& p = *player;
    p.orders[1] = 5;
    set_effect(p, 0, 1, 0, EFFECT_PATTERN_BREAK, 70);
    start_playback(p);
    // 67 ticks are the two rows of position 0, the 64 empty ones and the first row of the next
    // pass.
    const std::vector<int> rows = rows_read(p, 67);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 1);
    EXPECT_EQ(std::vector<int>(rows.begin() + 2, rows.begin() + 66), std::vector<int>(64, -1));
    EXPECT_EQ(rows[66], 0);
    // row_visits has 256 entries for a position, so this is row 63 of position 1: empty rows
    // inside the song are counted like others.
    EXPECT_EQ(p.row_visits[1 * 256 + 63], 1);
}

TEST(PlayerTiming, PositionPastTheSongPlaysEmptyRowsWithoutCountingThem)
{
    PlayerPtr player = fast_song({.pattern_rows = {2}, .song_length = 1});
    Player& p = *player;
    p.restart_position = 3; // only hand-made data can name a position past the song
    start_playback(p);
    EXPECT_EQ(rows_read(p, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(load_order_position(p), 3);
    // 70 ticks go beyond the 64 rows of an empty position, so the end of one is covered too: the
    // song goes back to its restart position, which is 3 again.
    EXPECT_EQ(rows_read(p, 70), std::vector<int>(70, -1));
    EXPECT_EQ(load_order_position(p), 3);
    EXPECT_EQ(p.current_row_plays, 0);
}

TEST(PlayerTiming, EmptySongPlaysEmptyRowsAtPositionZero)
{
    PlayerPtr player = fast_song({.song_length = 0});
    Player& p = *player;
    start_playback(p);
    // A break left pending by hand must neither move the empty song off position 0 nor stop it.
    // The 130 ticks run through its 64 empty rows twice and into a third round.
    p.break_pending = 1;
    p.next_row = 3;
    EXPECT_EQ(rows_read(p, 130), std::vector<int>(130, -1));
    EXPECT_EQ(load_order_position(p), 0);
}

TEST(PlayerTiming, PatternLoopPlaysItsBodyCountPlusOneTimes)
{
    PlayerPtr player = fast_song({.pattern_rows = {10}, .song_length = 1});
    Player& p = *player;
    // Parameter 0 marks the start of the loop, and the 2 on row 7 sends the song back there twice,
    // so rows 4 to 7 play three times.
    set_effect(p, 0, 4, 0, EFFECT_PATTERN_LOOP, 0);
    set_effect(p, 0, 7, 0, EFFECT_PATTERN_LOOP, 2);
    start_playback(p);
    EXPECT_EQ(rows_read(p, 18),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 8, 9}));
    // The loop start also sets where the next position starts.
    EXPECT_EQ(rows_read(p, 1), (std::vector<int>{4}));
    // Rows of a running loop are counted once per pass through the song.
    EXPECT_EQ(p.row_visits[5], 1);
}

TEST(PlayerTiming, RowLoopRepeatsItsRow)
{
    PlayerPtr player = fast_song({.pattern_rows = {4}, .song_length = 1});
    // Parameter 3 means three repeats after the first play, so row 1 is read four times.
    set_effect(*player, 0, 1, 0, EFFECT_ROW_LOOP, 3);
    start_playback(*player);
    EXPECT_EQ(rows_read(*player, 7), (std::vector<int>{0, 1, 1, 1, 1, 2, 3}));
}

TEST(PlayerTiming, PatternDelayReplaysTheRowWithItsTickEffects)
{
    PlayerPtr player = build_player({.channels = 2, .pattern_rows = {4}});
    Player& p = *player;
    p.initial_speed = 3;
    set_effect(p, 0, 0, 0, EFFECT_PATTERN_DELAY, 2);
    set_effect(p, 0, 0, 1, EFFECT_VOLUME_SLIDE, 0x10);
    start_playback(p);
    // Three passes of three ticks. The slide adds 1 a tick to a volume that starts at 0: the first
    // pass leaves out its tick 0 and gives 2, the two extra passes give 3 each, 8 in all.
    run_ticks(p, 9);
    EXPECT_EQ(played_row(p), 0);
    // Ticks 1 and 2 of the first pass, and ticks 0..2 of the two extra passes.
    EXPECT_EQ(p.channels[1].volume, 8);
    run_ticks(p, 1);
    EXPECT_EQ(played_row(p), 1);
}

TEST(PlayerTiming, AtSpeedOneNoTickEffectRuns)
{
    PlayerPtr player = fast_song({.pattern_rows = {4}});
    for (uint16_t row = 0; row < 4; ++row)
        set_effect(*player, 0, row, 0, EFFECT_VOLUME_SLIDE, 0x10);
    start_playback(*player);
    // The slide works on the ticks after a row's first, and at speed 1 there are none, so two runs
    // through the pattern leave the volume at 0.
    run_ticks(*player, 8);
    EXPECT_EQ(player->channels[0].volume, 0);
}

TEST(PlayerTiming, RowPlaysCountPassesThroughTheSong)
{
    PlayerPtr player = fast_song({.pattern_rows = {2}});
    Player& p = *player;
    start_playback(p);
    std::vector<int> plays;
    for (int i = 0; i < 6; ++i) {
        run_tick(p);
        // The number is that of earlier plays of the row, so it is 0 throughout the first pass and
        // grows by one with each return to the top.
        plays.push_back(p.current_row_plays);
    }
    EXPECT_EQ(plays, (std::vector<int>{0, 0, 1, 1, 2, 2}));
}
