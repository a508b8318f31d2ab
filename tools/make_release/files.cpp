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

namespace {

// A read that failed, in words: a file the system refuses to read as a whole (as some of
// /proc) fails with EIO or EINVAL.
std::string read_failed(int error)
{
    if (error == EIO || error == EINVAL)
        return std::string("reading it fails (") + std::strerror(error) +
               "): it is no file whose bytes can be read from start to end (as some files of "
               "/proc are); copy what it holds into a file and name that";
    return std::string("reading it fails: ") + std::strerror(error);
}

} // namespace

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
        // The file may grow while it is read: never more than the limit and one byte. A file
        // of /proc or /sys says it holds no bytes, or fails a read, whatever it holds.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        uint8_t extra = 0;
        while (ok && got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = read_failed(errno);
            ok = n > 0;
            if (n == 0)
                error = "it is " + std::to_string(got) + " bytes, fewer than the " +
                        std::to_string(bytes.size()) +
                        " it held when it was opened: something shortened it while it was "
                        "read; build again once nothing writes it";
            got += n > 0 ? static_cast<size_t>(n) : 0;
        }
        ssize_t more = ok ? read(fd, &extra, 1) : 0;
        if (more < 0) {
            error = read_failed(errno);
            ok = false;
        } else if (more > 0) {
            error = info.st_size == 0
                        ? std::string("it is no file of fixed bytes: it says it holds none, yet "
                                      "reading it gives some (as the files of /proc and /sys "
                                      "do); copy what it holds into a file and name that")
                        : "it grew past the " + std::to_string(info.st_size) +
                              " bytes it held when it was opened: something writes it while "
                              "it is read; build again once nothing writes it";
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
