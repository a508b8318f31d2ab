// Reading a module file whole, with a clear message for every way that can fail.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assets/release.h"
#include "intro_render.h"

namespace {

// No module the engine accepts comes near this; it keeps /dev/zero and the like out.
constexpr uint64_t MAX_FILE_BYTES = 256u << 20;

} // namespace

std::string read_module_file(const char* path, ModuleFile& file)
{
    file.name = path;
    file.bytes.clear();
    // Without O_NONBLOCK, opening a FIFO that nobody writes would wait for ever.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("cannot open: ") + std::strerror(errno);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
    }
    FILE* in = fdopen(fd, "rb");
    if (in == nullptr) {
        close(fd);
        return std::string("cannot open: ") + std::strerror(errno);
    }
    if (static_cast<uint64_t>(info.st_size) > MAX_FILE_BYTES) {
        std::fclose(in);
        return "file too large";
    }

    file.bytes.resize(static_cast<size_t>(info.st_size));
    size_t got = std::fread(file.bytes.data(), 1, file.bytes.size(), in);
    bool failed = std::ferror(in) != 0;
    int read_errno = errno;
    std::fclose(in);
    if (failed) return std::string("cannot read: ") + std::strerror(read_errno);
    file.bytes.resize(got); // the file may have shrunk since fstat
    if (file.bytes.empty()) return "empty file";
    return "";
}

// The intro's music: the module of the release it is built with.
ModuleFile builtin_module()
{
    return {"built-in module",
            std::vector<uint8_t>(RELEASE_MODULE, RELEASE_MODULE + RELEASE_MODULE_SIZE)};
}
