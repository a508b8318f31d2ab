// The output file appears under its name only when complete: everything is written to a
// temporary file beside it, in the same directory and so on the same file system, and
// renamed at the end. A capture that fails or is interrupted removes the temporary file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "intro_capture.h"

namespace {

struct OutputFile {
    std::string path;
    std::string temporary_path; // empty when there is none
    int fd = -1;
};
OutputFile output;

std::string failure(const std::string& what)
{
    return "cannot write " + output.path + ": " + what;
}

// Files are made 0600; the finished one gets the mode a new file would get.
mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string create_temporary_output(const char* path)
{
    output.path = path;
    struct stat info {};
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return failure("is a directory");
    std::string name = output.path;
    size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string pattern = dir + "." + base + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return failure(std::strerror(errno));
    output.temporary_path = buffer.data();
    output.fd = fd;
    if (fchmod(fd, new_file_mode()) != 0) {
        std::string why = std::strerror(errno);
        discard_output();
        return failure(why);
    }
    return "";
}

const std::string& temporary_output_path()
{
    return output.temporary_path;
}

int temporary_output_fd()
{
    return output.fd;
}

std::string commit_output()
{
    if (output.fd >= 0 && fsync(output.fd) != 0 && errno != EINVAL) {
        std::string why = std::strerror(errno);
        discard_output();
        return failure(why);
    }
    if (output.fd >= 0 && close(output.fd) != 0) {
        output.fd = -1;
        std::string why = std::strerror(errno);
        discard_output();
        return failure(why);
    }
    output.fd = -1;
    if (rename(output.temporary_path.c_str(), output.path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        discard_output();
        return failure(why);
    }
    output.temporary_path.clear();
    return "";
}

void discard_output()
{
    if (output.fd >= 0) close(output.fd);
    output.fd = -1;
    if (!output.temporary_path.empty()) unlink(output.temporary_path.c_str());
    output.temporary_path.clear();
}
