// The scene's own frame steps on real music, beside the release's timeline: the same frame
// for every page's request, layout (the page before it faded out) and typed-out moment, on
// the built-in module and on songs with other order schedules. And after a pause, frames
// find the page the music is at, typed as if every frame had been drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "assets/release.h"
#include "module/module.h"
#include "player/player.h"
#include "scene/scene.h"
#include "support/module_writer.h"
#include "support/scene_driver.h"
#include "timeline/timeline.h"

namespace {

constexpr uint32_t FPS = 60;

struct Moment {
    Scene scene;
    uint64_t requested; // the frame that asked for the page
    bool laid_out;
    uint64_t laid_out_frame;
    bool whole;
    uint64_t whole_frame; // the first frame that draws it whole
    bool operator==(const Moment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Moment& m)
{
    out << SCENE_PAGE_NAMES[m.scene] << " asked at " << m.requested;
    if (m.laid_out) out << ", laid out at " << m.laid_out_frame;
    if (m.whole) out << ", whole at " << m.whole_frame;
    return out;
}

Scene scene_of(const char* page)
{
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        if (RELEASE_PAGES[scene] == page) return static_cast<Scene>(scene);
    return SCENE_NONE;
}

// The intro's picture, its layers left out, driven as intro-capture drives it: frame n at
// n / fps, after the music up to that time.
class SceneRun {
  public:
    explicit SceneRun(const Bytes& song)
    {
        LoadResult loaded = load_player(song.data(), song.size());
        player_ = loaded.player;
        if (player_ == nullptr) return;
        start_playback(*player_);
        clock_.player = player_;
        intro_state = fresh_intro_state();
        test_stream = {true, false};
        publish_player(player_);
    }
    ~SceneRun()
    {
        active_player.store(nullptr);
        scene.scene_player = nullptr;
        test_stream = {false, false};
        free_player(player_);
    }
    SceneRun(const SceneRun&) = delete;
    SceneRun& operator=(const SceneRun&) = delete;

    bool loaded() const { return player_ != nullptr; }

    // The picture's step of frame n, as compose_frame runs it, with the music up to its time.
    void frame(uint64_t n)
    {
        offline_clock_to(clock_, n);
        const char* requested = text_page.requested_page;
        const FrameStep step =
            step_frame(intro_state, {offline_time(clock_), test_stream.playing}, RELEASE_SCRIPT);
        if (step.start_sound) sound_stream_start();
        if (text_page.requested_page != requested)
            moments.push_back({scene_of(text_page.requested_page), n, false, 0, false, 0});
        Moment& current = moments.back();
        if (step.laid_out) {
            current.laid_out = true;
            current.laid_out_frame = n;
        }
        if (step.page_whole && !current.whole) {
            current.whole = true;
            current.whole_frame = n;
        }
    }

    // The music goes on to frame n's time with no frame drawn: a hidden page, a stopped display.
    void pause_until(uint64_t n) { render_music_until(clock_, music_frames_before(n, FPS)); }

    std::vector<Moment> moments;

