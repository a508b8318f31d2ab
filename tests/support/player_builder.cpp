// Player blocks built in code for the engine tests.
#include "player_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "player/internal.h"

// The counts go in twice: into ModuleSize, from which allocate_player makes the block, and then
// into the player itself, where cell and played_row read them. A refused allocation records a test
// failure with its reason and returns null, so nothing below touches a missing block.
PlayerPtr build_player(const SongShape& shape)
{
    uint32_t rows = 0;
    for (uint16_t r : shape.pattern_rows)
        rows += r;
    ModuleSize size{};
    size.channel_count = shape.channels;
    size.pattern_count = static_cast<uint16_t>(shape.pattern_rows.size());
    size.total_rows = rows;
    size.song_length = shape.song_length;
    size.instrument_count = shape.instruments;
    size.sample_count = shape.samples;
    size.total_frames = shape.frames;
    const char* reason = nullptr;
    PlayerPtr player(allocate_player(size, &reason));
    EXPECT_NE(player, nullptr) << reason;
    if (player == nullptr) return player;

    Player& p = *player;
    p.channel_count = shape.channels;
    p.pattern_count = size.pattern_count;
    p.song_length = shape.song_length;
    p.instrument_count = shape.instruments;
    p.sample_count = shape.samples;
    p.row_count = rows;
    // Patterns lie end to end in module-wide rows: pattern_rows {64, 32} gives first rows 0 and
    // 64. The running sum is 16 bits wide, so a later pattern's first row must fit in 65535.
    uint16_t first = 0;
    for (size_t i = 0; i < shape.pattern_rows.size(); ++i) {
        p.patterns[i] = {first, shape.pattern_rows[i]};
        first = static_cast<uint16_t>(first + shape.pattern_rows[i]);
    }
    // Two patterns and a song length of 4 give the orders 0, 1, 0, 0.
    for (uint16_t i = 0; i < shape.song_length; ++i)
        p.orders[i] = static_cast<uint8_t>(i < p.pattern_count ? i : 0);
    for (uint8_t i = 0; i < shape.instruments; ++i) {
        for (uint16_t& entry : p.instruments[i].sample_map)
            entry = i < shape.samples ? i : NO_SAMPLE;
    }
    for (uint8_t& panning : p.initial_panning)
        panning = 128;
    p.initial_speed = 6;
    p.initial_bpm = 125;
    p.initial_global_volume = 64;
    return player;
}

// Cells are stored row by row across the whole module. With 4 channels, row 3, channel 2 of a
// pattern that starts at row 64 is slot (64 + 3) * 4 + 2 = 270. The caller keeps row and channel
// in range, as a channel too high lands in the next row.
PatternSlot& cell(Player& player, uint16_t pattern, uint16_t row, uint8_t channel)
{
    const uint32_t index =
        (player.patterns[pattern].first_row + row) * player.channel_count + channel;
    return player.slots[index];
}

Sample& add_sample(Player& player, uint16_t index, const std::vector<int16_t>& frames,
                   uint32_t loop_length, bool ping_pong)
{
    // sample_data is followed directly by the cells, so their distance is the room it has.
    const auto room = static_cast<size_t>(reinterpret_cast<const uint8_t*>(player.slots) -
                                          reinterpret_cast<const uint8_t*>(player.sample_data)) /
                      sizeof(int16_t);
    EXPECT_LE(player.sample_data_length + frames.size(), room) << "SongShape.frames is too small";
    Sample& sample = player.samples[index];
    // EXPECT_LE records a failure but lets the test run on, so the same condition returns here
    // before the copy could overwrite the cells.
    if (player.sample_data_length + frames.size() > room) return sample;
    // Taken before the copy loop, which advances sample_data_length with each frame; samples
    // therefore lie in the order of the calls, whatever their index.
    sample.data_offset = player.sample_data_length;
    sample.length = static_cast<uint32_t>(frames.size());
    sample.loop_length = loop_length;
    sample.ping_pong = ping_pong ? 1 : 0;
    sample.volume = 64;
    sample.panning = 128;
    for (int16_t frame : frames)
        player.sample_data[player.sample_data_length++] = frame;
    return sample;
}

std::vector<int16_t> counting_frames(uint32_t count)
{
    std::vector<int16_t> frames(count);
    for (uint32_t i = 0; i < count; ++i)
        frames[i] = static_cast<int16_t>(i);
    return frames;
}

int played_row(const Player& player, uint8_t channel)
{
    const PatternSlot* slot = player.channels[channel].slot;
    // EMPTY_SLOT is not part of the slots array, so it must be ruled out before the pointer
    // subtraction. Otherwise the division drops the channel: slot 270 of 4 channels is row 67.
    if (slot == &EMPTY_SLOT) return -1;
    return static_cast<int>((slot - player.slots) / player.channel_count);
}

void run_ticks(Player& player, int n)
{
    for (int i = 0; i < n; ++i)
        run_tick(player);
}

// Keeps each path's running count as a baseline, which since subtracts from the count at the time
// of its call.
ReadPathRuns::ReadPathRuns()
{
    for (uint32_t path = 0; path < READ_PATH_COUNT; ++path)
        start[path] = runs_read(static_cast<ReadPath>(path));
}

uint64_t ReadPathRuns::since(ReadPath path) const
{
    return runs_read(path) - start[path];
}

const char* read_path_name(ReadPath path)
{
    switch (path) {
    case READ_CHECKED: return "checked";
    case READ_WINDOW: return "window";
    case READ_SPREAD: return "spread";
    case READ_GATHER: return "gather";
    }
    return "?";
}

void expect_every_read_path(const ReadPathRuns& runs, const MixerKernels& kernels,
                            std::initializer_list<ReadPath> unreached)
{
    for (uint32_t p = 0; p < READ_PATH_COUNT; ++p) {
        const auto path = static_cast<ReadPath>(p);
        const bool left_out =
            std::find(unreached.begin(), unreached.end(), path) != unreached.end();
        // A set without a window kernel must show zero window runs even when the caller does not
        // name that path. EXPECT rather than ASSERT lets one call report every path that fails.
        if (left_out || (path == READ_WINDOW && !kernels.has_window))
            EXPECT_EQ(runs.since(path), 0u) << kernels.name << ": " << read_path_name(path);
        else
            EXPECT_GT(runs.since(path), 0u) << kernels.name << ": " << read_path_name(path);
    }
}
