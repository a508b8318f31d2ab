// Module playback: the tick and row scheduler, notes, effects, envelopes and the mixer.
#pragma once

#include <cstdint>

#include "module/model.h"

constexpr uint32_t TICK_UNIT = 8192;           // tick_countdown counts 1/8192 output frames
constexpr uint32_t TICK_LENGTH_FACTOR = 20480; // 2.5 * TICK_UNIT: a tick lasts 2.5 / bpm s
constexpr uint16_t PLAYBACK_RATE = 48000;      // output frames per second
constexpr uint32_t PLAYBACK_CHANNELS = 2;      // an output frame: left, then right
constexpr uint32_t PLAYBACK_FRAME_BYTES = PLAYBACK_CHANNELS * sizeof(float);
// The frames that the programs render with one call of render_frames: large enough that the
// call's own cost vanishes, small enough for a buffer on the stack or in a static record.
constexpr uint32_t RENDER_BLOCK_FRAMES = 4096;

// Puts a loaded, normalised Player into its start state. Call once, before publishing it.
void start_playback(Player& player);

// Produces one output frame: advances the timing (running a tick when one falls due),
// then adds every channel's contribution into frame[0] (left) and frame[1] (right).
// Allocates nothing, takes no lock, does no I/O.
void render_frame(Player& player, float frame[2]);

// Produces count output frames into out, interleaved left and right, overwriting what it
// held: the same bits as count calls of render_frame on cleared frames, with every tick run
// where render_frame would run it. Allocates nothing, takes no lock, does no I/O.
void render_frames(Player& player, float* out, uint32_t count);

// How many frames follow before the one that runs the next tick (0: the next frame runs it).
uint32_t frames_until_tick(const Player& player);

// The order position that follows `position`: the next entry of the order list, or the
// restart position after the song's last one.
uint16_t next_order_position(const Player& player, uint16_t position);

// A pass of the song ends where its order position first goes back to an earlier one, as it
// does at the jump or the restart that repeats the song.
constexpr bool pass_ends(uint16_t previous_position, uint16_t position)
{
    return position < previous_position;
}

// Plays a started Player on to the end of its pass, at most `limit` frames. Returns the frames
// played before the one whose tick goes back (which is played too: it is the next pass's
// first), or `limit` when the pass does not end within it.
uint64_t play_to_pass_end(Player& player, uint64_t limit);

// The two halves of render_frame, for tools that look at the state between them.
// advance_timing returns true when a tick ran in this frame.
bool advance_timing(Player& player);
void mix_frame(Player& player, float frame[2]);
