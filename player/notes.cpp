// Row and note processing: what a cell's note, instrument and volume column do to a channel,
// the note trigger, the instrument restart and the note-to-period conversion.
#include <cmath>

#include "internal.h"

namespace {

bool is_tone_porta_cell(const PatternSlot& cell)
{
    switch (cell.effect) {
    case EFFECT_TONE_PORTA:
    case EFFECT_TONE_PORTA_VOLUME_SLIDE:
    case EFFECT_TONE_PORTA_VOLUME_SLIDE_SHARED: return true;
    default: return (cell.volume & 0xF0) == VOLUME_TONE_PORTA;
    }
}

bool has_volume_envelope(const Instrument* instrument)
{
    return instrument != nullptr && instrument->volume_envelope.point_count != 0;
}

void silence(Channel& channel)
{
    channel.volume = 0;
    channel.instrument = nullptr;
    channel.sample = nullptr;
}

// The semitone a sample plays for a note 1..96, counted from C of octave 0.
int32_t semitone(const Sample& sample, uint8_t note)
{
    return static_cast<int32_t>(sample.relative_note) + note - 1;
}

int16_t pitch_index(int32_t semitone, int8_t finetune)
{
    return static_cast<int16_t>(semitone * 16 + finetune);
}

// A note on a tone-portamento cell only sets the target, with the sounding sample's tuning.
void set_porta_target(const Player& player, Channel& channel, uint8_t note)
{
    if (channel.sample == nullptr) return;
    const int32_t n = semitone(*channel.sample, note);
    if (n < 0 || n > MAX_PLAYABLE_SEMITONE) return;
    channel.porta_target =
        static_cast<uint16_t>(period_for_note(player, pitch_index(n, channel.finetune)));
}

void apply_note(Player& player, Channel& channel)
{
    const PatternSlot& cell = *channel.slot;
    if (is_key_off(cell.note)) {
        release_key(channel);
    } else if (cell.note > NOTE_LAST) {
        trigger_note(player, channel);
    } else if (cell.note != NOTE_NONE) {
        if (is_tone_porta_cell(cell)) {
            set_porta_target(player, channel, cell.note);
        } else {
            channel.note = cell.note;
            trigger_note(player, channel);
        }
    }
}

void volume_column_row_start(Channel& channel, const PatternSlot& cell)
{
    const uint8_t value = low_nibble(cell.volume);
    // The column's own portamento sets the speed; with nibble 0 it keeps the old one, even
    // when the effect column names a speed too.
    if ((cell.volume & 0xF0) == VOLUME_TONE_PORTA) {
        if (value != 0) channel.porta_speed = static_cast<uint8_t>(value * 16);
        return;
    }
    if (cell.volume >= VOLUME_SET_FIRST && cell.volume <= VOLUME_SET_LAST) {
        channel.volume_offset = 0;
        channel.volume = static_cast<uint8_t>(cell.volume - VOLUME_SET_FIRST);
    } else if ((cell.volume & 0xF0) == VOLUME_SET_PANNING) {
        channel.panning = static_cast<uint8_t>(value * 16);
    }
    // A glide that also sets the volume or the panning still glides at its own speed.
    if (cell.effect == EFFECT_TONE_PORTA && cell.param != 0) channel.porta_speed = cell.param;
}

// The fine slides and the vibrato speed of the volume column act only on a row's first tick.
void volume_column_first_tick(Channel& channel, const PatternSlot& cell)
{
    const uint8_t value = low_nibble(cell.volume);
    switch (cell.volume & 0xF0) {
    case VOLUME_FINE_UP: slide_channel_volume(channel, static_cast<uint8_t>(value * 16)); break;
    case VOLUME_FINE_DOWN: slide_channel_volume(channel, value); break;
    case VOLUME_VIBRATO_SPEED:
        set_nibbles(channel.vibrato_param, static_cast<uint8_t>(value * 16));
        break;
    default: break;
    }
}

// Start position of a trigger: the cell's sample offset, or the start of the sample.
void set_start_position(Channel& channel, const Sample& sample)
{
    const PatternSlot& cell = *channel.slot;
    channel.position = 0;
    channel.offset_past_end = 0;
    if (cell.effect != EFFECT_SAMPLE_OFFSET) return;
    if (cell.param != 0) channel.offset_param = cell.param;
    const uint32_t frames = static_cast<uint32_t>(channel.offset_param) * 256;
    channel.position = frames << POSITION_FRACTION_BITS;
    channel.offset_past_end = frames >= sample.length ? 1 : 0;
}

} // namespace

