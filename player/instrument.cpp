// Per-tick instrument processing: the oscillator waveforms, auto-vibrato, fadeout and the
// volume and panning envelopes.
#include "internal.h"

namespace {

// A quarter period of the sine, amplitude 127.
constexpr uint8_t SINE_TABLE[16] = {0,  12, 24,  37,  48,  60,  71,  81,
                                    90, 98, 106, 112, 118, 122, 125, 127};
constexpr uint32_t RANDOM_MULTIPLIER = 55797;
constexpr uint16_t FULL_FADE = 32767;
constexpr uint8_t NO_VOLUME_ENVELOPE = MAX_VOLUME;
// stereo_position subtracts 32 from the envelope value, so this leaves the panning where it is.
constexpr uint8_t NO_PANNING_ENVELOPE = 32; // centre

int8_t sine(uint8_t phase)
{
    // The phase shrinks to 64 steps: the low four bits index the quarter table and bit 4 marks the
    // quarters read backwards. Phase 20 gives index 5 and -60; phase 200 gives step 50, mirrored
    // to index 13, and 122.
    const uint8_t i = static_cast<uint8_t>(phase >> 2);
    const uint8_t q = (i & 16) == 0 ? (i & 15) : static_cast<uint8_t>(15 - (i & 15));
    // Negative first, so a vibrato starts by raising the pitch.
    return phase < 128 ? static_cast<int8_t>(-SINE_TABLE[q]) : static_cast<int8_t>(SINE_TABLE[q]);
}

void auto_vibrato(Player& player, Channel& channel, const Instrument& instrument)
{
    const uint16_t t = channel.autovib_ticks;
    const uint8_t phase = static_cast<uint8_t>(instrument.vibrato_rate * t); // mod 256
    const int32_t wave = waveform(player, instrument.vibrato_type, phase);
    int32_t offset = -static_cast<int32_t>(instrument.vibrato_depth) * wave / 128;
    // Ramps the depth in over the sweep; a sweep of 0 fails the test, which also keeps the
    // division away from 0. At tick 8 of 32 an offset of 7 becomes 1.
    if (t < instrument.vibrato_sweep) offset = offset * t / instrument.vibrato_sweep;
    channel.autovib_offset = static_cast<int8_t>(offset); // a depth above 127 wraps
    channel.autovib_ticks = static_cast<uint16_t>(t + 1);
}

void fade_out(Channel& channel, const Instrument& instrument)
{
    if (channel.key_on) {
        channel.fade = FULL_FADE;
        return;
    }
    // Stops at 0 instead of wrapping the unsigned value. With a fadeout of 1000 a full fade is
    // down to 767 after 32 ticks and 0 on the next.
    channel.fade = channel.fade < instrument.fadeout
                       ? 0
                       : static_cast<uint16_t>(channel.fade - instrument.fadeout);
}

} // namespace

int8_t waveform(Player& player, uint8_t control, uint8_t phase)
{
    switch (control & ~WAVE_KEEP_PHASE) {
    // The cast makes it signed: phase 0 gives -1, falling to -128 at phase 127, then 127 at phase
    // 128 down to 0.
    case WAVE_RAMP_DOWN: return static_cast<int8_t>(255 - phase);
    case WAVE_SQUARE: return phase < 128 ? -128 : 127;
    case WAVE_RANDOM:
        player.random_state = player.random_state * RANDOM_MULTIPLIER + 1; // modulo 2^32
        return static_cast<int8_t>(player.random_state & 0xFF);
    case WAVE_RAMP_UP: return static_cast<int8_t>(phase);
    default: return sine(phase);
    }
}

uint8_t envelope_value(const Channel& channel, const Envelope& envelope, uint16_t& position)
{
    const EnvelopePoint* points = envelope.points;
    const uint8_t count =
        envelope.point_count < MAX_ENVELOPE_POINTS ? envelope.point_count : MAX_ENVELOPE_POINTS;
    if (count < 2) return points[0].value; // one point: only hand-made data has it
    uint16_t x = position;

    // NO_SUSTAIN, or any index past the points, names no sustain or loop point.
    const uint8_t loop_start = envelope.loop_start;
    const uint8_t loop_end = envelope.loop_end;
    const uint8_t sustain = envelope.sustain_point;
    // A loop that ends on the sustain point stops looping once the key is released.
    if (loop_end < count && loop_start < count && x == points[loop_end].tick &&
        (channel.key_on || loop_end != sustain)) {
        x = points[loop_start].tick;
        position = x;
    }
    // Returns without moving past this tick, so the envelope stays here until the key is released
    // and then carries on from the same place.
    if (sustain < count && channel.key_on && x == points[sustain].tick)
        return points[sustain].value;

    // Searches back for the last segment that starts at or before x; stopping at 1 keeps points[i
    // - 1] valid.
    uint8_t i = static_cast<uint8_t>(count - 1);
    while (i > 1 && x < points[i - 1].tick)
        --i;
    position = static_cast<uint16_t>(x + 1);
    const EnvelopePoint& from = points[i - 1];
    const EnvelopePoint& to = points[i];
    if (x >= to.tick) return to.value;
    if (x < from.tick) return from.value; // before the first point
    // The two returns above leave from.tick <= x < to.tick, so the divisor is positive. From 64 at
    // tick 10 to 32 at tick 20, tick 15 gives (64 * 5 + 5 * 32) / 10 = 48.
    const uint32_t value = (static_cast<uint32_t>(from.value) * (to.tick - x) +
                            static_cast<uint32_t>(x - from.tick) * to.value) /
                           static_cast<uint32_t>(to.tick - from.tick);
    return static_cast<uint8_t>(value);
}

void instrument_tick(Player& player, Channel& channel)
{
    // Without an instrument the channel keeps its last envelope values, fade and auto-vibrato
    // offset.
    if (channel.instrument == nullptr) return;
    const Instrument& instrument = *channel.instrument;
    auto_vibrato(player, channel, instrument);
    fade_out(channel, instrument);
    channel.volume_envelope_value =
        instrument.volume_envelope.point_count != 0
            ? envelope_value(channel, instrument.volume_envelope, channel.volume_envelope_pos)
            : NO_VOLUME_ENVELOPE;
    channel.panning_envelope_value =
        instrument.panning_envelope.point_count != 0
            ? envelope_value(channel, instrument.panning_envelope, channel.panning_envelope_pos)
            : NO_PANNING_ENVELOPE;
}
