// A channel's output, once per tick: its period and pitch offsets become a 20.12 step per
// output frame, and its volume, envelopes, fade, global volume and panning two gains.
#include <cmath>
#include <cstdint>

#include "internal.h"

namespace {

constexpr float AMIGA_CLOCK = 14187578.0f; // 4 x 3546894.5: period 1712 plays at 8287 Hz
constexpr float AMIGA_MIN_ARPEGGIO_PERIOD = 107.0f;
constexpr float LINEAR_BASE_PERIOD = 4608.0f; // plays the sample at LINEAR_BASE_RATE
constexpr float LINEAR_BASE_RATE = 8363.0f;
constexpr int32_t LINEAR_MIN_ARPEGGIO_PERIOD = 1540;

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
    return static_cast<uint32_t>((whole * POSITION_UNIT + output_rate / 2) / output_rate);
}

// Linear gain 0..0.99997 from the volume, its tremolo or tremor offset, the fade, the volume
// envelope and the global volume.
float gain_for(const Player& player, const Channel& channel)
{
    int32_t volume = static_cast<int32_t>(channel.volume) - channel.volume_offset;
    if (volume < 0) volume = 0;
    if (volume > MAX_VOLUME) volume = MAX_VOLUME;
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
