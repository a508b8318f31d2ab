// Load-time normalisation: one pass over every cell that removes the cases the engine
// would otherwise treat specially (jumps past the song, over-range volumes, zero
// parameters that mean "no effect" or "stop", and the vibrato speed of 0).
#include "module.h"

namespace {

void normalise_cell(PatternSlot& cell, const Player& player)
{
    switch (cell.effect) {
    case EFFECT_POSITION_JUMP:
        if (cell.param >= player.song_length) cell.param = 0;
        break;
    case EFFECT_SET_VOLUME:
    case EFFECT_SET_GLOBAL_VOLUME:
        if (cell.param > MAX_VOLUME) cell.param = MAX_VOLUME;
        break;
    case EFFECT_NOTE_CUT:
        if (cell.param == 0) cell.effect = EFFECT_SET_VOLUME; // volume 0 at once
        break;
    case EFFECT_NOTE_DELAY:
        if (cell.param == 0) cell.effect = EFFECT_NOTHING;
        break;
    case EFFECT_RETRIG_NOTE:
        if (cell.param == 0) {
            cell.effect = EFFECT_NOTHING;
            if (cell.note == NOTE_NONE) cell.note = NOTE_RETRIGGER; // restart the note once
        }
        break;
    case EFFECT_SET_SPEED:
    case EFFECT_SET_BPM:
        // A speed or tempo of 0 stops the song; playing on from the restart is kinder.
        if (cell.param == 0) {
            cell.effect = EFFECT_POSITION_JUMP;
            cell.param = player.restart_position;
        }
        break;
    default: break;
    }
    if (cell.volume == VOLUME_VIBRATO_SPEED) cell.volume = 0; // a vibrato speed of 0
}

} // namespace

void normalise_module(Player& player)
{
    uint64_t cells = uint64_t{player.row_count} * player.channel_count;
    for (uint64_t i = 0; i < cells; i++)
        normalise_cell(player.slots[i], player);
}