void release_key(Channel& channel)
{
    channel.key_on = 0;
    // Without a volume envelope there is nothing to fade: the note stops at once.
    if (!has_volume_envelope(channel.instrument)) channel.volume = 0;
}

void process_cell(Player& player, Channel& channel)
{
    const PatternSlot& cell = *channel.slot;
    if (cell.instrument != 0) channel.instrument_number = cell.instrument;
    apply_note(player, channel);
    if (cell.instrument != 0) {
        if (channel.sample != nullptr) {
            channel.volume = channel.sample->volume;
            channel.panning = channel.sample->panning;
        }
        if (!is_key_off(cell.note)) restart_instrument(channel);
    }
    volume_column_row_start(channel, cell);
    if (cell.param != 0) channel.last_param = cell.param;
    if (player.current_tick == 0) volume_column_first_tick(channel, cell);
    row_start_effect(player, channel);
}

void trigger_note(Player& player, Channel& channel)
{
    const PatternSlot& cell = *channel.slot;
    if (channel.instrument_number == 0 || channel.instrument_number > player.instrument_count) {
        silence(channel);
        return;
    }
    const Instrument& instrument = player.instruments[channel.instrument_number - 1];
    channel.instrument = &instrument;
    if (channel.note == NOTE_NONE || channel.note > NOTE_LAST) {
        silence(channel);
        return;
    }
    const uint16_t index = instrument.sample_map[channel.note - 1];
    if (index >= player.sample_count) {
        silence(channel);
        return;
    }
    const Sample& sample = player.samples[index];
    const int32_t n = semitone(sample, channel.note);
    if (n < 0 || n > MAX_PLAYABLE_SEMITONE) return;
    channel.sample = &sample;
    if (cell.note == NOTE_INSTRUMENT_ONLY) return;

    channel.finetune = cell.effect == EFFECT_SET_FINETUNE ? static_cast<int8_t>(cell.param * 2 - 16)
                                                          : sample.finetune;
    channel.period =
        static_cast<uint16_t>(period_for_note(player, pitch_index(n, channel.finetune)));
    set_start_position(channel, sample);
    channel.glissando_remainder = 0;
    channel.vibrato_offset = 0;
}

void restart_instrument(Channel& channel)
{
    channel.key_on = 1;
    channel.retrig_count = 0;
    channel.tremor_count = 0;
    channel.volume_offset = 0;
    channel.autovib_ticks = 0;
    channel.volume_envelope_pos = 0;
    channel.panning_envelope_pos = 0;
    if (!(channel.vibrato_control & WAVE_KEEP_PHASE)) channel.vibrato_pos = 0;
    if (!(channel.tremolo_control & WAVE_KEEP_PHASE)) channel.tremolo_pos = 0;
}

int32_t period_for_note(const Player& player, int16_t index)
{
    // Linear scale: period 7680 at index 0, and one finetune step shorter per index step.
    if (!player.amiga_periods) return (1920 - index) * FINETUNE_PERIOD;
    // Amiga scale: 192 index steps an octave down from 27392.
    float period = exp2f(static_cast<float>(index) * -0.0052083335f) * 27392.0f;
    if (!(period < 65536.0f)) period = 65535.0f; // only indices far below any note get here
    return static_cast<int32_t>(period);
}
