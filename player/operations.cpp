// The channel operations that effects are built from: level and period slides, parameter
// memory, portamento, arpeggio, vibrato, tremolo, tremor, multi-retrigger and the loop step.
#include "internal.h"

namespace {

// Multi-retrigger volume change by x: add RETRIG_ADD[x] - RETRIG_ADD[x ^ 8], then scale by
// RETRIG_MUL[x] / RETRIG_MUL[x ^ 8].
constexpr uint8_t RETRIG_MUL[16] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 3, 2};
constexpr uint8_t RETRIG_ADD[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
constexpr uint8_t RETRIG_UNDERFLOW = 240; // results from here on went below 0

// The arithmetic is modulo 256, so a subtraction below zero lands in the top of the byte. With
// volume 3 and x = 5 the sum is 3 - 16, stored as 243, and the result is 0. The table never takes
// off more than 16, so even volume 0 wraps no lower than 240.
uint8_t retrig_volume(uint8_t volume, uint8_t x)
{
    const uint8_t partner = static_cast<uint8_t>(x ^ 8);
    const uint8_t t = static_cast<uint8_t>(volume + RETRIG_ADD[x] - RETRIG_ADD[partner]);
    const uint8_t u = static_cast<uint8_t>(t * RETRIG_MUL[x]);
    const uint8_t r = static_cast<uint8_t>(u / RETRIG_MUL[partner]);
    if (r >= RETRIG_UNDERFLOW) return 0;
    return r < MAX_VOLUME ? r : MAX_VOLUME;
}

// The volume-column byte sets the volume: a retrigger keeps it.
bool sets_volume(uint8_t volume)
{
    return volume >= VOLUME_SET_FIRST && volume <= VOLUME_SET_LAST;
}

} // namespace

// A value above 15 raises the level by its high nibble and ignores the low one: 0x25 adds 2.
// Otherwise the value is subtracted, stopping at 0.
void slide_volume(uint8_t& level, uint8_t value, uint8_t limit)
{
    if (value > 15) {
        const int32_t raised = level + high_nibble(value);
        level = raised > limit ? limit : static_cast<uint8_t>(raised);
        return;
    }
    level = level < value ? 0 : static_cast<uint8_t>(level - value);
}

// Volume slides end any tremolo or tremor offset.
void slide_channel_volume(Channel& channel, uint8_t value)
{
    channel.volume_offset = 0;
    slide_volume(channel.volume, value, MAX_VOLUME);
}

// A zero nibble keeps its stored half: memory 0x48 with value 0x30 becomes 0x38.
void set_nibbles(uint8_t& memory, uint8_t value)
{
    if (low_nibble(value) != 0) memory = static_cast<uint8_t>((memory & 0xF0) | low_nibble(value));
    if (value > 15) memory = static_cast<uint8_t>((value & 0xF0) | low_nibble(memory));
}

void slide_period(Channel& channel, int16_t delta, PeriodSlide mode)
{
    // Adding the rounding remainder back makes a slide continue from the unrounded period. It is
    // then cleared so that it counts once.
    const uint16_t base = static_cast<uint16_t>(channel.period + channel.glissando_remainder);
    channel.glissando_remainder = 0;
    channel.vibrato_offset = 0;
    const int32_t result = static_cast<int32_t>(base) + delta;
    const bool in_range = result >= 0 && result <= 0xFFFF;
    channel.period = static_cast<uint16_t>(result); // wraps round outside 0..65535
    if (mode == SLIDE_CLAMP && result < 0) channel.period = 1;
    // Dropping the sample is what ends the note; the wrapped period stays behind.
    if (mode == SLIDE_STOP && !in_range) channel.sample = nullptr;
}

void tone_portamento(const Player& player, Channel& channel)
{
    // Zero in either field means there is nothing to glide to or from.
    if (channel.porta_target == 0 || channel.period == 0) return;
    // The step per call is at most four times the speed: at speed 16, period 1000 with target 700
    // moves by 64 to 936.
    const int32_t limit = 4 * channel.porta_speed;
    int32_t delta = static_cast<int32_t>(channel.porta_target) - channel.period;
    if (delta > limit) delta = limit;
    if (delta < -limit) delta = -limit;
    slide_period(channel, static_cast<int16_t>(delta), SLIDE_WRAP);
    if (channel.glissando != 0) round_to_semitone(player, channel);
}

void round_to_semitone(const Player& player, Channel& channel)
{
    // A zero slide folds in the previous remainder, so repeated rounding does not lose small
    // steps.
    slide_period(channel, 0, SLIDE_WRAP);
    if (player.amiga_periods) return;
    // Finetune shifts the semitone grid, so it is added before masking and taken off again
    // afterwards.
    const int32_t fine = channel.finetune * FINETUNE_PERIOD;
    // Rounded down to a semitone toward minus infinity, also for a negative sum.
    const int32_t rounded =
        ((channel.period + fine + SEMITONE_PERIOD / 2) & -SEMITONE_PERIOD) - fine;
    channel.glissando_remainder = static_cast<int8_t>(channel.period - rounded);
    channel.period = static_cast<uint16_t>(rounded);
}

