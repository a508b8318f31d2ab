// intro-capture's parts: the request from the command line, a GL context without any display,
// the offline driver of the picture and the music, the pixels read back, the encoder process, the
// PNG writer and the output file that appears only when complete. Each part reports failure as
// a message; main turns it into a status.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "timeline/step.h"
#include "tools/progress/progress.h"

// What the command line asks for.

enum OutputKind { OUTPUT_MKV, OUTPUT_MP4, OUTPUT_WEBM, OUTPUT_PNG };

constexpr uint32_t MAX_FPS = 240;
constexpr uint32_t MAX_SCALE = 4;
// The longest video and the latest still. A capture renders the music up to the time it is
// asked for, so the time is bounded; the bound is the longest song pass the tools follow, so
// that a video of given seconds reaches as far as a video of a whole pass can. An hour: a
// song repeats long before.
constexpr double MAX_SECONDS = static_cast<double>(LONGEST_PASS_SECONDS);

struct CaptureRequest {
    OutputKind kind = OUTPUT_MKV;
    const char* out_path = nullptr;
    uint32_t fps = DEFAULT_FPS;
    uint32_t scale = 1;
    bool seconds_given = false;
    double seconds = 0.0;     // the video's length, when given
    double still_time = 0.0;  // for a still: seconds after the first frame
    bool proof_sheet = false; // a PNG of every scene once its page has typed out
};

extern const char USAGE[];

// Returns an empty string, or what is wrong with the arguments.
std::string parse_arguments(int argc, char** argv, CaptureRequest& request);

// The GL context: Mesa's surfaceless EGL platform, drawing into pbuffers of the picture's
// size. Returns an empty string, or why there is no context. Like the intro's window, it
// lasts until the process ends: the driver stays loaded, and what it keeps is still its own.
// The first pbuffer is drawn into and read until use_frame_surfaces says otherwise.
std::string create_gl_context();
// A video draws its frames into the pbuffers in turn, so that the rasteriser still draws one
// frame while the next is composed and reads back the frame FRAME_SURFACES - 1 before it:
// frame `drawn` is drawn into its pbuffer from now on, and pixels are read from frame `read`'s.
constexpr uint64_t FRAME_SURFACES = 3;
void use_frame_surfaces(uint64_t drawn, uint64_t read);

// The offline driver: the intro's start-up without window or sound, and the offline clock
// (timeline/step.h): frame n at n / fps, after exactly the music up to that time.

struct OfflineIntro {
    OfflineClock clock;
    bool playing; // set by the picture's first frame, as the intro uncorks its stream
};
extern OfflineIntro offline;

// Loads the built-in module and starts the picture as the intro does. Returns an empty
// string, or what failed.
std::string start_offline_intro(uint32_t fps);
// Brings the music to frame n's time, keeping nothing it renders on the way, and composes
// frame n.
void compose_offline_frame(uint64_t n);
// The same frame's step without its drawing: a frame of a still or a proof sheet that is not
// shown, so that neither costs more for being later.
void advance_offline_frame(uint64_t n);

// The pixels read back: the picture just composed (or drawn into the pbuffer that is read),
// top row first, every pixel enlarged to scale x scale. A pixel is four bytes in memory: blue,
// green, red and one byte that means nothing. read_picture is read_pixels, which waits for
// the frame to be drawn and hands over GL's own pixels, then enlarge_picture, which needs no GL.
void read_picture(uint32_t scale, std::vector<uint32_t>& picture);
void read_pixels(std::vector<uint32_t>& pixels);
void enlarge_picture(const std::vector<uint32_t>& pixels, uint32_t scale,
                     std::vector<uint32_t>& picture);

// Audio frames of one pass of the built-in song: from its start until the order position
// first goes back to an earlier one. Found by playing the song in a Player of its own.
std::string find_song_pass(uint64_t& frames);

// The proof sheet: the release's timeline at the request's frame rate gives the frame on which
// each scene's page is first whole; the intro is composed up to the last of them and each of
// those frames goes into one picture, written as a PNG into the temporary output.
// find_proof_sheet_shots gives those frames, one a scene, or what is wrong; `rate_too_low`
// tells a frame rate at which some page cannot type out from other failures.
std::string find_proof_sheet_shots(uint32_t fps, std::vector<uint64_t>& shots, bool& rate_too_low);
// Returns an empty string, or what failed.
std::string capture_proof_sheet(const CaptureRequest& request, const std::vector<uint64_t>& shots);

// The encoder: the ffmpeg program, found on PATH, reading raw pictures on one pipe and
// 32-bit float stereo at 48000 Hz on another, writing `path` in the request's format.
// locate_encoder finds it, or says which package it comes in.
std::string locate_encoder();
std::string start_encoder(const CaptureRequest& request, const std::string& path, uint32_t width,
                          uint32_t height);
// Queues one frame's picture and music for the encoder and writes what it takes. The picture
// is taken over; its vector comes back holding a spare buffer, or empty.
std::string feed_encoder(std::vector<uint32_t>& picture, const std::vector<float>& music);
// Writes what is queued, closes both pipes and waits for the encoder to finish the file.
std::string finish_encoder();
// A video of `frames` frames into the started encoder, in stages at once: this thread
// composes each frame and renders its music, the rasteriser draws it, this thread reads it
// back, and a second thread enlarges its pixels when asked and feeds the encoder. Returns an
// empty string, or what failed; the encoder is left to finish_encoder or stop_encoder.
std::string capture_video_frames(const CaptureRequest& request, uint64_t frames);
// Ends the second stage of a video, if one runs, before the encoder is stopped.
void stop_video_stages();
// Ends an encoder that is still running, without waiting for its file.
void stop_encoder();

// A PNG of a picture as read_picture gives it, written to an open file. Returns an empty
// string, or the reason it could not be written.
std::string write_png(int fd, const std::vector<uint32_t>& picture, uint32_t width,
                      uint32_t height);

// The output appears under its name only when it is complete: until then it has no name
// but the one temporary_output_path gives the encoder. Returns an empty string, or why it
// cannot be.
std::string create_temporary_output(const char* path);
const std::string& temporary_output_path();
int temporary_output_fd();
std::string commit_output();
// Removes the temporary file, if there is one.
void discard_output();
// A fault that ends the program (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS)
// removes the temporary file first.
void remove_output_on_fault();

// The capture's progress bar on standard error.
extern ProgressLine capture_progress;

// The signal that asked the capture to stop (SIGINT, SIGTERM, SIGHUP, SIGUSR1 and the
// others whose default ends a program), or 0. Set by the signal handler, read by both stages
// of a video: an atomic that takes no lock, so both are safe.
extern std::atomic<int> interrupted_by;
static_assert(std::atomic<int>::is_always_lock_free);

// Gives the capture up: ends the progress line, stops the encoder, removes the unfinished
// output and says why. Exits with status 1, or by `signal_number` when that is not 0.
[[noreturn]] void abandon_capture(const std::string& message, int signal_number = 0);
