// write-bad-files DIR: writes the set of bad module files into DIR, to try intro-render on
// by hand; each file's name says what is wrong with it.
#include <cstdio>
#include <string>

#include "bad_files.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-bad-files DIR\n");
        return 2;
    }
    std::vector<BadFile> files = refused_and_limit_files();
    for (BadFile& file : truncated_files())
        files.push_back(std::move(file));
    for (const BadFile& file : files) {
        std::string path = std::string(argv[1]) + "/" + file.name;
        FILE* out = std::fopen(path.c_str(), "wb");
        bool written = out != nullptr && std::fwrite(file.bytes.data(), 1, file.bytes.size(),
                                                     out) == file.bytes.size();
        if (out != nullptr && std::fclose(out) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "write-bad-files: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu files written to %s\n", files.size(), argv[1]);
    return 0;
}
