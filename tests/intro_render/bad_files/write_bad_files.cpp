// write-bad-files DIR: writes the set of bad module files into DIR, to try intro-render on
// by hand; each file's name says what is wrong with it.
#include <cstdio>
#include <string>

#include "bad_files.h"
#include "tools/output_file/output_file.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-bad-files DIR\n");
        return 2;
    }
    guard_outputs();
    std::vector<BadFile> files = refused_and_limit_files();
    for (BadFile& file : truncated_files())
        files.push_back(std::move(file));
    for (const BadFile& file : files) {
        std::string path = std::string(argv[1]) + "/" + file.name;
        if (std::string why = write_whole_file(path, file.bytes.data(), file.bytes.size());
            !why.empty()) {
            std::fprintf(stderr, "write-bad-files: cannot write %s: %s\n", path.c_str(),
                         why.c_str());
            return 1;
        }
    }
    std::printf("%zu files written to %s\n", files.size(), argv[1]);
    return 0;
}
