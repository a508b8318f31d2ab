// The scheduler: the start state, the frame clock that turns output frames into ticks,
// and the row reader that decides which row and which order position come next.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "player.h"

const PatternSlot EMPTY_SLOT = {};

namespace {

// What a header's speed or tempo of 0 plays at: no tick can last for ever, and a row needs
// ticks enough for its effects.
constexpr uint8_t DEFAULT_SPEED = 6;
constexpr uint8_t DEFAULT_BPM = 125;

// Ticks last 2.5 / bpm seconds; a header may carry bpm 0, which plays at the default tempo.
uint32_t tick_length(const Player& player)
{
    const uint32_t bpm = player.bpm != 0 ? player.bpm : DEFAULT_BPM;
    return (static_cast<uint32_t>(player.output_rate) * TICK_LENGTH_FACTOR) / bpm;
}

// The pattern at the current order position, or null where the position plays empty rows:
// past the song's end, at an order entry that names no pattern, or on a pattern without rows.
const Pattern* current_pattern(const Player& player)
{
    const uint16_t position = load_order_position(player);
    if (position >= player.song_length || position >= MAX_ORDERS) return nullptr;
    const uint8_t number = player.orders[position];
    if (number >= player.pattern_count) return nullptr;
    const Pattern* pattern = &player.patterns[number];
    return pattern->rows != 0 ? pattern : nullptr;
}

// The first cell of the current row, or null for an empty row.
const PatternSlot* row_cells(const Player& player, const Pattern* pattern)
{
    if (pattern == nullptr) return nullptr;
    const uint32_t row = static_cast<uint32_t>(pattern->first_row) + player.current_row;
    if (row >= player.row_count) return nullptr;
    return player.slots + static_cast<size_t>(row) * player.channel_count;
}

void take_pending_order_change(Player& player)
{
    if (!player.jump_pending && !player.break_pending) return;
    uint16_t position = player.jump_order;
    if (!player.jump_pending) position = next_order_position(player, load_order_position(player));
    if (player.song_length == 0) position = 0;
    store_order_position(player, position);
    player.current_row = player.next_row;
    player.next_row = 0;
    player.break_pending = 0;
    player.jump_pending = 0;
}

bool is_vibrato_cell(const PatternSlot& cell)
{
    switch (cell.effect) {
    case EFFECT_VIBRATO:
    case EFFECT_VIBRATO_VOLUME_SLIDE:
    case EFFECT_FINE_VIBRATO:
    case EFFECT_VIBRATO_VOLUME_SLIDE_SHARED: return true;
    default: return (cell.volume & 0xF0) == VOLUME_VIBRATO;
    }
}

// Hands a channel its cell of the new row; returns whether a pattern loop runs on it.
bool read_channel_cell(Player& player, Channel& channel, const PatternSlot* cell)
{
    channel.slot = cell;
    if (cell->effect != EFFECT_NOTE_DELAY) process_cell(player, channel);
    const bool looping = channel.loop_count != 0;
    if (channel.arpeggio_active) {
        slide_period(channel, 0, SLIDE_WRAP);
        channel.arpeggio_active = 0;
        channel.arpeggio_semitones = 0;
    }
    if (channel.vibrato_from_effect && !is_vibrato_cell(*cell)) channel.vibrato_offset = 0;
    return looping;
}

// Each row counts once per pass through the song, so rows inside a running loop do not count.
void count_row_visit(Player& player)
{
    const uint16_t position = load_order_position(player);
    if (position >= player.song_length) return;
    uint8_t& visits = player.row_visits[position * MAX_PATTERN_ROWS + player.current_row];
    player.current_row_plays = visits;
    visits = static_cast<uint8_t>(visits + 1);
}

// Advances the clock over the next frames, at most `most`, that fall between two ticks: runs
// the tick that falls due on the first of them, if one does. Returns how many frames it took.
uint32_t advance_timing_run(Player& player, uint32_t most)
{
    uint32_t frames = 0;
    if (frames_until_tick(player) == 0) {
        advance_timing(player);
        frames = 1;
    }
    const uint32_t quiet = std::min(frames_until_tick(player), most - frames);
    player.tick_countdown -= quiet * TICK_UNIT; // cannot wrap: these frames fit in the countdown
    return frames + quiet;
}

} // namespace

uint16_t next_order_position(const Player& player, uint16_t position)
{
    if (player.song_length == 0) return 0;
    const uint16_t next = static_cast<uint16_t>(position + 1);
    return next >= player.song_length ? player.restart_position : next;
}

