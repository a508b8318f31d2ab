// Writes the other release of the release tests into a folder: release.txt, song.xm and
// logo.bmp, from which the build makes a capture of that release.
//   write-release-fixture DIR
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "release_fixture.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-release-fixture DIR\n");
        return 2;
    }
    if (!write_other_release(argv[1])) {
        std::fprintf(stderr, "write-release-fixture: cannot write into %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
