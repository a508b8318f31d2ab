// make-module SCORE OUTPUT [PREVIEW_DIR]: writes the built-in module from its score and,
// when a folder is named, PNG previews of its first pass and a line of levels.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "make_module.h"

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "make-module: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) return fail("usage: make-module SCORE OUTPUT [PREVIEW_DIR]");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail(std::string("cannot read ") + argv[1]);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Score score;
    if (std::string error = parse_score(text, score); !error.empty())
        return fail(std::string(argv[1]) + ": " + error);
    std::vector<uint8_t> file;
    if (std::string error = write_xm(score, file); !error.empty())
        return fail(std::string(argv[1]) + ": " + error);

    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out.flush()) return fail(std::string("cannot write ") + argv[2]);

    if (argc == 4) {
        std::string summary;
        if (std::string error = write_previews(file, argv[3], summary); !error.empty())
            return fail(error);
        std::printf("%s\n", summary.c_str());
    }
    return 0;
}