// Only a tick moves the order position, so the frames between ticks are rendered in blocks.
uint64_t play_to_pass_end(Player& player, uint64_t limit)
{
    float block[2 * RENDER_BLOCK_FRAMES];
    uint16_t position = load_order_position(player);
    uint64_t frames = 0;
    while (frames < limit) {
        const uint64_t run =
            std::min<uint64_t>({frames_until_tick(player), limit - frames, RENDER_BLOCK_FRAMES});
        if (run > 0) {
            render_frames(player, block, static_cast<uint32_t>(run));
            frames += run;
            continue;
        }
        float frame[2] = {0.0f, 0.0f};
        render_frame(player, frame);
        const uint16_t now = load_order_position(player);
        if (pass_ends(position, now)) return frames;
        position = now;
        frames++;
    }
    return limit;
}

void start_playback(Player& player)
{
    for (uint32_t i = 0; i < player.channel_count; ++i) {
        player.channels[i] = Channel{};
        player.channels[i].slot = &EMPTY_SLOT;
        player.channels[i].channel_panning = player.initial_panning[i];
    }
    std::memset(player.row_visits, 0, static_cast<size_t>(player.song_length) * MAX_PATTERN_ROWS);

    player.tick_countdown = 0;
    player.output_rate = PLAYBACK_RATE;
    store_order_position(player, 0);
    player.current_tick = 0;
    player.current_row = 0;
    player.delay_passes = 0;
    player.pattern_delay = 0;
    player.global_volume = player.initial_global_volume;
    // Effects cannot set speed 0 (the loaders turn it into a jump), but a header can.
    player.speed = player.initial_speed != 0 ? player.initial_speed : DEFAULT_SPEED;
    player.bpm = player.initial_bpm;
    player.break_pending = 0;
    player.jump_pending = 0;
    player.jump_order = 0;
    player.next_row = 0;
    player.current_row_plays = 0;
}

void read_row(Player& player)
{
    player.delay_passes = 0;
    player.pattern_delay = 0;
    take_pending_order_change(player);

    const Pattern* pattern = current_pattern(player);
    const uint16_t rows = pattern != nullptr ? pattern->rows : EMPTY_PATTERN_ROWS;
    // A break or loop may land past the end of a shorter pattern: it starts from the top.
    if (player.current_row >= rows) player.current_row = 0;
    const PatternSlot* cells = row_cells(player, pattern);
    bool looping = false;
    for (uint32_t c = 0; c < player.channel_count; ++c) {
        const PatternSlot* cell = cells != nullptr ? cells + c : &EMPTY_SLOT;
        looping |= read_channel_cell(player, player.channels[c], cell);
    }
    if (!looping) count_row_visit(player);

    player.current_row = static_cast<uint8_t>(player.current_row + 1); // wraps after row 255
    if (player.break_pending || player.jump_pending) return;
    if (player.current_row < rows && player.current_row != 0) return;
    // The last row of the pattern is playing: the next position is chosen now.
    player.current_row = player.next_row;
    player.next_row = 0;
    store_order_position(player, next_order_position(player, load_order_position(player)));
}

void run_tick(Player& player)
{
    if (player.current_tick >= player.speed) {
        player.delay_passes = static_cast<uint8_t>(player.delay_passes + 1);
        player.current_tick = 0;
    }
    const bool row_due = player.pattern_delay == 0 || player.pattern_delay < player.delay_passes;
    if (player.current_tick == 0 && row_due) read_row(player);

    const bool effects_due = player.current_tick != 0 || player.delay_passes != 0;
    for (uint32_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        instrument_tick(player, channel);
        if (effects_due) {
            volume_column_tick(player, channel);
            effect_tick(player, channel);
        }
        if (channel.period != 0) update_channel_output(player, channel);
    }

    player.current_tick = static_cast<uint8_t>(player.current_tick + 1);
    player.tick_countdown += tick_length(player); // modular: the countdown ran below zero
}

bool advance_timing(Player& player)
{
    const uint32_t old = player.tick_countdown;
    player.tick_countdown = old - TICK_UNIT; // modular; run_tick adds the next tick's length
    if (old >= TICK_UNIT) return false;
    run_tick(player);
    return true;
}

void render_frame(Player& player, float frame[2])
{
    advance_timing(player);
    mix_frame(player, frame);
}

uint32_t frames_until_tick(const Player& player)
{
    return player.tick_countdown / TICK_UNIT;
}

void render_frames(Player& player, float* out, uint32_t count)
{
    while (count > 0) {
        const uint32_t frames = advance_timing_run(player, std::min(count, MIX_BLOCK_FRAMES));
        mix_frames(player, out, frames);
        out += 2 * static_cast<size_t>(frames);
        count -= frames;
    }
}
