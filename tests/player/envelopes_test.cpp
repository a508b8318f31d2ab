// Envelopes, fadeout and the oscillators: what instrument_tick does every tick, and the
// waveforms that vibrato, tremolo and auto-vibrato share.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "player/internal.h"

namespace {

// The defaults describe an envelope that plays through once and rests on its last point:
// NO_SUSTAIN, and 0 for both loop ends, which means no loop.
Envelope make_envelope(std::initializer_list<EnvelopePoint> points, uint8_t sustain = NO_SUSTAIN,
                       uint8_t loop_start = 0, uint8_t loop_end = 0)
{
    // The zeroed envelope starts with point_count 0, which the loop uses as its write index.
    Envelope envelope{};
    for (const EnvelopePoint& point : points)
        envelope.points[envelope.point_count++] = point;
    envelope.sustain_point = sustain;
    envelope.loop_start = loop_start;
    envelope.loop_end = loop_end;
    return envelope;
}

// A channel holding a restarted note of instrument, key held.
struct InstrumentRig {
    Player player{};
    Instrument instrument{};
    Channel channel{};

    InstrumentRig()
    {
        // The channel points into the rig itself, so a copied rig would still read the original's
        // instrument.
        channel.instrument = &instrument;
        channel.key_on = 1;
    }

    std::vector<int> volumes(int ticks)
    {
        // Calls follow one another on the same channel: the envelope goes on from where the last
        // call left it, which lets a test release the key in between.
        std::vector<int> values;
        for (int i = 0; i < ticks; ++i) {
            instrument_tick(player, channel);
            values.push_back(channel.volume_envelope_value);
        }
        return values;
    }
};

// Points (0, 0), (4, 64), (8, 32), (12, 0).
Envelope four_points(uint8_t sustain, uint8_t loop_start, uint8_t loop_end)
{
    return make_envelope({{0, 0}, {4, 64}, {8, 32}, {12, 0}}, sustain, loop_start, loop_end);
}

} // namespace

TEST(PlayerEnvelopes, ValueIsInterpolatedBetweenPointsAndHeldAfterTheLast)
{
    const Envelope envelope = make_envelope({{0, 64}, {10, 0}});
    Channel channel{};
    struct Case {
        uint16_t position;
        int value;
    };
    const Case cases[] = {{0, 64}, {5, 32}, {9, 6}, {10, 0}, {200, 0}};
    for (const Case& c : cases) {
        // envelope_value takes the position by reference and moves it on by one, also when it lies
        // past the last point. At 9 the line from 64 to 0 gives 6.4, cut to 6.
        uint16_t position = c.position;
        EXPECT_EQ(envelope_value(channel, envelope, position), c.value) << c.position;
        EXPECT_EQ(position, c.position + 1);
    }
}

TEST(PlayerEnvelopes, PositionBeforeTheFirstPointReadsTheFirstValue)
{
    const Envelope envelope = make_envelope({{5, 40}, {10, 0}, {20, 10}});
    Channel channel{};
    // Position 0 lies before the first point at 5, where there is no segment to interpolate; the
    // position still advances, so the envelope does reach its points.
    uint16_t position = 0;
    EXPECT_EQ(envelope_value(channel, envelope, position), 40);
    EXPECT_EQ(position, 1);
}

TEST(PlayerEnvelopes, SustainHoldsWhileTheKeyIsDown)
{
    InstrumentRig rig;
    rig.instrument.volume_envelope = make_envelope({{0, 0}, {4, 64}, {8, 32}}, 1);
    EXPECT_EQ(rig.volumes(8), (std::vector<int>{0, 16, 32, 48, 64, 64, 64, 64}));
    rig.channel.key_on = 0;
    // The first released tick still reads 64, as the position was resting on point 1; then the
    // value falls by 8 a tick to the last point and stays.
    EXPECT_EQ(rig.volumes(7), (std::vector<int>{64, 56, 48, 40, 32, 32, 32}));
}