void arpeggio(const Player& player, Channel& channel, uint8_t param)
{
    // The pattern is counted from the end of the row.
    const uint8_t left = static_cast<uint8_t>(player.speed - player.current_tick);
    // At speed 6, ticks 0 to 5 give base, low nibble, high nibble, base, low, high. With more than
    // 16 ticks left, ticks after the first use the low nibble.
    if (left == 16 || player.current_tick == 0 || (left <= 15 && left % 3 == 0)) {
        channel.arpeggio_semitones = 0;
        return;
    }
    channel.arpeggio_active = 1;
    round_to_semitone(player, channel);
    const bool first = left <= 15 && left % 3 == 1;
    channel.arpeggio_semitones = first ? high_nibble(param) : low_nibble(param);
}

void vibrato(Player& player, Channel& channel)
{
    // This clears the last offset; the swing is kept in vibrato_offset and does not accumulate in
    // the period.
    slide_period(channel, 0, SLIDE_WRAP);
    const int32_t wave = waveform(player, channel.vibrato_control, channel.vibrato_pos);
    channel.vibrato_pos =
        static_cast<uint8_t>(channel.vibrato_pos + high_nibble(channel.vibrato_param) * 4);
    // Fine vibrato has a quarter of the depth: depth 8 and wave value 100 give 12 instead of 50.
    const int32_t divisor = channel.slot->effect == EFFECT_FINE_VIBRATO ? 64 : 16;
    channel.vibrato_offset =
        static_cast<int8_t>(low_nibble(channel.vibrato_param) * wave / divisor);
}

void tremolo(Player& player, Channel& channel, uint8_t param)
{
    // Mirroring works on this copy, while tremolo_pos itself advances unmirrored.
    uint8_t phase = channel.tremolo_pos;
    if ((channel.tremolo_control & ~WAVE_KEEP_PHASE) == WAVE_RAMP_DOWN) {
        // The ramp runs with the vibrato's phase.
        auto mirror = [](uint8_t v) { return static_cast<uint8_t>(128 - v); };
        if (phase >= 128) phase = mirror(phase);
        if (channel.vibrato_pos >= 128) phase = mirror(phase);
    }
    const int32_t wave = waveform(player, channel.tremolo_control, phase);
    channel.tremolo_pos = static_cast<uint8_t>(channel.tremolo_pos + high_nibble(param) * 4);
    channel.volume_offset = static_cast<int8_t>(low_nibble(param) * wave / 32);
}

void tremor(Channel& channel, uint8_t param)
{
    // The call that flips the state also loads the counter, so a nibble of 2 lasts three calls.
    if (channel.tremor_count == 0) {
        channel.tremor_on = channel.tremor_on ? 0 : 1;
        channel.tremor_count = channel.tremor_on ? high_nibble(param) : low_nibble(param);
    } else {
        channel.tremor_count = static_cast<uint8_t>(channel.tremor_count - 1);
    }
    channel.volume_offset = channel.tremor_on ? 0 : MAX_VOLUME;
}

void multi_retrig(Player& player, Channel& channel, uint8_t param)
{
    const uint8_t volume_byte = channel.slot->volume;
    if (volume_byte != 0 && player.current_tick == 0) return;
    // With low nibble 3, two calls only count and the third retriggers; 0 or 1 retriggers on each
    // counted call.
    const uint8_t count = static_cast<uint8_t>(channel.retrig_count + 1);
    if (count < low_nibble(param)) {
        channel.retrig_count = count;
        return;
    }
    channel.retrig_count = 0;
    trigger_note(player, channel);
    if (!sets_volume(volume_byte))
        channel.volume = retrig_volume(channel.volume, high_nibble(param));
}

void shared_volume_slide(Channel& channel)
{
    const uint8_t p = channel.last_param;
    const uint8_t x = high_nibble(p);
    const uint8_t y = low_nibble(p);
    uint8_t value = p;
    // With both nibbles set, slide_volume would always go up, so the value is reduced to one
    // direction: 0x4F becomes 0x40, up 4, and 0x43 becomes 3, down 3.
    if (x != 0 && y != 0) value = y == 15 ? static_cast<uint8_t>(x * 16) : y;
    slide_channel_volume(channel, value);
}

void loop_step(Player& player, Channel& channel, uint8_t count)
{
    // The counter holds the jumps already made. A count of 2 jumps twice, then the third call
    // resets it and lets the row order continue; a count of 0 never jumps from a cleared counter.
    if (channel.loop_count == count) {
        channel.loop_count = 0;
        return;
    }
    channel.loop_count = static_cast<uint8_t>(channel.loop_count + 1);
    player.jump_pending = 1;
    player.next_row = channel.loop_row;
    player.jump_order = static_cast<uint8_t>(load_order_position(player));
}
