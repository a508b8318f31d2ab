// intro-render: prints what a module holds (--info, --dump) or renders it offline through
// the intro's engine. Exit status 0 on success, 1 on any failure, 2 for bad arguments.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "intro_render.h"
#include "player/player.h"
#include "tools/output_file/output_file.h"

namespace {

// Turns the command line into one Arguments value, loads the named module or the built-in one, and
// passes it to the printer or the renderer that the mode selects. Parsing stops at the first bad
// argument with status 2, before any module is read. For a render, the output names are checked
// against the input and each other, and guard_outputs is called, before loading begins. Later
// steps report failure as a message, which becomes status 1, and a run counts as a success only
// once standard output has been flushed.
constexpr const char* USAGE =
    "usage: intro-render --info [FILE]\n"
    "       intro-render --dump [FILE]\n"
    "       intro-render [FILE] (--seconds S | --frames N) [--out OUT.wav | --out OUT.f32]\n"
    "                    [--trace TRACE.tsv]\n"
    "       intro-render --help | --version\n"
    "Without FILE the built-in module is used. A render needs --out, --trace or both.\n";

// Printed after USAGE for help alone, hence the leading blank line; a usage error prints only
// USAGE.
constexpr const char* OPTIONS =
    "\n"
    "Inspects XM, MOD and S3M modules and renders them offline with the intro's engine,\n"
    "as 48000 Hz stereo 32-bit float.\n"
    "\n"
    "  --info         print the format and the sizes the loader counts\n"
    "  --dump         print the loaded song model, one item a line\n"
    "  --seconds S    render S seconds (rounded to whole frames)\n"
    "  --frames N     render N frames\n"
    "  --out OUT      write the audio: .wav as a float WAV file, .f32 as bare samples\n"
    "  --trace TSV    write one tab-separated line per tick with the player's state\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Each output appears under its name only when it is whole, and never over FILE or the\n"
    "other output.\n"
    "\n"
    "Exit status: 0 on success, 1 on a failure, 2 for bad arguments.\n";

// The largest render whose WAV sizes still fit their 32-bit fields (about 3.1 hours).
constexpr uint64_t MAX_FRAMES = (0xFFFFFFFFull - (WAV_HEADER_BYTES - 8)) / PLAYBACK_FRAME_BYTES;

// MODE_NONE lasts until an option picks a mode; a file name alone picks none and ends as "nothing
// to do".
enum Mode { MODE_NONE, MODE_INFO, MODE_DUMP, MODE_RENDER };

// The pointers refer into argv, so nothing here owns or copies a path.
struct Arguments {
    Mode mode = MODE_NONE;
    const char* file = nullptr;
    // Kept apart from render.frames because zero is an accepted length: after "--frames 0" the
    // count alone could not show that one was given.
    bool length_given = false;
    RenderRequest render;
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "intro-render: %s\n%s", message.c_str(), USAGE);
    return 2;
}

int failure(const std::string& what, const std::string& message)
{
    std::fprintf(stderr, "intro-render: %s: %s\n", what.c_str(), message.c_str());
    return 1;
}

// Case counts, so "A.WAV" does not end with ".wav". The length test comes first, so the
// subtraction cannot point before the start of text.
bool ends_with(const char* text, const char* suffix)
{
    size_t length = std::strlen(text);
    size_t suffix_length = std::strlen(suffix);
    return length >= suffix_length && std::strcmp(text + length - suffix_length, suffix) == 0;
}

// Takes decimal digits only, so a sign, space or empty text is refused. On failure frames keeps
// its old value.
bool parse_frames(const char* text, uint64_t& frames)
{
    if (*text == 0) return false;
    uint64_t value = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Checked after each digit: value is at most MAX_FRAMES, below 2^32, before the next
        // multiplication, so a long string of digits cannot overflow 64 bits.
        if (value > MAX_FRAMES) return false;
    }
    frames = value;
    return true;
}

// Fractions are allowed: at 48000 Hz "1.5" gives 72000 frames, and "0.00001" is 0.48 of a frame,
// which rounds to 0.
bool parse_seconds(const char* text, uint64_t& frames)
{
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    double seconds = std::strtod(text, &end);
    // In turn: no number at all, trailing text as in "10s", a value out of double's range, "inf"
    // or "nan", and a negative length.
    if (end == text || *end != 0 || errno != 0 || !std::isfinite(seconds) || seconds < 0)
        return false;
    double count = std::round(seconds * PLAYBACK_RATE);
    // Compared as a double before the cast, since converting a value too large for uint64_t is
    // undefined.
    if (count > static_cast<double>(MAX_FRAMES)) return false;
    frames = static_cast<uint64_t>(count);
    return true;
}

