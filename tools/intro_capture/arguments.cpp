// The command line: the output file, whose extension picks the format, and the numbers that
// shape the capture. Every complaint is one line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "intro_capture.h"

// Turns the argument vector into a CaptureRequest and refuses a command line that does not add up.
// parse_arguments walks the words once, hands each value to a strict parser that writes its result
// only when the whole text is acceptable, and after the loop weighs the options against the kind
// of output file. The first problem found ends the work and comes back as text; an empty string
// means success. The limits are spelled out in the help text and in the complaints as well as in
// constants, so a changed limit has to be changed in all of them.
const char USAGE[] =
    "usage: intro-capture OUT.mkv|OUT.mp4|OUT.webm [--seconds S] [--fps N] [--scale K]\n"
    "       intro-capture --still T OUT.png [--fps N] [--scale K]\n"
    "       intro-capture --proof-sheet OUT.png [--fps N] [--scale K]\n"
    "       intro-capture --help | --version\n"
    "A video of the intro with its music, the picture T seconds after its first frame, or a\n"
    "proof sheet: every scene once its page has typed out, six pictures in one.\n"
    "  .mkv   lossless: FFV1 video and 32-bit float PCM audio\n"
    "  .mp4   H.264 (yuv420p) and AAC\n"
    "  .webm  VP9 and Opus\n"
    "  --seconds S  length of the video, at most 3600 (default: one pass of the song)\n"
    "  --still T    the still's time, 0 to 3600 seconds\n"
    "  --fps N      frames per second, 1 to 240 (default 60); a still is the frame at T\n"
    "               of the intro running at this rate, and so are a proof sheet's pictures,\n"
    "               which needs a rate at which every page types out before the next\n"
    "  --scale K    enlarge every pixel to KxK, K from 1 to 4 (default 1)\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "Videos are encoded by the ffmpeg program, found on PATH. No display and no sound server\n"
    "are needed.\n";

// The help text says it in words.
static_assert(MAX_SECONDS == 3600);

namespace {

struct Extension {
    const char* suffix;
    OutputKind kind;
};

// Matched against the end of the path, dot included, so a name like "outmkv" has no kind.
constexpr Extension EXTENSIONS[] = {
    {".mkv", OUTPUT_MKV},
    {".mp4", OUTPUT_MP4},
    {".webm", OUTPUT_WEBM},
    {".png", OUTPUT_PNG},
};

bool kind_of(const char* path, OutputKind& kind)
{
    size_t length = std::strlen(path);
    for (const Extension& extension : EXTENSIONS) {
        size_t suffix_length = std::strlen(extension.suffix);
        // The strict comparison keeps the subtraction below inside the string and refuses a path
        // that is nothing but a suffix, such as ".mkv". Case is ignored, so "OUT.MKV" passes.
        if (length > suffix_length &&
            strcasecmp(path + length - suffix_length, extension.suffix) == 0) {
            kind = extension.kind;
            return true;
        }
    }
    return false;
}

// Takes digits alone, without sign or space; leading zeros do no harm. On false, value keeps what
// it held.
bool parse_whole(const char* text, uint32_t low, uint32_t high, uint32_t& value)
{
    if (*text == 0) return false;
    uint32_t number = 0;
    for (const char* c = text; *c != 0; c++) {
        if (*c < '0' || *c > '9') return false;
        number = number * 10 + static_cast<uint32_t>(*c - '0');
        // Testing after every digit also prevents wrap-around, as long as 10 * high + 9 fits 32
        // bits: with high 240, "300" goes 3, 30, 300 and stops there.
        if (number > high) return false;
    }
    if (number < low) return false;
    value = number;
    return true;
}

// Seconds as a plain decimal number within 0..MAX_SECONDS; no NaN, no infinity, no hex.
bool parse_seconds(const char* text, double& seconds)
{
    // strtod itself would accept "nan", "inf" and "0x10"; each contains one of these letters. An
    // exponent still passes: "1e3" is 1000.
    if (*text == 0 || std::strpbrk(text, "xXnNiI") != nullptr) return false;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    // Trailing characters, as in "5s", leave end short of the terminator. errno is cleared
    // beforehand because strtod sets it on a range error but does not reset it on success.
    if (end == text || *end != 0 || errno != 0 || !(value >= 0.0) || value > MAX_SECONDS)
        return false;
    seconds = value;
    return true;
}

std::string bad_value(const std::string& option, const char* value, const char* wanted)
{
    return "bad value '" + std::string(value) + "' for " + option + ": " + wanted;
}

} // namespace

// The request must arrive with its defaults set: out_path null and the given-flags false, since
// they are read here to detect repeats. After a complaint it may be partly filled. out_path points
// into argv, which must outlive it.
std::string parse_arguments(int argc, char** argv, CaptureRequest& request)
{
    bool still = false;
    bool fps_given = false;
    bool scale_given = false;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--seconds" || option == "--still" || option == "--fps" ||
            option == "--scale") {
            if (value == nullptr) return option + " needs a value";
            // The next word is consumed whatever it looks like, so "--still --fps" complains about
            // the value "--fps" rather than reading a second option.
            i++;
        }
        if (option == "--seconds") {
            if (request.seconds_given) return "give --seconds once";
            // Zero passes the parser because a still may be taken at 0, so a video's length needs
            // its own test.
            if (!parse_seconds(value, request.seconds) || request.seconds <= 0.0)
                return bad_value(option, value, "a number of seconds above 0, at most 3600");
            request.seconds_given = true;
        } else if (option == "--still") {
            if (still) return "give --still once";
            if (!parse_seconds(value, request.still_time))
                return bad_value(option, value, "a number of seconds from 0 to 3600");
            still = true;
        } else if (option == "--fps") {
            if (fps_given) return "give --fps once";
            if (!parse_whole(value, 1, MAX_FPS, request.fps))
                return bad_value(option, value, "a whole number from 1 to 240");
            fps_given = true;
        } else if (option == "--scale") {
            if (scale_given) return "give --scale once";
            if (!parse_whole(value, 1, MAX_SCALE, request.scale))
                return bad_value(option, value, "a whole number from 1 to 4");
            scale_given = true;
        } else if (option == "--proof-sheet") {
            if (request.proof_sheet) return "give --proof-sheet once";
            request.proof_sheet = true;
        } else if (option.size() > 1 && option[0] == '-') {
            return "unknown option " + option;
        } else {
            // A lone "-" also lands here as a path, and is then refused for having no known
            // extension.
            if (request.out_path != nullptr) return "only one output file at a time";
            request.out_path = argv[i];
        }
    }
    if (request.out_path == nullptr) return "no output file given";
    // The checks across options wait until here so that options and file may come in any order;
    // those below read the kind this call sets.
    if (!kind_of(request.out_path, request.kind))
        return std::string(request.out_path) + ": unknown kind of file: name a .mkv, .mp4, " +
               ".webm or, with --still, a .png";
    if (still && request.kind != OUTPUT_PNG) return "--still writes a .png";
    if (request.proof_sheet && request.kind != OUTPUT_PNG) return "--proof-sheet writes a .png";
    if (still && request.proof_sheet) return "give --still or --proof-sheet, not both";
    // Past this point a .png without proof_sheet can only be a still, so the request tells the two
    // apart without a flag for stills.
    if (!still && !request.proof_sheet && request.kind == OUTPUT_PNG)
        return "a .png is a still or a proof sheet: give --still T or --proof-sheet";
    if (request.kind == OUTPUT_PNG && request.seconds_given)
        return "--seconds is for videos, not for a still or a proof sheet";
    return "";
}
