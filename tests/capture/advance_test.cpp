// A frame reached by stepping the frames before it without drawing them is the frame drawn
// after drawing every one of them: the drawing changes nothing the step keeps. Each case is a
// moment of the release's timeline (a page typing, a page fading out, the next one laid out,
// the scroller running), at frame rates whose steps fall differently.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "intro_capture.h"
#include "player/player.h"
#include "scene/scene.h"
#include "timeline/timeline.h"

// What intro-capture's main defines for its parts.
std::atomic<int> interrupted_by{0};
ProgressLine capture_progress = {"advance_test"};
void abandon_capture(const std::string& message, int)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

namespace {

// The picture's state before the first frame, as start-up leaves it.
SceneSnapshot fresh_scene;

void start_once()
{
    static bool started = false;
    if (started) return;
    started = true;
    ASSERT_EQ(create_gl_context(), "");
    ASSERT_EQ(start_offline_intro(DEFAULT_FPS), "");
    fresh_scene = save_scene_state();
}

// The picture of frame `last` at `fps` from a fresh start, every frame before it drawn or only
// stepped.
std::vector<uint32_t> picture_at(uint64_t last, uint32_t fps, bool draw_every_frame)
{
    restore_scene_state(fresh_scene);
    LoadResult loaded = load_builtin_module();
    EXPECT_NE(loaded.player, nullptr);
    start_playback(*loaded.player);
    publish_player(loaded.player);
    offline = OfflineIntro{{loaded.player, fps, 0, 0}, false};
    for (uint64_t n = 0; n < last; n++)
        draw_every_frame ? compose_offline_frame(n) : advance_offline_frame(n);
    compose_offline_frame(last);
    std::vector<uint32_t> picture;
    read_picture(1, picture);
    active_player.store(nullptr);
    free_player(loaded.player);
    return picture;
}

Timeline timeline_at(uint32_t fps)
{
    uint32_t lengths[SCENE_COUNT];
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        lengths[scene] = static_cast<uint32_t>(std::strlen(RELEASE_PAGES[scene]));
    Timeline timeline;
    EXPECT_EQ(build_timeline(RELEASE_MODULE, RELEASE_MODULE_SIZE, lengths, RELEASE_SCHEDULE, fps,
                             timeline),
              "");
    return timeline;
}

} // namespace

TEST(Advance, AStillSteppedToItsFrameIsTheOneDrawnAfterEveryFrameBeforeIt)
{
    start_once();
    struct Case {
        const char* moment;
        uint32_t fps;
        uint64_t (*frame)(const Timeline&);
    };
    const Case cases[] = {
        {"the opening page half typed", 24,
         [](const Timeline& t) { return t.scenes[0].type_out_frames / 2; }},
        {"the opening page fading out", 60,
         [](const Timeline& t) {
             return (t.scenes[1].first_frame + t.scenes[1].laid_out_frame) / 2;
         }},
        {"the second page laid out", 24,
         [](const Timeline& t) { return t.scenes[1].laid_out_frame; }},
        {"the second page whole, the scroller running", 60,
         [](const Timeline& t) { return t.scenes[1].typed_frame + 60; }},
    };
    for (const Case& c : cases) {
        const Timeline timeline = timeline_at(c.fps);
        ASSERT_GE(timeline.scenes.size(), 2u);
        ASSERT_TRUE(timeline.scenes[1].laid_out && timeline.scenes[1].typed_out);
        const uint64_t frame = c.frame(timeline);
        SCOPED_TRACE(testing::Message() << c.moment << ": frame " << frame << " at " << c.fps);
        const std::vector<uint32_t> drawn = picture_at(frame, c.fps, true);
        const std::vector<uint32_t> stepped = picture_at(frame, c.fps, false);
        ASSERT_EQ(drawn.size(), stepped.size());
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); i++)
            differing += drawn[i] != stepped[i];
        EXPECT_EQ(differing, 0u) << "pixels differ";
    }
}