// Returns 0 when the arguments make sense, else the usage status after saying why.
int parse_arguments(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        bool has_value = i + 1 < argc;
        // Accepts a repeat of the same mode, so --seconds, --out and --trace combine in any order,
        // but refuses a render option after --info or --dump.
        auto set_mode = [&](Mode mode) {
            if (args.mode != MODE_NONE && args.mode != mode) return false;
            args.mode = mode;
            return true;
        };
        if (option == "--info" || option == "--dump") {
            // Stricter than set_mode: even "--info --info" is refused.
            if (args.mode != MODE_NONE)
                return usage_error("choose one of --info, --dump or a render");
            args.mode = option == "--info" ? MODE_INFO : MODE_DUMP;
        } else if (option == "--seconds" || option == "--frames") {
            if (!has_value) return usage_error(option + " needs a value");
            if (!set_mode(MODE_RENDER)) return usage_error(option + " only applies to a render");
            if (args.length_given) return usage_error("give --seconds or --frames once");
            // The next argument is consumed whatever it looks like, so "--seconds -1" is reported
            // as a bad length, not an unknown option.
            const char* value = argv[++i];
            bool ok = option == "--frames" ? parse_frames(value, args.render.frames)
                                           : parse_seconds(value, args.render.frames);
            if (!ok) return usage_error("bad length '" + std::string(value) + "' for " + option);
            args.length_given = true;
        } else if (option == "--out") {
            if (!has_value) return usage_error("--out needs a file name");
            if (!set_mode(MODE_RENDER)) return usage_error("--out only applies to a render");
            if (args.render.out_path) return usage_error("give --out once");
            const char* path = argv[++i];
            if (!ends_with(path, ".wav") && !ends_with(path, ".f32"))
                return usage_error("--out must name a .wav or .f32 file");
            args.render.out_path = path;
            args.render.out_is_wav = ends_with(path, ".wav");
        } else if (option == "--trace") {
            if (!has_value) return usage_error("--trace needs a file name");
            if (!set_mode(MODE_RENDER)) return usage_error("--trace only applies to a render");
            if (args.render.trace_path) return usage_error("give --trace once");
            args.render.trace_path = argv[++i];
        } else if (option.size() > 1 && option[0] == '-') {
            // --help and --version also end here when other arguments accompany them, as main
            // handles them only alone. A lone "-" is taken as a file name.
            return usage_error("unknown option " + option);
        } else {
            if (args.file) return usage_error("only one module file at a time");
            args.file = argv[i];
        }
    }
    if (args.mode == MODE_NONE) return usage_error("nothing to do");
    if (args.mode == MODE_RENDER && !args.length_given)
        return usage_error("a render needs --seconds or --frames");
    if (args.mode == MODE_RENDER && !args.render.out_path && !args.render.trace_path)
        return usage_error("a render needs --out or --trace");
    return 0;
}

// An output must be a file of its own: never the module it renders, nor the other output.
int check_outputs(const Arguments& args)
{
    std::vector<NamedOutput> outputs;
    if (args.render.out_path) outputs.push_back({"--out", args.render.out_path});
    if (args.render.trace_path) outputs.push_back({"--trace", args.render.trace_path});
    std::vector<std::string> inputs;
    // The built-in module has no path to clash with, so then only the outputs are compared with
    // each other.
    if (args.file) inputs.push_back(args.file);
    std::string clash = find_output_clash(inputs, outputs, "which it reads");
    if (clash.empty()) return 0;
    std::fprintf(stderr, "intro-render: %s\n", clash.c_str());
    return 2;
}

// Standard output may be a full disk or a closed pipe: that is a failure, not a success.
int finish_output()
{
    // Buffered text may not meet a write error until it is flushed; ferror also catches one from
    // an earlier print.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure("standard output", std::strerror(errno));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        std::fputs(OPTIONS, stdout);
        return finish_output();
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("intro-render " INTRO_VERSION "\n", stdout);
        return finish_output();
    }
    Arguments args;
    if (int status = parse_arguments(argc, argv, args)) return status;
    if (args.mode == MODE_RENDER) {
        if (int status = check_outputs(args)) return status;
        guard_outputs();
    }

    ModuleFile file;
    if (args.file) {
        if (std::string error = read_module_file(args.file, file); !error.empty())
            return failure(args.file, error);
    } else {
        file = builtin_module();
    }

    // Exactly one of the three calls runs, because parse_arguments has already refused MODE_NONE.
    std::string error;
    if (args.mode == MODE_INFO) error = print_info(file, stdout);
    if (args.mode == MODE_DUMP) error = print_dump(file, stdout);
    if (args.mode == MODE_RENDER) error = render_module(file, args.render);
    if (!error.empty()) return failure(file.name, error);
    return finish_output();
}
