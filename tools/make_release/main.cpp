// make-release: checks a release file (the window title, the pages, the scroll message, the
// music and the logo) against the picture and the scene schedule, prints the release's
// timeline, and writes the C++ source of the constants the intro is built from. Every mistake
// is reported at once, as FILE:LINE:COLUMN: what is wrong; a release with one is refused and
// nothing is written.
//   make-release RELEASE.txt [--source OUT.cpp] [--depfile OUT.d]
// Exit status 0 when the release is good (warnings may be printed), 1 when it is refused,
// 2 for bad arguments.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "make_release.h"

namespace {

constexpr const char* USAGE =
    "usage: make-release RELEASE.txt [--source OUT.cpp] [--depfile OUT.d]\n"
    "Checks the release and prints its timeline; with --source writes the constants the\n"
    "intro is built from, and with --depfile the files they were made from.\n";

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

// Every problem in the order of the file, the release as a whole first.
size_t report_problems(Release& release)
{
    std::stable_sort(
        release.problems.begin(), release.problems.end(), [](const Problem& a, const Problem& b) {
            return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
    size_t mistakes = 0;
    for (const Problem& problem : release.problems) {
        std::fprintf(stderr, "%s%s%s\n", where(release, problem.at).c_str(),
                     problem.warning ? "warning: " : "", problem.message.c_str());
        mistakes += problem.warning ? 0 : 1;
    }
    return mistakes;
}

// A file appears whole or not at all.
bool write_whole(const char* path, const std::string& text, std::string& error)
{
    std::string temporary = std::string(path) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (written && std::rename(temporary.c_str(), path) == 0) return true;
    error = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
}

// Make's form: spaces in a path escaped.
std::string make_path(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ') out += '\\';
        out += c;
    }
    return out;
}

bool read_named(Release& release, const Setting& setting, const char* what,
                std::vector<uint8_t>& bytes)
{
    std::string error;
    if (read_file(beside_release(release, setting.value), bytes, error)) return true;
    add_problem(release, setting.at,
                std::string("cannot read the ") + what + " " + setting.value + ": " + error);
    return false;
}

std::string depfile_text(const Request& request, const Release& release)
{
    return make_path(request.source) + ": " + make_path(request.release) + " " +
           make_path(beside_release(release, release.music.value)) + " " +
           make_path(beside_release(release, release.logo.value)) + "\n";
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
    // An earlier good release must not outlive a refused one.
    if (request.source != nullptr) std::remove(request.source);

    Release release;
    std::vector<uint8_t> module, logo;
    if (read_release(request.release, release)) {
        check_texts(release);
        if (read_named(release, release.music, "music", module)) check_timing(release, module);
        if (read_named(release, release.logo, "logo", logo)) check_logo(release, logo);
    }
    std::fflush(stdout);
    if (size_t mistakes = report_problems(release); mistakes > 0) {
        std::fprintf(stderr, "make-release: %s refused (%zu mistake%s); nothing written\n",
                     request.release, mistakes, mistakes == 1 ? "" : "s");
        return 1;
    }
    if (request.source == nullptr) return 0;
    std::string error;
    if (!write_whole(request.source, constants_source(release, module, logo), error) ||
        (request.depfile != nullptr &&
         !write_whole(request.depfile, depfile_text(request, release), error))) {
        std::remove(request.source);
        std::fprintf(stderr, "make-release: cannot write the constants: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
