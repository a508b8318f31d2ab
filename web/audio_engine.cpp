// The intro's music for the page's audio worklet: the engine and the built-in module alone,
// built as a WebAssembly module of its own that the worklet instantiates on the browser's
// audio thread. Its Player is the one that plays: it is advanced only here, a block at a time
// as Web Audio asks for sound, and the worklet hands its order position to the picture.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "assets/release.h"
#include "player/player.h"

namespace {

// Web Audio's blocks are far smaller; the page's fallback asks for up to this many.
constexpr uint32_t LARGEST_BLOCK = RENDER_BLOCK_FRAMES;

Player* player;
float block[2 * LARGEST_BLOCK];

} // namespace

extern "C" {

// Loads the built-in module into the Player and puts it at the song's start. Returns 0, or 1
// when the module cannot be loaded.
EMSCRIPTEN_KEEPALIVE int audio_start_up()
{
    LoadResult loaded = load_builtin_module();
    if (loaded.player == nullptr) return 1;
    start_playback(*loaded.player);
    player = loaded.player;
    return 0;
}

// The next `frames` frames of the song, interleaved left and right.
EMSCRIPTEN_KEEPALIVE float* audio_render(uint32_t frames)
{
    if (player == nullptr || frames > LARGEST_BLOCK) return nullptr;
    render_frames(*player, block, frames);
    return block;
}

EMSCRIPTEN_KEEPALIVE uint32_t audio_order_position()
{
    return player != nullptr ? load_order_position(*player) : 0;
}

} // extern "C"
