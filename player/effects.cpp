// Effect dispatch: the row-start half of every effect code, and the per-tick halves of the
// volume column and of the effect column on the later ticks of a row.
#include "internal.h"

namespace {

constexpr uint8_t FINE_SLIDE_NIBBLE = 0x0F; // a shared volume slide with this nibble acts once
constexpr uint8_t SHARED_PORTA_EXTRA_FINE = 0x0E;
constexpr uint8_t SHARED_PORTA_FINE = 0x0F;
constexpr uint8_t SHARED_PORTA_FINE_FIRST = 0xE0; // from here on a shared portamento is fine

int16_t negate(uint32_t amount)
{
    return static_cast<int16_t>(-static_cast<int32_t>(amount));
}

// A param of 0 leaves the memory as it was, so the callers, which act on the memory and not on the
// param, repeat the last nonzero amount.
void remember(uint8_t& memory, uint8_t param)
{
    if (param != 0) memory = param;
}

// Shared portamento at row start: x = 14 moves by y, x = 15 by 4 * y; lower x act per tick.
void shared_fine_porta(Channel& channel, int32_t sign)
{
    const uint8_t p = channel.last_param;
    const int32_t y = low_nibble(p);
    // The high nibble picks at most one of the two slides. With sign -1, 0xE3 moves the period by
    // -3 and 0xF3 by -12; effect_tick leaves both out so that they are not repeated on later
    // ticks.
    if (high_nibble(p) == SHARED_PORTA_EXTRA_FINE)
        slide_period(channel, static_cast<int16_t>(sign * y), SLIDE_STOP);
    if (high_nibble(p) == SHARED_PORTA_FINE)
        slide_period(channel, static_cast<int16_t>(sign * 4 * y), SLIDE_STOP);
}

bool is_fine_shared_slide(uint8_t p)
{
    return high_nibble(p) == FINE_SLIDE_NIBBLE || low_nibble(p) == FINE_SLIDE_NIBBLE;
}

// The coarse part of a shared volume slide: a fine one (both nibbles set, one of them 15)
// was done at row start.
bool is_coarse_shared_slide(uint8_t p)
{
    // A zero nibble makes the slide coarse whatever the other one is: 0xF3 gives false, 0x35 and
    // 0xF0 give true.
    return !(high_nibble(p) != 0 && low_nibble(p) != 0 && is_fine_shared_slide(p));
}

void volume_slide(Channel& channel, uint8_t param)
{
    // Three effects share this memory: the plain volume slide and the ones joined to tone
    // portamento and vibrato, so a 0 in one repeats an amount set by another.
    remember(channel.volume_slide_param, param);
    slide_channel_volume(channel, channel.volume_slide_param);
}

void pattern_loop(Player& player, Channel& channel, uint8_t param)
{
    if (param != 0) {
        loop_step(player, channel, param);
        return;
    }
    channel.loop_row = player.current_row;
    player.next_row = player.current_row;
}

void key_off_at(Player& player, Channel& channel, uint8_t tick)
{
    if (player.current_tick == tick) release_key(channel);
}

void retrigger_every(Player& player, Channel& channel, uint8_t ticks)
{
    // The zero test has to come first, since a remainder by 0 is undefined. With ticks = 3 the
    // note restarts on ticks such as 3, 6 and 9.
    if (ticks == 0 || player.current_tick % ticks != 0) return;
    restart_instrument(channel);
    trigger_note(player, channel);
    // Comes last so that the envelope values, fade and auto-vibrato offset are worked out from the
    // restarted state rather than left from the old note.
    instrument_tick(player, channel);
}

void delayed_cell(Player& player, Channel& channel, uint8_t tick)
{
    if (player.current_tick != tick) return;
    process_cell(player, channel);
    // A key-off cell skips the restart and the trigger, but the instrument tick below still runs,
    // so fade_out sees the key state that process_cell left.
    if (!is_key_off(channel.slot->note)) {
        restart_instrument(channel);
        trigger_note(player, channel);
    }
    instrument_tick(player, channel);
}

} // namespace

