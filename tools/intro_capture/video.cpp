// A video's frames in stages at once. This thread, which holds the GL context, composes
// frame n into one of a few pbuffers and renders its music, then reads back an earlier
// frame, which the rasteriser has drawn meanwhile; the feeding thread enlarges the pixels
// of the frames before it when asked and writes them to the encoder, while ffmpeg encodes in
// a process of its own. Frames pass from one stage to the next through a few slots, strictly
// in order, so the encoder is given exactly what one stage would give it.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "intro_capture.h"
#include "scene/scene.h"

namespace {

// Frame n is read back once the frames after it have filled the other pbuffers.
constexpr uint64_t READ_LAG = FRAME_SURFACES - 1;
// One for each frame composed but not read back, and three more: one being filled, one being
// fed, and one ready between them, so neither stage waits for the other while both keep
// their pace.
constexpr uint64_t SLOTS = READ_LAG + 3;
// How often a stage that waits for the other looks whether the capture was interrupted: a
// signal wakes neither of them.
constexpr auto INTERRUPT_CHECK = std::chrono::milliseconds(10);

struct FrameSlot {
    std::vector<uint32_t> pixels; // as read_pixels gives them
    std::vector<float> music;     // the frame's music, up to the next frame, interleaved
};

struct VideoStages {
    std::mutex lock;
    std::condition_variable changed;
    FrameSlot slots[SLOTS];
    uint64_t filled = 0; // frames handed to the feeding thread
    uint64_t fed = 0;    // frames it has given to the encoder
    bool done = false;   // no frame will follow: the last was handed over, or the capture ends
    std::string error;   // why the encoder took no more, which ends the capture
    std::thread feeder;
};
VideoStages stages;

// The feeding stage: each filled slot in turn, until the other stage is done and every frame
// is fed, or the encoder fails. The encoder takes a picture of the window's size over, and
// gives the slot another buffer back.
void feed_frames(uint32_t scale)
{
    std::vector<uint32_t> enlarged;
    std::unique_lock guard(stages.lock);
    for (;;) {
        stages.changed.wait(guard, [] { return stages.fed < stages.filled || stages.done; });
        if (stages.fed == stages.filled || interrupted_by != 0) return;
        FrameSlot& slot = stages.slots[stages.fed % SLOTS];
        guard.unlock();
        if (scale > 1) enlarge_picture(slot.pixels, scale, enlarged);
        std::string error = feed_encoder(scale > 1 ? enlarged : slot.pixels, slot.music);
        guard.lock();
        stages.fed++;
        stages.error = error;
        stages.changed.notify_all();
        if (!error.empty()) return;
    }
}

// Frame n's slot, once the feeding stage has emptied it; null when the capture ends first.
FrameSlot* free_slot(uint64_t n)
{
    std::unique_lock guard(stages.lock);
    while (n - stages.fed >= SLOTS && stages.error.empty() && interrupted_by == 0)
        stages.changed.wait_for(guard, INTERRUPT_CHECK);
    if (!stages.error.empty() || interrupted_by != 0) return nullptr;
    return &stages.slots[n % SLOTS];
}

bool capture_ends()
{
    std::lock_guard guard(stages.lock);
    return !stages.error.empty() || interrupted_by != 0;
}

void hand_over_slot()
{
    std::lock_guard guard(stages.lock);
    stages.filled++;
    stages.changed.notify_all();
}

// The signals go to this thread alone, whose handler notes them for both stages.
void start_feeding(uint32_t scale)
{
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    stages.feeder = std::thread(feed_frames, scale);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace

std::string capture_video_frames(const CaptureRequest& request, uint64_t frames)
{
    start_feeding(request.scale);
    // Step n composes frame n, while there is one, and reads frame n - READ_LAG back.
    for (uint64_t n = 0; n < frames + READ_LAG; n++) {
        const bool composed = n < frames, read = n >= READ_LAG;
        const uint64_t shown = read ? n - READ_LAG : n;
        use_frame_surfaces(composed ? n : shown, shown);
        if (composed) {
            compose_offline_frame(n);
            FrameSlot* slot = free_slot(n);
            if (slot == nullptr) break;
            slot->music.clear();
            render_music_until(offline.clock, music_frames_before(n + 1, request.fps),
                               &slot->music);
        } else if (capture_ends()) {
            break;
        }
        if (!read) continue;
        read_pixels(stages.slots[shown % SLOTS].pixels);
        hand_over_slot();
        show_progress(capture_progress, shown + 1, frames);
    }
    stop_video_stages();
    if (interrupted_by != 0) return "interrupted";
    return stages.error;
}

void stop_video_stages()
{
    if (!stages.feeder.joinable()) return;
    {
        std::lock_guard guard(stages.lock);
        stages.done = true;
        stages.changed.notify_all();
    }
    stages.feeder.join();
}
