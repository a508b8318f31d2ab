// The release's timeline, frame by frame: before video frame n the music has played the
// output frames up to n / fps seconds, as in intro-capture; the frame then reads the order
// position, runs the scene schedule and steps the text page as the intro's scene does.
#include "timeline.h"

#include <algorithm>
#include <cmath>

#include "module/module.h"
#include "player/player.h"

const char* const SCENE_PAGE_NAMES[SCENE_COUNT] = {"welcome", "presents",  "release-info",
                                                   "credits", "greetings", "closing"};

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
            if (now < music.position && music.passes_ended < 2) {
                timeline.pass_frames[music.passes_ended] = music.frames - music.pass_start;
                timeline.pass_end_from[music.passes_ended] = music.position;
                timeline.pass_end_to[music.passes_ended] = now;
            }
            if (now < music.position) {
                music.passes_ended++;
                music.pass_start = music.frames;
            }
            music.position = now;
            music.position_frame = music.frames;
        }
        music.frames++;
    }
}

// The text page's timing, as the scene keeps it: what it shows, how far it has typed, and
// the fade.
struct PageState {
    Scene shown = SCENE_NONE;
    uint32_t length = 0;
    uint32_t typed = 0;
    float last_step = 0.0f;
    float brightness = 1.0f;
    float fade_start = 0.0f; // 0 while no fade runs
};

bool step_due(const PageState& page, float time)
{
    return time - page.last_step > STEP_INTERVAL;
}

void lay_out(PageState& page, Scene scene, const uint32_t page_lengths[SCENE_COUNT], float time)
{
    page.shown = scene;
    page.length = page_lengths[scene];
    page.typed = 0;
    page.last_step = time;
}

// One frame of the page layer: the fade of the shown page or the switch to the requested one,
// then a typing step. True when the frame draws the requested page whole, at full brightness.
bool page_frame(PageState& page, Scene requested, const uint32_t page_lengths[SCENE_COUNT],
                float time)
{
    if (step_due(page, time) && requested != page.shown) {
        if (page.brightness <= 0.0f) {
            page.fade_start = 0.0f;
            page.brightness = 1.0f;
            lay_out(page, requested, page_lengths, time);
        } else {
            if (page.fade_start == 0.0f) page.fade_start = time;
            page.last_step = time;
            page.brightness = std::cos(PAGE_FADE_RATE * (time - page.fade_start));
        }
    }
    bool whole = page.shown == requested && page.brightness == 1.0f &&
                 static_cast<uint64_t>(page.typed) + 1 >= page.length;
    if (step_due(page, time) && page.typed != page.length) {
        page.last_step = time;
        page.typed++;
    }
    return whole;
}

// The scene schedule: a change of position to one that names a scene asks for its page.
Scene asked_scene(uint8_t order, uint8_t previous, bool& scroller_running)
{
    if (order == previous) return SCENE_NONE;
    Scene scene = scene_at_order(order);
    if (scene == SCENE_CLOSING && !scroller_running) return SCENE_NONE;
    if (scene == SCENE_PRESENTS) scroller_running = true;
    return scene;
}

// Frames from the request at video frame `from` until the page is drawn whole, when nothing
// asks for another page: a page that was shown before fades out first. The frame numbers are
// the timeline's own, so that the clock rounds as it does there.
uint64_t frames_to_type_out(Scene scene, const uint32_t page_lengths[SCENE_COUNT], uint64_t from,
                            uint32_t fps)
{
    PageState page;
    if (scene == SCENE_OPENING) {
        lay_out(page, scene, page_lengths, frame_time(from, fps));
    } else {
        page.shown = SCENE_OPENING; // any other page, typed out long ago
        page.length = 0;
        page.last_step = -1.0f;
    }
    uint64_t limit = uint64_t{LONGEST_PASS_SECONDS} * fps;
    for (uint64_t n = from; n - from < limit; n++)
        if (page_frame(page, scene, page_lengths, frame_time(n, fps))) return n - from;
    return limit;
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

float frame_time(uint64_t frame, uint32_t fps)
{
    // As the frame clock: a double of seconds, narrowed to float.
    return static_cast<float>(static_cast<double>(frame) / fps);
}

std::string build_timeline(const uint8_t* module, size_t length,
                           const uint32_t page_lengths[SCENE_COUNT], uint32_t fps,
                           Timeline& timeline)
{
    LoadResult loaded = load_player(module, length);
    if (loaded.player == nullptr) return loaded.reason;
    start_playback(*loaded.player);
    timeline = Timeline{};
    timeline.fps = fps;
    timeline.song_length = loaded.player->song_length;

    Music music = {loaded.player, 0, load_order_position(*loaded.player), 0, 0, 0};
    const uint64_t longest_pass = uint64_t{LONGEST_PASS_SECONDS} * PLAYBACK_RATE;
    PageState page;
    Scene requested = SCENE_NONE;
    uint8_t scene_order = 0;
    bool scroller_running = false;
    for (uint64_t n = 0;; n++) {
        play_until(music, n * PLAYBACK_RATE / fps, timeline);
        if (music.passes_ended > 2 || music.frames - music.pass_start >= longest_pass) break;
        float time = frame_time(n, fps);
        if (n == 0) {
            // The first frame shows the opening at once; from the next one on the music plays
            // and its position is read.
            requested = SCENE_OPENING;
            lay_out(page, requested, page_lengths, time);
            add_scene(timeline, requested, music, n);
        } else {
            uint8_t previous_order = scene_order;
            scene_order = static_cast<uint8_t>(music.position);
            Scene asked = asked_scene(scene_order, previous_order, scroller_running);
            if (asked != SCENE_NONE && asked != requested) {
                TimelineScene& shown = timeline.scenes.back();
                shown.replaced = true;
                shown.next_scene = asked;
                shown.next_frame = n;
                if (music.passes_ended >= 2) break; // the third pass's first page
                requested = asked;
                add_scene(timeline, requested, music, n);
            }
        }
        TimelineScene& current = timeline.scenes.back();
        if (page_frame(page, requested, page_lengths, time) && !current.typed_out) {
            current.typed_out = true;
            current.typed_frame = n;
        }
    }
    free_player(loaded.player);

    for (TimelineScene& entry : timeline.scenes)
        entry.type_out_frames =
            entry.typed_out ? entry.typed_frame - entry.first_frame
                            : frames_to_type_out(entry.scene, page_lengths, entry.first_frame, fps);
    return "";
}