// Codes not listed here do nothing at row start. The shared portamentos, both multi-retrigs, the
// shared volume slide and the shared tremor also have a case in effect_tick, so a change to one of
// them usually concerns both switches.
void row_start_effect(Player& player, Channel& channel)
{
    const uint8_t param = channel.slot->param;
    switch (channel.slot->effect) {
    case EFFECT_SET_PANNING: channel.panning = param; break;
    // The jump and the pattern break have separate pending flags but both write next_row, so when
    // two channels of a row carry them, the one handled later decides the row.
    case EFFECT_POSITION_JUMP:
        player.jump_pending = 1;
        player.next_row = 0;
        player.jump_order = param;
        break;
    case EFFECT_SET_VOLUME:
        // gain_for subtracts this offset from the volume, so one left by a tremolo would keep
        // changing the new level.
        channel.volume_offset = 0;
        channel.volume = param;
        break;
    case EFFECT_PATTERN_BREAK:
        player.break_pending = 1;
        player.next_row = param;
        break;
    case EFFECT_SET_SPEED: player.speed = param; break;
    case EFFECT_SET_BPM: player.bpm = param; break;
    case EFFECT_SET_GLOBAL_VOLUME: player.global_volume = param; break;
    case EFFECT_EXTRA_FINE_PORTA_UP:
        if (low_nibble(param) != 0) channel.extra_fine_porta_up_param = param;
        slide_period(channel, negate(channel.extra_fine_porta_up_param), SLIDE_CLAMP);
        break;
    case EFFECT_EXTRA_FINE_PORTA_DOWN:
        remember(channel.extra_fine_porta_down_param, param);
        slide_period(channel, channel.extra_fine_porta_down_param, SLIDE_WRAP);
        break;
    case EFFECT_FINE_PORTA_UP:
        // Stored already scaled, so a repeat with 0 needs no further factor: 5 is kept as 20, and
        // params up to 63 fit the byte. The portamentos in effect_tick keep the raw param and
        // scale it at each use.
        if (param != 0) channel.fine_porta_up_param = static_cast<uint8_t>(param * 4);
        slide_period(channel, negate(channel.fine_porta_up_param), SLIDE_CLAMP);
        break;
    case EFFECT_FINE_PORTA_DOWN:
        if (param != 0) channel.fine_porta_down_param = static_cast<uint8_t>(param * 4);
        slide_period(channel, channel.fine_porta_down_param, SLIDE_WRAP);
        break;
    case EFFECT_SET_ENVELOPE_POSITION:
        channel.volume_envelope_pos = param;
        channel.panning_envelope_pos = param;
        break;
    case EFFECT_PORTA_UP_SHARED: shared_fine_porta(channel, -1); break;
    case EFFECT_PORTA_DOWN_SHARED: shared_fine_porta(channel, 1); break;
    case EFFECT_MULTI_RETRIG:
        set_nibbles(channel.retrig_param, param);
        multi_retrig(player, channel, channel.retrig_param);
        break;
    case EFFECT_MULTI_RETRIG_SHARED: multi_retrig(player, channel, channel.last_param); break;
    case EFFECT_VOLUME_SLIDE_SHARED:
        // A coarse slide such as 0x35 runs here only when fast_volume_slides is set, in addition
        // to the later ticks; 0xF3 runs here alone, and 0xF0 runs both here and there.
        if (is_fine_shared_slide(channel.last_param) || player.fast_volume_slides)
            shared_volume_slide(channel);
        break;
    case EFFECT_TREMOR_SHARED: tremor(channel, channel.last_param); break;
    case EFFECT_GLISSANDO: channel.glissando = param; break;
    case EFFECT_VIBRATO_CONTROL: channel.vibrato_control = param; break;
    case EFFECT_TREMOLO_CONTROL: channel.tremolo_control = param; break;
    case EFFECT_CHANNEL_PANNING: channel.channel_panning = param; break;
    case EFFECT_PATTERN_LOOP: pattern_loop(player, channel, param); break;
    case EFFECT_ROW_LOOP:
        channel.loop_row = player.current_row;
        loop_step(player, channel, param);
        break;
    case EFFECT_FINE_VOLUME_UP:
        // slide_channel_volume takes an upward amount in the high nibble and a downward one in the
        // low nibble, so 3 is stored here as 0x30. Params up to 15 survive the shift whole.
        if (param != 0) channel.fine_volume_up_param = static_cast<uint8_t>(param * 16);
        slide_channel_volume(channel, channel.fine_volume_up_param);
        break;
    case EFFECT_FINE_VOLUME_DOWN:
        remember(channel.fine_volume_down_param, param);
        slide_channel_volume(channel, channel.fine_volume_down_param);
        break;
    case EFFECT_PATTERN_DELAY: player.pattern_delay = param; break;
    default: break;
    }
}

void volume_column_tick(Player& player, Channel& channel)
{
    const uint8_t value = low_nibble(channel.slot->volume);
    switch (channel.slot->volume & 0xF0) {
    case VOLUME_SLIDE_DOWN: slide_channel_volume(channel, value); break;
    case VOLUME_SLIDE_UP: slide_channel_volume(channel, static_cast<uint8_t>(value * 16)); break;
    case VOLUME_VIBRATO:
        set_nibbles(channel.vibrato_param, value);
        channel.vibrato_from_effect = 0;
        vibrato(player, channel);
        break;
    // Panning uses the same nibble layout as volume, low to go down and left, high to go up and
    // right, but with 255 as its upper limit.
    case VOLUME_PANNING_LEFT: slide_volume(channel.panning, value, 255); break;
    case VOLUME_PANNING_RIGHT:
        slide_volume(channel.panning, static_cast<uint8_t>(value * 16), 255);
        break;
    case VOLUME_TONE_PORTA: tone_portamento(player, channel); break;
    default: break;
    }
}