TEST(PlayerEnvelopes, LoopsAndSustainAroundAKeyOff)
{
    struct Case {
        const char* name;
        uint8_t sustain, loop_start, loop_end;
        std::vector<int> held, released; // 12 ticks each
    };
    // The loop end itself is not heard: the position returns from 8 to 4, so 40 is followed by 64,
    // not 32. In the first case the released key lets the position go past point 2, giving 32, 24,
    // 16, 8, 0.
    const Case cases[] = {
        {"loop ending on the sustain point stops looping",
         2,
         1,
         2,
         {0, 16, 32, 48, 64, 56, 48, 40, 64, 56, 48, 40},
         {32, 24, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"sustain on the loop start rests there, then loops",
         1,
         1,
         2,
         {0, 16, 32, 48, 64, 64, 64, 64, 64, 64, 64, 64},
         {64, 56, 48, 40, 64, 56, 48, 40, 64, 56, 48, 40}},
        {"loop without sustain keeps looping",
         NO_SUSTAIN,
         1,
         2,
         {0, 16, 32, 48, 64, 56, 48, 40, 64, 56, 48, 40},
         {64, 56, 48, 40, 64, 56, 48, 40, 64, 56, 48, 40}},
    };
    for (const Case& c : cases) {
        InstrumentRig rig;
        rig.instrument.volume_envelope = four_points(c.sustain, c.loop_start, c.loop_end);
        EXPECT_EQ(rig.volumes(12), c.held) << c.name;
        rig.channel.key_on = 0;
        EXPECT_EQ(rig.volumes(12), c.released) << c.name;
    }
}

TEST(PlayerEnvelopes, FadeoutAfterKeyOff)
{
    struct Case {
        uint16_t fadeout;
        std::vector<int> fades;
    };
    const Case cases[] = {
        {4096, {28671, 24575, 20479, 16383, 12287, 8191, 4095, 0, 0}},
        {0, {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}},
    };
    for (const Case& c : cases) {
        InstrumentRig rig;
        rig.instrument.fadeout = c.fadeout;
        // A first tick with the key held gives fade its full 32767, from which the release counts
        // down.
        instrument_tick(rig.player, rig.channel);
        EXPECT_EQ(rig.channel.fade, 32767);
        rig.channel.key_on = 0;
        std::vector<int> fades;
        for (size_t i = 0; i < c.fades.size(); ++i) {
            instrument_tick(rig.player, rig.channel);
            fades.push_back(rig.channel.fade);
        }
        // 4095 - 4096 would be negative, so the eighth step stops at 0. A fadeout of 0 leaves the
        // note at full level after the release.
        EXPECT_EQ(fades, c.fades) << c.fadeout;
    }
}

TEST(PlayerEnvelopes, MissingEnvelopesAndMissingInstrument)
{
    InstrumentRig rig;
    instrument_tick(rig.player, rig.channel);
    // 64 and 32 are the neutral values, full volume and centre, so a missing envelope leaves the
    // sound as it is.
    EXPECT_EQ(rig.channel.volume_envelope_value, 64);
    EXPECT_EQ(rig.channel.panning_envelope_value, 32);

    Channel silent{};
    // Arbitrary non-zero marks: without an instrument, instrument_tick must leave these fields as
    // they are.
    silent.fade = 123;
    silent.volume_envelope_pos = 7;
    instrument_tick(rig.player, silent);
    EXPECT_EQ(silent.fade, 123);
    EXPECT_EQ(silent.volume_envelope_pos, 7);
    EXPECT_EQ(silent.autovib_ticks, 0);
}

TEST(PlayerEnvelopes, PanningEnvelopeRunsBesideTheVolumeEnvelope)
{
    InstrumentRig rig;
    rig.instrument.panning_envelope = make_envelope({{0, 0}, {2, 64}});
    std::vector<int> pannings;
    for (int i = 0; i < 4; ++i) {
        instrument_tick(rig.player, rig.channel);
        pannings.push_back(rig.channel.panning_envelope_value);
    }
    EXPECT_EQ(pannings, (std::vector<int>{0, 32, 64, 64}));
    EXPECT_EQ(rig.channel.volume_envelope_value, 64);
}

TEST(PlayerEnvelopes, AutoVibratoSweepsInAndFollowsItsWave)
{
    struct Case {
        uint8_t type, sweep, depth, rate;
        std::vector<int> offsets;
    };
    // Sweep 4 brings the depth in over four ticks: 8 * t / 4 is 0, 2, 4, 6, 8. At rate 64 the sine
    // phases are 0, 64, 128, 192, and 15 * 127 / 128 is cut to 14. 255 in eight signed bits is -1.
    const Case cases[] = {
        {WAVE_SQUARE, 4, 8, 0, {0, 2, 4, 6, 8, 8}},     // square at phase 0 is -128: offset = depth
        {WAVE_SINE, 0, 15, 64, {0, 14, 0, -14, 0, 14}}, // the pitch rises first
        {WAVE_SQUARE, 0, 255, 0, {-1, -1}},             // 255 does not fit: it wraps
    };
    for (const Case& c : cases) {
        InstrumentRig rig;
        rig.instrument.vibrato_type = c.type;
        rig.instrument.vibrato_sweep = c.sweep;
        rig.instrument.vibrato_depth = c.depth;
        rig.instrument.vibrato_rate = c.rate;
        std::vector<int> offsets;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            instrument_tick(rig.player, rig.channel);
            offsets.push_back(rig.channel.autovib_offset);
        }
        EXPECT_EQ(offsets, c.offsets) << int(c.type) << " " << int(c.depth);
    }
}

