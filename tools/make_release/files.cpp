// The files make-release touches. It reads only regular files of a bounded size, so that a
// FIFO, a device or a huge file is refused at once instead of blocking or filling memory, and
// it writes only its own outputs, each whole or not at all (through the tools' output-file
// library).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "make_release.h"
#include "tools/output_file/output_file.h"

bool read_bounded(const std::string& path, uint64_t limit, const char* largest,
                  std::vector<uint8_t>& bytes, std::string& error)
{
    // Opening a FIFO without a writer would wait for one.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        error = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = "it is " + file_kind(info.st_mode) + ", not a regular file";
        ok = false;
    } else if (static_cast<uint64_t>(info.st_size) > limit) {
        error = "it is " + std::to_string(info.st_size) + " bytes, more than " + largest + " (" +
                std::to_string(limit) + " bytes)";
        ok = false;
    }
    bytes.clear();
    if (ok) {
        // The file may grow while it is read: never more than the limit and one byte.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        uint8_t extra = 0;
        while (ok && got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = std::strerror(errno);
            ok = n > 0;
            if (n == 0) error = "it changed while it was read";
            got += n > 0 ? static_cast<size_t>(n) : 0;
        }
        if (ok && read(fd, &extra, 1) != 0) {
            error = "it changed while it was read";
            ok = false;
        }
    }
    close(fd);
    return ok;
}

bool depfile_path(const std::string& path, std::string& escaped)
{
    escaped.clear();
    size_t backslashes = 0; // in a row, just written
    for (char c : path) {
        auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
        if (c == ' ' || c == '#') {
            // Backslashes before an escaped character are doubled, then the character escaped.
            escaped.append(backslashes, '\\');
            escaped += '\\';
        } else if (c == '$') {
            escaped += '$';
        }
        escaped += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    // A backslash at the end would escape the space or the line end that follows it.
    return backslashes == 0;
}
