// The checks shared by the fuzzer and the regression test of its findings.
#include "exercise.h"

#include <cmath>

#include "module/module.h"
#include "player/player.h"

namespace {

constexpr uint32_t MAX_FRAMES = 48000;           // one second of sound
constexpr uint32_t MAX_TICKS = 400;              // also bounds slow tempos and many ticks
constexpr uint64_t MAX_CHANNEL_FRAMES = 4000000; // keeps 255-channel inputs quick

// The element one past the end counts as outside, and with a count of 0 the answer is false for
// any pointer.
template <typename T> bool inside(const T* pointer, const T* array, uint64_t count)
{
    return pointer >= array && pointer < array + count;
}

bool is_empty_cell(const PatternSlot& cell)
{
    return cell.note == 0 && cell.instrument == 0 && cell.volume == 0 && cell.effect == 0 &&
           cell.param == 0;
}

// Checks what loading alone has fixed, once and before playback starts, and returns at the first
// broken rule.
const char* check_model(const Player& player)
{
    for (uint16_t i = 0; i < player.sample_count; i++) {
        const Sample& sample = player.samples[i];
        // Widened to 64 bits, so that a huge offset plus a length cannot wrap around and pass as a
        // small number.
        if (uint64_t{sample.data_offset} + sample.length > player.sample_data_length)
            return "a sample reaches past sample_data";
        if (sample.loop_length > sample.length) return "a loop is longer than its sample";
        if (sample.length > MAX_SAMPLE_FRAMES) return "a sample does not fit 20.12 positions";
    }
    for (uint16_t p = 0; p < player.pattern_count; p++)
        if (player.patterns[p].rows > MAX_PATTERN_ROWS) return "a pattern has more than 256 rows";
    // A song without positions is exempt, since no restart position could lie inside it.
    if (player.song_length > 0 && player.restart_position >= player.song_length)
        return "the restart position lies outside the song";
    return nullptr;
}

const char* check_channels(const Player& player)
{
    uint64_t cells = uint64_t{player.row_count} * player.channel_count;
    for (uint8_t c = 0; c < player.channel_count; c++) {
        const Channel& channel = player.channels[c];
        bool in_slots = inside(channel.slot, static_cast<const PatternSlot*>(player.slots), cells);
        // The null test comes first because is_empty_cell reads through the pointer. A cell
        // outside the table is accepted as long as it is blank.
        if (channel.slot == nullptr || (!in_slots && !is_empty_cell(*channel.slot)))
            return "a channel's cell lies outside the pattern cells";
        // A null sample or instrument is allowed and means that the channel has none.
        if (channel.sample != nullptr &&
            !inside(channel.sample, static_cast<const Sample*>(player.samples),
                    player.sample_count))
            return "a channel's sample lies outside the sample table";
        if (channel.instrument != nullptr &&
            !inside(channel.instrument, static_cast<const Instrument*>(player.instruments),
                    player.instrument_count))
            return "a channel's instrument lies outside the instrument table";
    }
    uint16_t position = load_order_position(player);
    // An empty song must stay at position 0; otherwise the position must be below the song length.
    if (player.song_length == 0 ? position != 0 : position >= player.song_length)
        return "order_position left the song";
    return nullptr;
}

} // namespace

const char* exercise_module(const uint8_t* data, size_t size)
{
    LoadResult loaded = load_player(data, size);
    // Refused bytes count as a pass, because refusing is a valid answer to bad input.
    if (loaded.player == nullptr) return nullptr;
    Player& player = *loaded.player;
    const char* failure = check_model(player);
    if (failure == nullptr) {
        start_playback(player);
        // Keeps the division below defined for a module with no channels.
        uint64_t channels = player.channel_count != 0 ? player.channel_count : 1;
        // With 4 channels this gives 1,000,000 and the one-second cap applies; with 255 channels
        // it gives 15,686 frames.
        uint64_t frames = MAX_CHANNEL_FRAMES / channels;
        if (frames > MAX_FRAMES) frames = MAX_FRAMES;
        uint32_t ticks = 0;
        for (uint64_t f = 0; f < frames && ticks < MAX_TICKS && failure == nullptr; f++) {
            float frame[2] = {0.0f, 0.0f};
            // True when a new tick begins. The channel checks run only then, while the mix is
            // checked on each frame.
            if (advance_timing(player)) {
                ticks++;
                failure = check_channels(player);
            }
            mix_frame(player, frame);
            if (!std::isfinite(frame[0]) || !std::isfinite(frame[1]))
                failure = "an output sample is not finite";
        }
    }
    // The failure text is a string literal, so it stays valid after the player is gone.
    free_player(loaded.player);
    return failure;
}
