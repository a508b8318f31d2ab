// One pass of the built-in song, measured by playing it in a Player of its own to where the
// player says the pass ends.
#include "assets/release.h"
#include "intro_capture.h"
#include "player/player.h"
#include "timeline/schedule.h"

std::string find_song_pass(uint64_t& frames)
{
    LoadResult loaded = load_builtin_module();
    if (loaded.player == nullptr)
        return std::string("the built-in module cannot be loaded: ") + loaded.reason;
    start_playback(*loaded.player);
    const uint64_t longest = LONGEST_PASS_SECONDS * PLAYBACK_RATE;
    frames = play_to_pass_end(*loaded.player, longest);
    free_player(loaded.player);
    if (frames == longest) return "the built-in song does not repeat within an hour";
    return "";
}
