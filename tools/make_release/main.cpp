// make-release: checks a release file (the window title, the pages, the scroll message, the
// music and the logo) against the picture and the scene schedule, and either prints the
// release's timeline or writes the C++ source of the constants the intro is built from (the
// build asks for the source, a person for the timeline). Every mistake is reported at once, as
// FILE:LINE:COLUMN: what is wrong; a release with one is refused and nothing is written. It
// writes nothing but its outputs, each whole, and never over a file it reads.
//   make-release RELEASE.txt [--source OUT.cpp] [--depfile OUT.d]
// Exit status 0 when the release is good (warnings may be printed), 1 when it is refused,
// 2 for bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "make_release.h"
#include "tools/output_file/output_file.h"

namespace {

constexpr const char* USAGE =
    "usage: make-release RELEASE.txt [--source OUT.cpp] [--depfile OUT.d]\n"
    "Checks the release and prints its timeline; with --source writes instead the constants\n"
    "the intro is built from, and with --depfile the files they were made from.\n";

struct Request {
    const char* release = nullptr;
    const char* source = nullptr;
    const char* depfile = nullptr;
};

bool parse_arguments(int argc, char** argv, Request& request)
{
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        bool has_value = i + 1 < argc;
        if (option == "--source" && has_value && request.source == nullptr) {
            request.source = argv[++i];
        } else if (option == "--depfile" && has_value && request.depfile == nullptr) {
            request.depfile = argv[++i];
        } else if (option[0] != '-' && request.release == nullptr) {
            request.release = argv[i];
        } else {
            return false;
        }
    }
    return request.release != nullptr && (request.depfile == nullptr || request.source != nullptr);
}

std::string where(const Release& release, SourcePosition at)
{
    if (at.line == 0) return release.path + ": ";
    return release.path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

// Every problem in the order of the file, the release as a whole first; after a few dozen the
// rest are counted. Returns the number of mistakes.
size_t report_problems(Release& release)
{
    std::stable_sort(
        release.problems.begin(), release.problems.end(), [](const Problem& a, const Problem& b) {
            return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
    size_t mistakes = release.unkept_mistakes, listed = 0;
    for (const Problem& problem : release.problems) {
        mistakes += problem.warning ? 0 : 1;
        if (++listed > LISTED_PROBLEMS) continue;
        std::fprintf(stderr, "%s%s%s\n", where(release, problem.at).c_str(),
                     problem.warning ? "warning: " : "", problem.message.c_str());
    }
    size_t unlisted = release.problems.size() + release.unkept_mistakes;
    if (unlisted > LISTED_PROBLEMS)
        std::fprintf(stderr, "%s: and %zu more\n", release.path.c_str(),
                     unlisted - LISTED_PROBLEMS);
    return mistakes;
}

// An output must be a file of its own: never one of the files the release is made from, nor
// the other output, nor a device or a FIFO that writing would harm or block on. Inputs that
// are not known yet (the music and the logo before the release file is read) are compared
// later.
bool outputs_allowed(const Request& request, const std::vector<std::string>& inputs)
{
    std::string escaped;
    if (request.depfile != nullptr && !depfile_path(request.release, escaped)) {
        std::fprintf(stderr, "make-release: the release file's path holds a control character "
                             "or ends in a backslash, which a dependency file cannot hold\n");
        return false;
    }
    std::vector<NamedOutput> outputs;
    for (const NamedOutput& output :
         {NamedOutput{"--source", request.source ? request.source : ""},
          NamedOutput{"--depfile", request.depfile ? request.depfile : ""}}) {
        if (output.path.empty()) continue;
        if (!depfile_path(output.path, escaped)) {
            std::fprintf(stderr,
                         "make-release: %s: the path holds a control character or ends in a "
                         "backslash, which a dependency file cannot hold\n",
                         output.option);
            return false;
        }
        if (std::string kind = not_regular(output.path); !kind.empty()) {
            std::fprintf(stderr, "make-release: %s %s is %s, not a regular file: nothing written\n",
                         output.option, output.path.c_str(), kind.c_str());
            return false;
        }
        outputs.push_back(output);
    }
    std::string clash = find_output_clash(inputs, outputs, "which it is made from");
    if (clash.empty()) return true;
    std::fprintf(stderr, "make-release: %s\n", clash.c_str());
    return false;
}

// Make's and Ninja's form: the constants depend on the release file, the music and the logo.
std::string depfile_text(const Request& request, const Release& release)
{
    std::string text;
    for (const std::string& path : {std::string(request.source), std::string(request.release),
                                    beside_release(release, release.music.value),
                                    beside_release(release, release.logo.value)}) {
        std::string escaped;
        depfile_path(path, escaped); // every path was checked before
        text += escaped + (text.empty() ? ": " : " ");
    }
    text.back() = '\n';
    return text;
}

bool write_output(const char* path, const std::string& text)
{
    std::string error = write_whole_file(path, text.data(), text.size());
    if (error.empty()) return true;
    std::fprintf(stderr, "make-release: cannot write %s: %s\n", path, error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    Request request;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (!parse_arguments(argc, argv, request)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!outputs_allowed(request, {request.release})) return 2;
    guard_outputs();

    // Read the file and apply the rules of its texts.
    Release release;
    bool read = read_release(request.release, release);
    if (read) check_texts(release);
    const std::vector<std::string> inputs = {request.release,
                                             beside_release(release, release.music.value),
                                             beside_release(release, release.logo.value)};
    if (read && !outputs_allowed(request, inputs)) return 2;
    // An earlier good release must not outlive a refused one.
    if (request.source != nullptr && not_regular(request.source).empty())
        std::remove(request.source);

    // The music and the logo, each read once.
    std::vector<uint8_t> module, logo;
    bool music_read = read && read_music(release, module);
    if (read && read_logo(release, logo)) check_logo(release, logo);
    if (music_read) check_music(release, module);

    // The timeline, judged apart from making and printing it.
    Timeline timeline;
    if (music_read && make_timeline(release, module, timeline)) {
        std::vector<Verdict> verdicts = judge_timeline(release, module, timeline);
        if (request.source == nullptr) print_timeline(release, module, timeline, verdicts);
    }
    std::fflush(stdout);

    if (size_t mistakes = report_problems(release); mistakes > 0) {
        std::fprintf(stderr, "make-release: %s refused (%zu mistake%s); nothing written\n",
                     request.release, mistakes, mistakes == 1 ? "" : "s");
        return 1;
    }

    // The constants, and the files they were made from.
    if (request.source == nullptr) return 0;
    if (!write_output(request.source, constants_source(release, module, logo)) ||
        (request.depfile != nullptr &&
         !write_output(request.depfile, depfile_text(request, release)))) {
        std::remove(request.source);
        return 1;
    }
    return 0;
}
