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

// Connects, creates the corked stream and starts the audio thread. Never fails loudly:
// without a server, or with one that does not answer within a few seconds, the program
// simply runs silent. The write callback plays the Player that `player` holds: the caller
// stores it once with release ordering after the Player is complete, and the callback loads
// it with acquire ordering; until then it plays nothing.
void sound_stream_open(const std::atomic<Player*>& player);

// True once the stream plays; answered from a value the audio thread keeps, so the
// main thread never calls into the sound library itself.
bool audio_stream_playing();

// Asks the audio thread to uncork the stream; returns at once. Repeated requests uncork once.
void audio_stream_uncork();