void effect_tick(Player& player, Channel& channel)
{
    const uint8_t param = channel.slot->param;
    // The shared codes take their operand from last_param, which this switch reads but does not
    // update; the others use param or a memory field.
    const uint8_t shared = channel.last_param;
    switch (channel.slot->effect) {
    case EFFECT_ARPEGGIO:
        if (param != 0) arpeggio(player, channel, param);
        break;
    case EFFECT_ARPEGGIO_SHARED: arpeggio(player, channel, shared); break;
    case EFFECT_PORTA_UP:
        remember(channel.porta_up_param, param);
        slide_period(channel, negate(4u * channel.porta_up_param), SLIDE_CLAMP);
        break;
    case EFFECT_PORTA_DOWN:
        remember(channel.porta_down_param, param);
        slide_period(channel, static_cast<int16_t>(4 * channel.porta_down_param), SLIDE_WRAP);
        break;
    case EFFECT_TONE_PORTA: tone_portamento(player, channel); break;
    case EFFECT_TONE_PORTA_VOLUME_SLIDE:
        tone_portamento(player, channel);
        volume_slide(channel, param);
        break;
    case EFFECT_VIBRATO:
    case EFFECT_FINE_VIBRATO:
        set_nibbles(channel.vibrato_param, param);
        channel.vibrato_from_effect = 1;
        vibrato(player, channel);
        break;
    case EFFECT_VIBRATO_VOLUME_SLIDE:
        channel.vibrato_from_effect = 1;
        vibrato(player, channel);
        volume_slide(channel, param);
        break;
    case EFFECT_TREMOLO:
        set_nibbles(channel.tremolo_param, param);
        tremolo(player, channel, channel.tremolo_param);
        break;
    case EFFECT_TREMOLO_SHARED:
        // Must run before the halving, which works on the offset it leaves: 5 becomes 2 and -5
        // becomes -3.
        tremolo(player, channel, shared);
        // Halved with the sign kept, rounding toward minus infinity.
        channel.volume_offset = static_cast<int8_t>(channel.volume_offset >> 1);
        break;
    case EFFECT_VOLUME_SLIDE: volume_slide(channel, param); break;
    case EFFECT_GLOBAL_VOLUME_SLIDE:
        remember(channel.global_volume_slide_param, param);
        slide_volume(player.global_volume, channel.global_volume_slide_param, MAX_VOLUME);
        break;
    case EFFECT_PANNING_SLIDE:
        remember(channel.panning_slide_param, param);
        slide_volume(channel.panning, channel.panning_slide_param, 255);
        break;
    case EFFECT_KEY_OFF: key_off_at(player, channel, param); break;
    case EFFECT_PORTA_UP_SHARED:
        // Values from 0xE0 up were handled by shared_fine_porta at row start. The largest one
        // left, 0xDF, moves the period by 892 units a tick.
        if (shared < SHARED_PORTA_FINE_FIRST)
            slide_period(channel, negate(4u * shared), SLIDE_STOP);
        break;
    case EFFECT_PORTA_DOWN_SHARED:
        if (shared < SHARED_PORTA_FINE_FIRST)
            slide_period(channel, static_cast<int16_t>(4 * shared), SLIDE_STOP);
        break;
    case EFFECT_VIBRATO_VOLUME_SLIDE_SHARED:
        // The test covers the vibrato too: with 0xF3 neither it nor the slide runs on these ticks.
        if (!is_coarse_shared_slide(shared)) break;
        channel.vibrato_from_effect = 1;
        vibrato(player, channel);
        shared_volume_slide(channel);
        break;
    case EFFECT_TONE_PORTA_VOLUME_SLIDE_SHARED:
        if (!is_coarse_shared_slide(shared)) break;
        tone_portamento(player, channel);
        shared_volume_slide(channel);
        break;
    case EFFECT_VOLUME_SLIDE_SHARED:
        if (is_coarse_shared_slide(shared)) shared_volume_slide(channel);
        break;
    case EFFECT_MULTI_RETRIG: multi_retrig(player, channel, channel.retrig_param); break;
    case EFFECT_MULTI_RETRIG_SHARED: multi_retrig(player, channel, shared); break;
    case EFFECT_TREMOR:
        remember(channel.tremor_param, param);
        tremor(channel, channel.tremor_param);
        break;
    case EFFECT_TREMOR_SHARED: tremor(channel, shared); break;
    case EFFECT_RETRIG_NOTE: retrigger_every(player, channel, param); break;
    case EFFECT_NOTE_CUT:
        // Only the level goes to 0: the mixer keeps moving the sample position, so a later volume
        // makes the note audible part-way through.
        if (player.current_tick == param) channel.volume = 0;
        break;
    case EFFECT_NOTE_DELAY: delayed_cell(player, channel, param); break;
    default: break;
    }
}