  private:
    Player* player_ = nullptr;
    OfflineClock clock_ = {nullptr, FPS, 0, 0};
};

Timeline timeline_of(const Bytes& song)
{
    uint32_t lengths[SCENE_COUNT];
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        lengths[scene] = static_cast<uint32_t>(std::strlen(RELEASE_PAGES[scene]));
    Timeline timeline;
    EXPECT_EQ(build_timeline(song.data(), song.size(), lengths, RELEASE_SCHEDULE, FPS, timeline),
              "");
    return timeline;
}

std::vector<Moment> timeline_moments(const Timeline& timeline)
{
    std::vector<Moment> moments;
    for (const TimelineScene& entry : timeline.scenes)
        moments.push_back({entry.scene, entry.first_frame, entry.laid_out, entry.laid_out_frame,
                           entry.typed_out, entry.typed_frame});
    return moments;
}

Bytes builtin_song()
{
    return Bytes(RELEASE_MODULE, RELEASE_MODULE + RELEASE_MODULE_SIZE);
}

// Twelve positions of 32 rows at speed 4, and the song restarts at position 3: the closing
// page never comes, and the second pass begins between two scheduled positions.
Bytes restarting_xm()
{
    XmModule song;
    song.song_length = 12;
    song.restart_position = 3;
    song.tempo = 4;
    song.bpm = 125;
    song.patterns.push_back({32, xm_pack(std::vector<XmCell>(32 * 2)), 9});
    return write_xm(song);
}

// Ten positions at speed 3: the sixth breaks after 16 rows and the last jumps back to the
// first, which shows the closing page.
Bytes jumping_mod()
{
    ModModule song;
    song.song_length = 10;
    const uint8_t orders[10] = {0, 1, 1, 1, 1, 2, 1, 1, 1, 3};
    std::copy(std::begin(orders), std::end(orders), song.orders);
    song.patterns.assign(4, std::vector<ModCell>(64 * 4));
    song.patterns[0][0] = {0, 0, 0xF, 3};
    song.patterns[2][15 * 4] = {0, 0, 0xD, 0};
    song.patterns[3][31 * 4] = {0, 0, 0xB, 0};
    return write_mod(song);
}

struct Song {
    const char* name;
    Bytes (*bytes)();
};
const Song SONGS[] = {
    {"built-in", builtin_song},
    {"restarting XM", restarting_xm},
    {"jumping MOD", jumping_mod},
};

} // namespace

TEST(SceneTimeline, FindsEachPagesRequestLayoutAndTypedOutFrameWhereTheScenesFramesDo)
{
    for (const Song& song : SONGS) {
        SCOPED_TRACE(song.name);
        const Bytes bytes = song.bytes();
        const Timeline timeline = timeline_of(bytes);
        ASSERT_GE(timeline.scenes.size(), 5u);
        SceneRun run(bytes);
        ASSERT_TRUE(run.loaded());
        for (uint64_t n = 0; n < timeline.frames; n++)
            run.frame(n);
        EXPECT_EQ(run.moments, timeline_moments(timeline));
    }
}

// Frames stop a frame after one scene's request and resume within a later showing (or the
// same one); the first frame after the pause shows the page of the scene the timeline is in
// then, whole if the timeline has it whole by then.
TEST(ScenePause, FramesAfterAPauseShowThePageTheMusicIsAt)
{
    struct Case {
        const char* song;
        size_t from_scene; // the pause begins a frame after this scene's request
        size_t to_scene;   // and ends within this one's showing
        double at;         // that far into it
    };
    const Case cases[] = {
        {"built-in", 0, 1, 0.5}, // over the presents position: the scroller starts
        {"built-in", 1, 3, 0.5}, // over release information into the credits
        {"built-in", 1, 5, 0.5}, // from the presents over the loop into the closing
        {"built-in", 4, 7, 0.5}, // from the greetings over the loop into the second pass
        {"built-in", 2, 2, 0.5}, // within one scene: it types on as if drawn
        // Over the restart to position 3: the greetings stay, as no scheduled position came
        // since; the release information of position 2's neighbour 4 comes only after.
        {"restarting XM", 4, 4, 0.9},
        {"restarting XM", 4, 6, 0.5}, // over the restart into the second pass's credits
        {"jumping MOD", 3, 5, 0.5},   // over the jump back to the first position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.song << ": " << c.from_scene << " to " << c.to_scene);
        const Song& song = *std::find_if(std::begin(SONGS), std::end(SONGS), [&](const Song& s) {
            return !std::strcmp(s.name, c.song);
        });
        const Bytes bytes = song.bytes();
        const Timeline timeline = timeline_of(bytes);
        ASSERT_LT(c.to_scene, timeline.scenes.size());
        const TimelineScene& target = timeline.scenes[c.to_scene];
        ASSERT_TRUE(target.replaced);
        const uint64_t from = timeline.scenes[c.from_scene].first_frame + 1;
        const uint64_t to = target.first_frame +
                            static_cast<uint64_t>(
                                c.at * static_cast<double>(target.next_frame - target.first_frame));
        ASSERT_GT(to, from + FPS); // longer than a pause

        SceneRun run(bytes);
        ASSERT_TRUE(run.loaded());
        for (uint64_t n = 0; n <= from; n++)
            run.frame(n);
        run.pause_until(to);
        run.frame(to);
        EXPECT_EQ(scene_of(text_page.requested_page), target.scene);
        EXPECT_EQ(scroller.scroll_text != nullptr, target.scene != SCENE_OPENING);
        if (target.typed_out && target.typed_frame <= to) {
            EXPECT_EQ(text_page.shown_page, text_page.requested_page);
            EXPECT_EQ(text_page.typed, text_page.page_length);
            EXPECT_EQ(text_page.brightness, 1.0f);
        }
    }
}

// Frames a second or less apart act on the position they see, as they always have; a frame
// after a longer pause acts on every scheduled position the music passed on its way through
// the song's order list, here one of twelve positions that goes back to position 3.
TEST(ScheduleAction, AfterAPauseActsOnThePositionsTheMusicPassed)
{
    struct Case {
        uint8_t previous;
        uint8_t order;
        bool scroller_running;
        float seconds;
        Scene page;
        bool start_scroller;
    };
    const float FRAME = 1.0f / 60;
    const Case cases[] = {
        {3, 7, true, FRAME, SCENE_NONE, false},          // a jump seen as it comes: no scene
        {3, 7, true, 2.0f, SCENE_CREDITS, false},        // a pause over positions 4 and 6
        {1, 4, false, FRAME, SCENE_RELEASE_INFO, false}, // seen: its own action alone
        {1, 4, false, 2.0f, SCENE_RELEASE_INFO, true},   // passed 2: the scroller starts too
        {1, 4, false, PAUSE_SECONDS, SCENE_RELEASE_INFO, false},
        {9, 3, true, 2.0f, SCENE_NONE, false},         // over the restart: nothing scheduled
        {9, 5, true, 2.0f, SCENE_RELEASE_INFO, false}, // 10, 11, 3, 4, 5
        {5, 5, true, 30.0f, SCENE_NONE, false},        // no change seen
        {11, 1, true, 2.0f, SCENE_CLOSING, false},     // off the loop: the position seen acts
        {0, 1, false, 2.0f, SCENE_NONE, false},        // the closing waits for the scroller
    };
    const Bytes song = restarting_xm();
    LoadResult loaded = load_player(song.data(), song.size());
    ASSERT_NE(loaded.player, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.previous} << " -> " << int{c.order} << " after "
                                        << c.seconds << " s");
        const ScheduleAction action = schedule_action(DEFAULT_SCHEDULE, c.order, c.previous,
                                                      c.scroller_running, c.seconds, loaded.player);
        EXPECT_EQ(action.page, c.page);
        EXPECT_EQ(action.start_scroller, c.start_scroller);
        EXPECT_EQ(action.resumed, c.seconds > PAUSE_SECONDS);
    }
    free_player(loaded.player);
}
