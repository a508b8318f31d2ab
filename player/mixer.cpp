// The sample mixer: once per tick a channel's pitch and levels become a 20.12 step and two
// gains; once per output frame every channel adds one sample frame into the stereo output.
#include <cmath>

#include "internal.h"
#include "player.h"

namespace {

constexpr float AMIGA_CLOCK = 14187578.0f; // 4 x 3546894.5: period 1712 plays at 8287 Hz
constexpr float AMIGA_MIN_ARPEGGIO_PERIOD = 107.0f;
constexpr float LINEAR_BASE_PERIOD = 4608.0f; // plays the sample at LINEAR_BASE_RATE
constexpr float LINEAR_BASE_RATE = 8363.0f;
constexpr int32_t LINEAR_MIN_ARPEGGIO_PERIOD = 1540;
constexpr int32_t SEMITONE_PERIOD = 64;
constexpr float SAMPLE_SCALE = 3.0517578e-05f; // 1 / 32768
constexpr float CHANNEL_SCALE = 0.25f;         // four full channels fit the output range

float amiga_frequency(uint16_t period, uint8_t semitones)
{
    // Period 0 would be an infinite frequency; it plays as the shortest period instead.
    float p = static_cast<float>(period != 0 ? period : 1);
    if (semitones != 0) {
        p = p * exp2f(static_cast<float>(semitones) * -0.083333336f);
        if (p < AMIGA_MIN_ARPEGGIO_PERIOD) p = AMIGA_MIN_ARPEGGIO_PERIOD;
    }
    return AMIGA_CLOCK / p;
}

float linear_frequency(uint16_t period, uint8_t semitones)
{
    int32_t p = period;
    if (semitones != 0) {
        p = period - SEMITONE_PERIOD * semitones;
        if (p < LINEAR_MIN_ARPEGGIO_PERIOD) p = LINEAR_MIN_ARPEGGIO_PERIOD;
    }
    return exp2f((LINEAR_BASE_PERIOD - static_cast<float>(p)) * 0.0013020834f) * LINEAR_BASE_RATE;
}

// 20.12 frames per output frame, rounded to nearest.
uint32_t step_for(float frequency, uint16_t output_rate)
{
    // Every frequency above is finite and between 0 and 14187578, so the conversion is exact.
    const uint64_t whole = static_cast<uint64_t>(frequency);
    return static_cast<uint32_t>((whole * 4096 + output_rate / 2) / output_rate);
}

// Linear gain 0..0.99997 from the volume, its tremolo or tremor offset, the fade, the volume
// envelope and the global volume.
float gain_for(const Player& player, const Channel& channel)
{
    int32_t volume = static_cast<int32_t>(channel.volume) - channel.volume_offset;
    if (volume < 0) volume = 0;
    if (volume > 64) volume = 64;
    // Wide enough for any field values; within the loaders' limits it never exceeds 2^31.
    const int64_t amp =
        ((static_cast<int64_t>(channel.fade) * channel.volume_envelope_value * volume) >> 2) *
        player.global_volume;
    return static_cast<float>(amp) * 0x1p-31f;
}

// Moves a panning toward the side of offset, by offset's share of the room left on that side.
int32_t pan_toward(int32_t value, int32_t offset, int32_t scale)
{
    const int32_t room = 128 - (value > 128 ? value - 128 : 128 - value);
    return value + (offset * room) / scale;
}

// Stereo position 0..256 (256 fully right) from note, channel and envelope panning.
int32_t stereo_position(const Channel& channel)
{
    const int32_t note = channel.panning;
    const int32_t p1 = pan_toward(note, channel.channel_panning - 128, 128);
    const int32_t d = pan_toward(p1, channel.panning_envelope_value - 32, 32);
    // Envelope values above 64 only come from hand-made data.
    return d < 0 ? 0 : (d > 256 ? 256 : d);
}

// The frame index under the position, folding a position past the end back into the loop.
// Returns false when the sample has ended.
bool frame_index(Channel& channel, const Sample& sample, uint32_t& index)
{
    const uint32_t end = sample.length << 12;
    if (channel.position >= end) {
        if (sample.loop_length == 0) return false;
        const uint32_t start = (sample.length - sample.loop_length) << 12;
        const uint64_t span = static_cast<uint64_t>(sample.loop_length)
                              << (sample.ping_pong ? 13 : 12);
        channel.position = start + static_cast<uint32_t>((channel.position - start) % span);
    }
    index = channel.position >> 12;
    // The backward half of a ping-pong loop reads the loop mirrored.
    if (sample.loop_length != 0 && sample.ping_pong && index >= sample.length)
        index = 2 * sample.length - index - 1;
    return true;
}

} // namespace

void update_channel_output(const Player& player, Channel& channel)
{
    const uint16_t period =
        static_cast<uint16_t>(channel.period - (channel.vibrato_offset + channel.autovib_offset));
    const float frequency = player.amiga_periods
                                ? amiga_frequency(period, channel.arpeggio_semitones)
                                : linear_frequency(period, channel.arpeggio_semitones);
    channel.step = step_for(frequency, player.output_rate);

    const float gain = gain_for(player, channel);
    const int32_t d = stereo_position(channel);
    // Constant-power panning.
    channel.left_gain = sqrtf(static_cast<float>(256 - d) * 0.00390625f) * gain;
    channel.right_gain = gain * sqrtf(static_cast<float>(d) * 0.00390625f);
}

void mix_frame(Player& player, float frame[2])
{
    const bool audible = player.repeat_limit == 0 || player.current_row_plays < player.repeat_limit;
    float left = frame[0];
    float right = frame[1];
    for (uint32_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        const Sample* sample = channel.sample;
        if (sample == nullptr || channel.offset_past_end || sample->length > MAX_SAMPLE_FRAMES)
            continue;
        uint32_t index = 0;
        if (!frame_index(channel, *sample, index)) continue;
        const uint64_t at = static_cast<uint64_t>(sample->data_offset) + index;
        const float x =
            at < player.sample_data_length ? player.sample_data[at] * SAMPLE_SCALE : 0.0f;
        channel.position += channel.step; // modular 20.12
        if (!audible) continue;
        left += CHANNEL_SCALE * x * channel.left_gain;
        right += CHANNEL_SCALE * x * channel.right_gain;
    }
    frame[0] = left;
    frame[1] = right;
}
