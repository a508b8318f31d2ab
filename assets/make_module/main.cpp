// make-module SCORE OUTPUT [PREVIEW_DIR]: writes the built-in module from its score and,
// when a folder is named, PNG previews of its first pass and a line of levels.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "asset_tools.h"
#include "make_module.h"

namespace {

constexpr const char* TOOL = "make-module";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) return fail(TOOL, "usage: make-module SCORE OUTPUT [PREVIEW_DIR]");
    std::vector<NamedOutput> outputs = {{"the module", argv[2]}};
    if (argc == 4) {
        for (const std::string& preview : preview_paths(argv[3]))
            outputs.push_back({"a preview", preview});
    }
    if (int status = refuse_output_clash(TOOL, argv[1], outputs)) return status;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail(TOOL, std::string("cannot read ") + argv[1]);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Score score;
    if (std::string error = parse_score(text, score); !error.empty())
        return fail(TOOL, std::string(argv[1]) + ": " + error);
    std::vector<uint8_t> file;
    if (std::string error = write_xm(score, file); !error.empty())
        return fail(TOOL, std::string(argv[1]) + ": " + error);

    if (!write_file(argv[2], file)) return fail(TOOL, std::string("cannot write ") + argv[2]);

    if (argc == 4) {
        std::string summary;
        if (std::string error = write_previews(file, argv[3], summary); !error.empty())
            return fail(TOOL, error);
        std::printf("%s\n", summary.c_str());
    }
    return 0;
}
