// The encoder: the ffmpeg program as a child process, started from an argument vector (no
// shell), reading raw pictures on one pipe and 32-bit float stereo on another. ffmpeg reads
// its two inputs in the order its encoders want them, and either may run ahead: waiting for
// one pipe while ffmpeg waits for data on the other would hang both programs. So neither
// pipe is waited for while ffmpeg may still want more of the other: the music, which is
// small, queues without limit, and the pictures only up to a few frames ahead of it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "intro_capture.h"
#include "player/player.h"

// Raw float samples go down the pipe as the host holds them; ffmpeg reads them as f32le.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int VIDEO_INPUT = 3; // ffmpeg's pipe:3
constexpr int AUDIO_INPUT = 4; // ffmpeg's pipe:4
// Pipes larger than the 64 KiB default save many wake-ups; the kernel may grant less.
constexpr int PIPE_BYTES = 1 << 20;
constexpr size_t MESSAGE_LIMIT = 4096;

// ffmpeg reads an audio packet of 1024 frames (21 ms) at a time, and otherwise takes its
// inputs in step; pictures that queue for this long let the music run far enough ahead.
constexpr double PICTURE_QUEUE_SECONDS = 0.05;
// How often a wait for the picture pipe looks whether ffmpeg has run out of music.
constexpr int MUSIC_CHECK_MS = 10;

// The pipe holds a picture's own memory (vmsplice), not a copy of it: the memory is kept as it
// is until ffmpeg has read the picture's last byte, which is byte `end` of all put in.
struct PictureInPipe {
    std::vector<uint32_t> pixels;
    uint64_t end;
};

struct Encoder {
    std::string program; // ffmpeg's path, found on PATH
    pid_t pid = -1;
    int video = -1;    // write end of the picture pipe
    int audio = -1;    // write end of the music pipe
    int messages = -1; // read end of ffmpeg's standard error
    std::string partial_line;
    std::string last_message;                   // ffmpeg's last line of complaint
    std::deque<std::vector<uint32_t>> pictures; // the first one partly in the pipe
    size_t picture_sent = 0;                    // bytes of the first picture in the pipe
    size_t picture_limit = 2;                   // pictures queued before waiting for ffmpeg
    std::deque<PictureInPipe> pictures_in_pipe; // wholly in the pipe, not yet wholly read
    uint64_t picture_bytes_in = 0;              // bytes of pictures put in the pipe so far
    std::vector<std::vector<uint32_t>> spare_pictures;
    std::vector<uint8_t> music; // bytes not yet written, from music_sent on
    size_t music_sent = 0;
};
Encoder encoder;

