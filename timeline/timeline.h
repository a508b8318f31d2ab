// A release's timeline: its music played offline from the start, as the intro plays it, with
// the picture's own step (step.h) run on it frame by frame at a chosen frame rate. It
// says when each scene begins, when its page has typed out and when the next page replaces it.
// make-release checks a release by it; intro-capture's proof sheet takes its pictures at its times.
// No GL, no window, no sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "schedule.h"

// One scene as a viewer sees it: from the frame whose music position asks for its page until
// the frame that asks for the next page.
struct TimelineScene {
    Scene scene;
    uint32_t pass;            // 1 during the music's first pass, 2 during the second
    uint16_t order_position;  // the position that asked for it; 0 for the opening
    uint64_t music_frame;     // the output frame whose tick reached that position
    uint64_t first_frame;     // the video frame that asked for the page
    bool laid_out;            // the page was laid out, once the one before had faded out
    uint64_t laid_out_frame;  // the video frame that laid it out, when laid_out
    bool typed_out;           // the page was shown whole before the next one was asked for
    uint64_t typed_frame;     // the first video frame that shows it whole, when typed_out
    uint64_t type_out_frames; // frames from first_frame until it is whole, when nothing stops it
    bool replaced;            // another page was asked for within the timeline
    Scene next_scene;         // that page's scene
    uint64_t next_frame;      // the video frame that asked for it
};

struct Timeline {
    uint32_t fps;
    uint16_t song_length;              // order positions of the song
    bool audible;                      // some output frame of the first pass is not silent
    std::vector<TimelineScene> scenes; // in the order they are shown
    uint64_t frames;                   // the video frames it follows
    // Output frames of the first two passes, each ending where the order position first goes
    // back; 0 when a pass does not end within LONGEST_PASS.
    uint64_t pass_frames[2];
    uint16_t pass_end_from[2]; // the position the music left at that end
    uint16_t pass_end_to[2];   // and the one it went back to
};

// Video frames from a request for `scene`'s page of `length` bytes at video frame `from` until
// it is drawn whole, when nothing asks for another page; a page that was shown before fades
// out first. At most LONGEST_PASS_SECONDS of frames.
uint64_t page_type_out_frames(Scene scene, uint32_t length, uint64_t from, uint32_t fps);

// Plays the module through its first two passes (and on to the next page the third asks for)
// with pages of the given lengths in bytes, in the order of Scene, beginning where the schedule
// says. Returns an empty string, or
// the loader's reason for refusing the module.
std::string build_timeline(const uint8_t* module, size_t length,
                           const uint32_t page_lengths[SCENE_COUNT], const SceneSchedule& schedule,
                           uint32_t fps, Timeline& timeline);