TEST(PlayerEnvelopes, Waveforms)
{
    struct Case {
        uint8_t control, phase;
        int value;
    };
    const Case cases[] = {
        {WAVE_SINE, 0, 0},
        {WAVE_SINE, 16, -48},
        {WAVE_SINE, 64, -127},
        {WAVE_SINE, 120, -12},
        {WAVE_SINE, 128, 0},
        {WAVE_SINE, 192, 127},
        {WAVE_SINE, 248, 12},
        {WAVE_RAMP_DOWN, 0, -1},
        {WAVE_RAMP_DOWN, 127, -128},
        {WAVE_RAMP_DOWN, 128, 127},
        {WAVE_RAMP_DOWN, 255, 0},
        {WAVE_SQUARE, 127, -128},
        {WAVE_SQUARE, 128, 127},
        {WAVE_RAMP_UP, 127, 127},
        {WAVE_RAMP_UP, 128, -128},
        {WAVE_RAMP_UP, 255, -1},
        {5, 64, -127},
        {0x7F, 192, 127},
        {WAVE_SQUARE | WAVE_KEEP_PHASE, 0, -128},
    };
    Player player{};
    for (const Case& c : cases)
        EXPECT_EQ(waveform(player, c.control, c.phase), c.value)
            << int(c.control) << " " << int(c.phase);
}

TEST(PlayerEnvelopes, RandomWaveformIsOneSequenceForEveryUserOfAPlayer)
{
    InstrumentRig rig;
    EXPECT_EQ(waveform(rig.player, WAVE_RANDOM, 0), 1);
    EXPECT_EQ(waveform(rig.player, WAVE_RANDOM | WAVE_KEEP_PHASE, 200), -10); // 55798
    // The state steps from s to s * 55797 + 1, so 0 gives 1 and 1 gives 55798, or 0xD9F6; the wave
    // is its low byte as a signed number, 0xF6 = -10.
    EXPECT_EQ(rig.player.random_state, 55798u);
    // Auto-vibrato draws from the same state.
    rig.instrument.vibrato_type = WAVE_RANDOM;
    instrument_tick(rig.player, rig.channel);
    // The tick has drawn once, by the same rule. The u suffixes matter, since the product is too
    // large for a 32-bit int.
    EXPECT_EQ(rig.player.random_state, 55798u * 55797u + 1u);
    // Another Player starts its own sequence from the beginning.
    Player other{};
    EXPECT_EQ(waveform(other, WAVE_RANDOM, 0), 1);
}
