// intro-capture: the intro as a frame-exact video with its music, or as a still picture,
// drawn with the intro's own picture and engine on a machine with or without a display.
// Exit status 0 on success, 1 on any failure, 2 for bad arguments; an interrupted capture
// ends by the signal that stopped it. Nothing is left behind under the output's name unless
// the capture is complete.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "intro_capture.h"
#include "player/player.h"
#include "scene/scene.h"

std::atomic<int> interrupted_by{0};
ProgressLine capture_progress = {"intro-capture"};

namespace {

constexpr int VIDEO_HEAP_KEPT = 256 << 20;

void note_interruption(int signal_number)
{
    interrupted_by = signal_number;
}

// Every signal whose default ends the program, but for the faults that output_file.cpp looks
// after and the two whose failures are better said in words, asks the capture to stop: it
// stops at the next frame or wait, removes its unfinished output and ends by that signal.
// No SA_RESTART: a wait for ffmpeg returns at once and the capture stops.
void catch_interruptions()
{
    struct sigaction action {};
    action.sa_handler = note_interruption;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT})
        sigaction(signal_number, &action, nullptr);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; signal_number++)
        sigaction(signal_number, &action, nullptr);
    // A vanished ffmpeg shows as a failed write, and a file-size limit as a write that fails
    // with "File too large".
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    remove_output_on_fault();
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "intro-capture: %s (see intro-capture --help)\n", message.c_str());
    return 2;
}

uint64_t video_frames(const CaptureRequest& request, uint64_t pass_frames)
{
    uint64_t frames = request.seconds_given
                          ? static_cast<uint64_t>(std::llround(request.seconds * request.fps))
                          : frames_of_music(pass_frames, request.fps);
    return frames > 0 ? frames : 1;
}

std::string capture_still(const CaptureRequest& request)
{
    uint64_t last = frame_at(request.still_time, request.fps);
    for (uint64_t n = 0; n < last; n++) {
        if (interrupted_by != 0) return "interrupted";
        advance_offline_frame(n);
        show_progress(capture_progress, n + 1, last + 1);
    }
    compose_offline_frame(last);
    std::vector<uint32_t> picture;
    read_picture(request.scale, picture);
    std::string error = write_png(temporary_output_fd(), picture, WINDOW_WIDTH * request.scale,
                                  WINDOW_HEIGHT * request.scale);
    return error.empty() ? "" : "cannot write " + std::string(request.out_path) + ": " + error;
}

std::string capture_video(const CaptureRequest& request, uint64_t frames)
{
    // The rasteriser allocates and frees its frame's memory every frame: kept at the top of
    // the heap instead of given back, it is not mapped in again page by page.
    mallopt(M_TRIM_THRESHOLD, VIDEO_HEAP_KEPT);
    std::string error = start_encoder(request, temporary_output_path(),
                                      WINDOW_WIDTH * request.scale, WINDOW_HEIGHT * request.scale);
    if (error.empty()) error = capture_video_frames(request, frames);
    return error.empty() ? finish_encoder() : error;
}

} // namespace

void abandon_capture(const std::string& message, int signal_number)
{
    end_progress_line(capture_progress);
    stop_video_stages();
    stop_encoder();
    discard_output();
    std::fprintf(stderr, "intro-capture: %s\n", message.c_str());
    if (signal_number == 0) std::exit(1);
    // Ended by the signal itself, as a shell expects of an interrupted program.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    _exit(128 + signal_number);
}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("intro-capture " INTRO_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    CaptureRequest request;
    if (std::string error = parse_arguments(argc, argv, request); !error.empty())
        return usage_error(error);
    bool still = request.kind == OUTPUT_PNG;
    if (!still) {
        if (std::string error = locate_encoder(); !error.empty()) abandon_capture(error);
    }

    std::vector<uint64_t> shots;
    if (request.proof_sheet) {
        bool rate_too_low = false;
        std::string error = find_proof_sheet_shots(request.fps, shots, rate_too_low);
        if (rate_too_low) return usage_error(error);
        if (!error.empty()) abandon_capture(error);
    }

    catch_interruptions();
    if (std::string error = create_temporary_output(request.out_path); !error.empty())
        abandon_capture(error);
    uint64_t pass_frames = 0;
    std::string error;
    if (!still && !request.seconds_given) error = find_song_pass(pass_frames);
    if (error.empty()) error = create_gl_context();
    if (error.empty()) error = start_offline_intro(request.fps);
    if (error.empty())
        error = request.proof_sheet ? capture_proof_sheet(request, shots)
                : still             ? capture_still(request)
                                    : capture_video(request, video_frames(request, pass_frames));
    if (interrupted_by != 0)
        abandon_capture("interrupted; " + std::string(request.out_path) + " not written",
                        interrupted_by);
    if (!error.empty()) abandon_capture(error);
    if (std::string commit_error = commit_output(); !commit_error.empty())
        abandon_capture(commit_error);
    return 0;
}