bool is_executable_file(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Each PATH entry in turn, as a shell would look; an empty entry is the current directory.
std::string find_on_path(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = entries.find(':', start);
        std::string dir = entries.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (is_executable_file(candidate)) return candidate;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

// Players take pictures of this size for HD: the colours are converted and labelled BT.709.
constexpr const char* BT709_YUV420 =
    "-vf scale=out_color_matrix=bt709:out_range=tv -pix_fmt yuv420p -colorspace bt709 "
    "-color_primaries bt709 -color_trc bt709 -color_range tv ";

// What each kind of file holds, one argument per word.
std::string format_options(OutputKind kind)
{
    switch (kind) {
    case OUTPUT_MKV: // every pixel and every sample as drawn and rendered
        return "-c:v ffv1 -level 3 -slices 16 -pix_fmt bgr0 -c:a pcm_f32le -f matroska";
    case OUTPUT_MP4:
        // The same bytes on any machine: x264's output follows its thread count, which is
        // otherwise the machine's processors, and bitexact leaves out the muxer's and the
        // encoders' versions; x264's own version, in a message of the stream, is filtered out.
        return std::string(BT709_YUV420) +
               "-c:v libx264 -preset medium -crf 18 -threads 4 -bsf:v filter_units=remove_types=6 "
               "-c:a aac -b:a 192k -fflags +bitexact -flags:v +bitexact -flags:a +bitexact "
               "-movflags +faststart -f mp4";
    case OUTPUT_WEBM:
        // The encoder's slower modes take several times the song's length for little gain.
        return std::string(BT709_YUV420) +
               "-c:v libvpx-vp9 -crf 30 -b:v 0 -deadline realtime -cpu-used 5 -row-mt 1 "
               "-tile-columns 2 -c:a libopus -b:a 160k -f webm";
    case OUTPUT_PNG: break;
    }
    return "";
}

void add_words(std::vector<std::string>& args, const std::string& words)
{
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        if (end > start) args.push_back(words.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> encoder_arguments(const CaptureRequest& request, const std::string& path,
                                           uint32_t width, uint32_t height)
{
    std::vector<std::string> args = {"ffmpeg"};
    add_words(args, "-hide_banner -nostdin -nostats -loglevel error -y");
    // Both inputs are described in full: probing them would read seconds of music first.
    add_words(args, "-probesize 32 -analyzeduration 0 -f rawvideo -pix_fmt bgr0 -video_size " +
                        std::to_string(width) + "x" + std::to_string(height) + " -framerate " +
                        std::to_string(request.fps) + " -i pipe:" + std::to_string(VIDEO_INPUT));
    add_words(args, "-probesize 32 -analyzeduration 0 -f f32le -ar " +
                        std::to_string(PLAYBACK_RATE) +
                        " -ac 2 -i pipe:" + std::to_string(AUDIO_INPUT));
    add_words(args, "-map 0:v:0 -map 1:a:0");
    add_words(args, format_options(request.kind));
    args.push_back(path); // a name of any spelling, kept whole
    return args;
}

// In the child, between fork and exec: only calls that are safe there. `parent` is
// intro-capture's pid, taken before the fork.
[[noreturn]] void become_encoder(char* const* argv, pid_t parent, int video, int audio,
                                 int messages)
{
    setpgid(0, 0);                    // Ctrl-C at the terminal is intro-capture's to handle
    prctl(PR_SET_PDEATHSIG, SIGKILL); // and the encoder never outlives it
    // A parent that ended before the prctl sends no signal; the child has been adopted.
    if (getppid() != parent) _exit(127);
    // An ignored signal would stay ignored across exec.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Out of the way first: a pipe may itself sit on 0..4.
    int high_video = fcntl(video, F_DUPFD_CLOEXEC, 10);
    int high_audio = fcntl(audio, F_DUPFD_CLOEXEC, 10);
    int high_messages = fcntl(messages, F_DUPFD_CLOEXEC, 10);
    if (null < 0 || high_video < 0 || high_audio < 0 || high_messages < 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(high_messages, 2);
    dup2(high_video, VIDEO_INPUT);
    dup2(high_audio, AUDIO_INPUT);
    execv(encoder.program.c_str(), argv);
    _exit(127);
}

void close_fd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

// Keeps the last line ffmpeg said; closes the pipe once it has nothing more to say.
void read_messages()
{
    char buffer[1024];
    ssize_t got = read(encoder.messages, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
        close_fd(encoder.messages);
        return;
    }
    for (ssize_t i = 0; i < got; i++) {
        char c = buffer[i];
        if (c != '\n' && c != '\r') {
            if (encoder.partial_line.size() < MESSAGE_LIMIT) encoder.partial_line += c;
            continue;
        }
        if (!encoder.partial_line.empty()) encoder.last_message = encoder.partial_line;
        encoder.partial_line.clear();
    }
}

// Everything ffmpeg still says, until it closes its end or the capture is interrupted.
void drain_messages()
{
    while (encoder.messages >= 0 && interrupted_by == 0) {
        pollfd fd = {encoder.messages, POLLIN, 0};
        if (poll(&fd, 1, -1) < 0 && errno != EINTR) return;
        if (fd.revents != 0) read_messages();
    }
    if (!encoder.partial_line.empty()) encoder.last_message = encoder.partial_line;
}

// Why the encoder ended: its status, with its last words when it had any.
std::string reap_encoder()
{
    int status = 0;
    while (waitpid(encoder.pid, &status, 0) < 0) {
        if (errno != EINTR) return std::string("ffmpeg vanished: ") + std::strerror(errno);
        if (interrupted_by != 0) return "interrupted";
    }
    encoder.pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return encoder.program + " could not be started";
    if (!encoder.last_message.empty()) return "ffmpeg failed: " + encoder.last_message;
    if (WIFEXITED(status))
        return "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status));
    return "ffmpeg ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
}

// ffmpeg stopped reading: it has ended or is about to, and says why.
std::string encoder_gone()
{
    close_fd(encoder.video);
    close_fd(encoder.audio);
    drain_messages();
    if (interrupted_by != 0) return "interrupted";
    std::string why = reap_encoder();
    return why.empty() ? "ffmpeg stopped reading its input" : why;
}

// Writes what the pipe takes now; false once the reader is gone.
bool write_some(int fd, const uint8_t* bytes, size_t left, size_t& sent)
{
    ssize_t written = write(fd, bytes, left);
    if (written < 0) return errno == EAGAIN || errno == EINTR;
    sent += static_cast<size_t>(written);
    return true;
}

// Puts what the pipe takes now of the first picture into it, as pages of the picture itself
// that ffmpeg copies out: one copy fewer than a write. False once the reader is gone.
bool write_picture()
{
    std::vector<uint32_t>& picture = encoder.pictures.front();
    const size_t bytes = picture.size() * sizeof(uint32_t);
    iovec rest = {reinterpret_cast<uint8_t*>(picture.data()) + encoder.picture_sent,
                  bytes - encoder.picture_sent};
    ssize_t put = vmsplice(encoder.video, &rest, 1, SPLICE_F_NONBLOCK);
    if (put < 0) return errno == EAGAIN || errno == EINTR;
    encoder.picture_sent += static_cast<size_t>(put);
    encoder.picture_bytes_in += static_cast<uint64_t>(put);
    if (encoder.picture_sent < bytes) return true;
    encoder.pictures_in_pipe.push_back({std::move(picture), encoder.picture_bytes_in});
    encoder.pictures.pop_front();
    encoder.picture_sent = 0;
    return true;
}

// The pictures that ffmpeg has read to the end become spare buffers.
void take_back_read_pictures()
{
    int unread = 0;
    if (ioctl(encoder.video, FIONREAD, &unread) != 0) return;
    const uint64_t read = encoder.picture_bytes_in - static_cast<uint64_t>(unread);
    while (!encoder.pictures_in_pipe.empty() && encoder.pictures_in_pipe.front().end <= read) {
        encoder.spare_pictures.push_back(std::move(encoder.pictures_in_pipe.front().pixels));
        encoder.pictures_in_pipe.pop_front();
    }
}

bool write_music()
{
    if (!write_some(encoder.audio, encoder.music.data() + encoder.music_sent,
                    encoder.music.size() - encoder.music_sent, encoder.music_sent))
        return false;
    if (encoder.music_sent == encoder.music.size()) {
        encoder.music.clear();
        encoder.music_sent = 0;
    }
    return true;
}

bool pipe_is_empty(int fd)
{
    int unread = 0;
    return ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
}

// Writes what the pipes take. Waits for ffmpeg only while too many pictures queue and ffmpeg
// still has music to read, or, when draining, until both queues are empty.
std::string pump(bool drain)
{
    for (;;) {
        if (interrupted_by != 0) return "interrupted";
        bool pictures_waiting = !encoder.pictures.empty();
        bool music_waiting = encoder.music_sent < encoder.music.size();
        bool must_wait = drain ? pictures_waiting || music_waiting
                               : encoder.pictures.size() > encoder.picture_limit;
        pollfd fds[3];
        nfds_t count = 0;
        auto watch = [&](bool wanted, int fd, short events) {
            if (!wanted) return -1;
            fds[count] = {fd, events, 0};
            return static_cast<int>(count++);
        };
        int video_slot = watch(pictures_waiting, encoder.video, POLLOUT);
        int audio_slot = watch(music_waiting, encoder.audio, POLLOUT);
        int message_slot = watch(encoder.messages >= 0, encoder.messages, POLLIN);
        if (count == 0) return "";
        // While pictures wait, ffmpeg may have read all the music and want more of it.
        int timeout = !must_wait ? 0 : drain ? -1 : MUSIC_CHECK_MS;
        int ready = poll(fds, count, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::string("cannot wait for ffmpeg: ") + std::strerror(errno);
        if (ready == 0) {
            if (!must_wait || (!music_waiting && pipe_is_empty(encoder.audio))) return "";
            continue;
        }
        if (message_slot >= 0 && fds[message_slot].revents != 0) read_messages();
        if (video_slot >= 0 && fds[video_slot].revents != 0 && !write_picture())
            return encoder_gone();
        if (audio_slot >= 0 && fds[audio_slot].revents != 0 && !write_music())
            return encoder_gone();
    }
}

} // namespace

std::string locate_encoder()
{
    encoder.program = find_on_path("ffmpeg");
    if (encoder.program.empty())
        return "ffmpeg not found on PATH: videos are encoded by the ffmpeg program (Debian "
               "package ffmpeg)";
    return "";
}

std::string start_encoder(const CaptureRequest& request, const std::string& path, uint32_t width,
                          uint32_t height)
{
    std::vector<std::string> args = encoder_arguments(request, path, width, height);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // A pipe2 that fails leaves its pair as it was, and stops the ones after it.
    int video[2] = {-1, -1}, audio[2] = {-1, -1}, messages[2] = {-1, -1};
    if (pipe2(video, O_CLOEXEC) != 0 || pipe2(audio, O_CLOEXEC) != 0 ||
        pipe2(messages, O_CLOEXEC) != 0) {
        std::string why = std::string("no pipe: ") + std::strerror(errno);
        for (int* end : {&video[0], &video[1], &audio[0], &audio[1], &messages[0], &messages[1]})
            close_fd(*end);
        return why;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) become_encoder(argv.data(), parent, video[0], audio[0], messages[1]);
    close(video[0]);
    close(audio[0]);
    close(messages[1]);
    encoder.pid = pid;
    encoder.video = video[1];
    encoder.audio = audio[1];
    encoder.messages = messages[0];
    if (pid < 0) {
        stop_encoder();
        return std::string("cannot start ffmpeg: ") + std::strerror(errno);
    }
    for (int fd : {encoder.video, encoder.audio}) {
        fcntl(fd, F_SETPIPE_SZ, PIPE_BYTES);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    fcntl(encoder.messages, F_SETFL, fcntl(encoder.messages, F_GETFL) | O_NONBLOCK);
    encoder.picture_limit = 1 + static_cast<size_t>(std::ceil(PICTURE_QUEUE_SECONDS * request.fps));
    return "";
}

std::string feed_encoder(std::vector<uint32_t>& picture, const std::vector<float>& music)
{
    if (!picture.empty()) {
        encoder.pictures.push_back(std::move(picture));
        picture.clear();
        take_back_read_pictures();
        if (!encoder.spare_pictures.empty()) {
            picture = std::move(encoder.spare_pictures.back());
            encoder.spare_pictures.pop_back();
        }
    }
    // What ffmpeg has read goes before more is queued: ffmpeg may never catch up at once.
    encoder.music.erase(encoder.music.begin(),
                        encoder.music.begin() + static_cast<std::ptrdiff_t>(encoder.music_sent));
    encoder.music_sent = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(music.data());
    encoder.music.insert(encoder.music.end(), bytes, bytes + music.size() * sizeof(float));
    return pump(false);
}

std::string finish_encoder()
{
    if (std::string error = pump(true); !error.empty()) return error;
    close_fd(encoder.video);
    close_fd(encoder.audio);
    drain_messages();
    if (interrupted_by != 0) return "interrupted";
    return reap_encoder();
}

void stop_encoder()
{
    close_fd(encoder.video);
    close_fd(encoder.audio);
    close_fd(encoder.messages);
    if (encoder.pid <= 0) return;
    kill(encoder.pid, SIGKILL);
    while (waitpid(encoder.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    encoder.pid = -1;
}
