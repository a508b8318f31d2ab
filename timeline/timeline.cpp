// The release's timeline, frame by frame: before video frame n the music has played the
// output frames up to n / fps seconds, as in intro-capture; the frame then runs the picture's
// own step (step.h), which reads the order position and runs the schedule and the page.
#include "timeline.h"

#include <algorithm>
#include <string>

#include "module/module.h"
#include "player/player.h"
#include "step.h"

namespace {

// The music and where it stands: the position it last reached and the frame of that tick,
// and the passes that have ended.
struct Music {
    Player* player;
    uint64_t frames; // output frames played
    uint16_t position;
    uint64_t position_frame;
    uint32_t passes_ended;
    uint64_t pass_start;
};

bool any_sound(const float* samples, uint64_t count)
{
    for (uint64_t i = 0; i < count; i++)
        if (samples[i] != 0.0f) return true;
    return false;
}

// A tick's frame alone, so that the position it reaches is seen at that frame; the frames
// between ticks in blocks.
void play_until(Music& music, uint64_t frames, Timeline& timeline)
{
    constexpr uint32_t BLOCK_FRAMES = 4096;
    static float block[2 * BLOCK_FRAMES];
    Player& player = *music.player;
    while (music.frames < frames) {
        uint64_t run =
            std::min<uint64_t>({frames_until_tick(player), frames - music.frames, BLOCK_FRAMES});
        if (run > 0) {
            render_frames(player, block, static_cast<uint32_t>(run));
            if (music.passes_ended == 0 && !timeline.audible)
                timeline.audible = any_sound(block, 2 * run);
            music.frames += run;
            continue;
        }
        advance_timing(player);
        float frame[2] = {0.0f, 0.0f};
        mix_frame(player, frame);
        if (music.passes_ended == 0 && !timeline.audible) timeline.audible = any_sound(frame, 2);
        uint16_t now = load_order_position(player);
        if (now != music.position) {
            if (pass_ends(music.position, now)) {
                if (music.passes_ended < 2) {
                    timeline.pass_frames[music.passes_ended] = music.frames - music.pass_start;
                    timeline.pass_end_from[music.passes_ended] = music.position;
                    timeline.pass_end_to[music.passes_ended] = now;
                }
                music.passes_ended++;
                music.pass_start = music.frames;
            }
            music.position = now;
            music.position_frame = music.frames;
        }
        music.frames++;
    }
}

// Stand-ins for the pages: the page's steps need only their lengths, and tell pages apart by
// where their texts lie.
struct Pages {
    std::string texts[SCENE_COUNT];
    const char* pointers[SCENE_COUNT];
    const char* text(Scene scene) const { return texts[scene].c_str(); }
};

// The page's state before a page is first shown: any other page, typed out long ago.
TextPageState page_long_shown(const char* other)
{
    return {nullptr, other, 0, 0, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f};
}

void add_scene(Timeline& timeline, Scene scene, const Music& music, uint64_t frame)
{
    TimelineScene entry{};
    entry.scene = scene;
    entry.pass = music.passes_ended + 1;
    entry.order_position = music.position;
    entry.music_frame = music.position_frame;
    entry.first_frame = frame;
    timeline.scenes.push_back(entry);
}

} // namespace

// The frame numbers are the timeline's own, so that the clock rounds as it does there.
uint64_t page_type_out_frames(Scene scene, uint32_t length, uint64_t from, uint32_t fps)
{
    const char other[] = "";
    const std::string text(length, 'x');
    TextPageState page = page_long_shown(other);
    page.requested_page = text.c_str();
    if (scene == SCENE_OPENING) layout_page(page, frame_time(from, fps));
    uint64_t limit = uint64_t{LONGEST_PASS_SECONDS} * fps;
    for (uint64_t n = from; n - from < limit; n++)
        if (page_frame(page, frame_time(n, fps))) return n - from;
    return limit;
}

std::string build_timeline(const uint8_t* module, size_t length,
                           const uint32_t page_lengths[SCENE_COUNT], const SceneSchedule& schedule,
                           uint32_t fps, Timeline& timeline)
{
    LoadResult loaded = load_player(module, length);
    if (loaded.player == nullptr) return loaded.reason;
    start_playback(*loaded.player);
    timeline = Timeline{};
    timeline.fps = fps;
    timeline.song_length = loaded.player->song_length;
    Pages pages;
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        pages.texts[scene].assign(page_lengths[scene], 'x');

    Music music = {loaded.player, 0, load_order_position(*loaded.player), 0, 0, 0};
    const uint64_t longest_pass = uint64_t{LONGEST_PASS_SECONDS} * PLAYBACK_RATE;
    // The picture's own step, its layers moving unseen: the scroller's message does not
    // matter here, and there are no stars and no object.
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        pages.pointers[scene] = pages.text(static_cast<Scene>(scene));
    const IntroScript script = {pages.pointers, "", &schedule};
    IntroState state = fresh_intro_state();
    state.scene.scene_player = loaded.player;
    bool playing = false; // from the frame after the first, as the intro's stream
    for (uint64_t n = 0;; n++) {
        play_until(music, music_frames_before(n, fps), timeline);
        if (music.passes_ended > 2 || music.frames - music.pass_start >= longest_pass) break;
        const FrameStep step = step_frame(state, {frame_time(n, fps), playing}, script);
        if (step.start_sound) {
            playing = true;
            add_scene(timeline, SCENE_OPENING, music, n);
        } else if (step.asked != SCENE_NONE && step.asked != timeline.scenes.back().scene) {
            TimelineScene& shown = timeline.scenes.back();
            shown.replaced = true;
            shown.next_scene = step.asked;
            shown.next_frame = n;
            if (music.passes_ended >= 2) break; // the third pass's first page
            add_scene(timeline, step.asked, music, n);
        }
        TimelineScene& current = timeline.scenes.back();
        if (step.page_whole && !current.typed_out) {
            current.typed_out = true;
            current.typed_frame = n;
        }
        if (step.laid_out) {
            current.laid_out = true;
            current.laid_out_frame = n;
        }
        timeline.frames = n + 1;
    }
    free_player(loaded.player);

    for (TimelineScene& entry : timeline.scenes)
        entry.type_out_frames = entry.typed_out
                                    ? entry.typed_frame - entry.first_frame
                                    : page_type_out_frames(entry.scene, page_lengths[entry.scene],
                                                           entry.first_frame, fps);
    return "";
}
