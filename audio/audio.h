// Sound output: the playback stream on the sound server, the audio thread that serves it,
// and the two questions the presentation asks of it.
#pragma once

#include <atomic>
#include <cstdint>

#include "module/model.h"
#include "player/player.h"

// The stream plays at the rate the engine renders; any other rate would detune the music.
constexpr uint32_t OUTPUT_RATE = PLAYBACK_RATE;
constexpr uint32_t OUTPUT_CHANNELS = PLAYBACK_CHANNELS;
constexpr uint32_t FRAME_BYTES = PLAYBACK_FRAME_BYTES; // left float, right float

// Begins to reach the sound server and starts the audio thread, which makes the corked
// stream once the server answers; returns at once, whatever the server does. Never fails
// loudly: without a server, or with one that does not answer, the program runs silent while
// the audio thread keeps trying. The write callback plays the Player that `player` holds: the
// caller stores it once with release ordering after the Player is complete, and the callback
// loads it with acquire ordering; until then it plays nothing.
void sound_stream_open(const std::atomic<Player*>& player);

// True once the stream plays; answered from a value the audio thread keeps, so the
// main thread never calls into the sound library itself.
bool audio_stream_playing();

// True while an attempt to reach the server and make the stream on it is under way and the
// server has not yet answered it, so that a stream may still be ready any moment; false
// once the stream is ready, and between attempts when none could be made. Kept like the
// playing state.
bool audio_stream_awaiting_server();

// Asks the audio thread to uncork the stream; returns at once. Repeated requests uncork once.
void audio_stream_uncork();
