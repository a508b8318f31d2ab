// One pass of the built-in song, measured by playing it: the song is over where its order
// position first goes back to an earlier one, as it does at the jump that repeats it.
#include "assets/release.h"
#include "intro_capture.h"
#include "player/player.h"

namespace {

// A song that never goes back would make a capture of any length; an hour is plenty.
constexpr uint64_t LONGEST_PASS = uint64_t{PLAYBACK_RATE} * 60 * 60;

} // namespace

std::string find_song_pass(uint64_t& frames)
{
    LoadResult loaded = load_builtin_module();
    if (loaded.player == nullptr)
        return std::string("the built-in module cannot be loaded: ") + loaded.reason;
    Player& player = *loaded.player;
    start_playback(player);
    uint16_t position = load_order_position(player);
    frames = 0;
    // The frame whose tick goes back is the first one of the next pass.
    while (frames < LONGEST_PASS) {
        float frame[2] = {0.0f, 0.0f};
        render_frame(player, frame);
        uint16_t now = load_order_position(player);
        if (now < position) break;
        position = now;
        frames++;
    }
    free_player(loaded.player);
    if (frames == LONGEST_PASS) return "the built-in song does not repeat within an hour";
    return "";
}
