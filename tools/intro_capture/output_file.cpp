// The output file appears under its name only when complete: everything is written to a
// temporary file beside it, in the same directory and so on the same file system, and
// renamed at the end. A capture that fails or is interrupted removes the temporary file.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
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

// The temporary file's name as a fault handler may read it: set only while the file exists.
char fault_path[PATH_MAX];
volatile std::sig_atomic_t fault_path_set = 0;

void remember_for_faults(const std::string& path)
{
    fault_path_set = 0;
    if (path.size() >= sizeof fault_path) return;
    std::memcpy(fault_path, path.c_str(), path.size() + 1);
    fault_path_set = 1;
}

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// The fault signals held back while the file exists but its name is not yet remembered, so
// that one sent in between still finds the name to remove.
sigset_t fault_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : FAULT_SIGNALS)
        sigaddset(&set, signal_number);
    return set;
}

// Only calls that are safe in a signal handler; the fault then ends the program as it would.
void remove_then_fail(int signal_number)
{
    if (fault_path_set != 0) unlink(fault_path);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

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
    const sigset_t held = fault_signals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) {
        output.temporary_path = buffer.data();
        remember_for_faults(output.temporary_path);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return failure(std::strerror(error));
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
    fault_path_set = 0;
    output.temporary_path.clear();
    return "";
}

void discard_output()
{
    if (output.fd >= 0) close(output.fd);
    output.fd = -1;
    fault_path_set = 0;
    if (!output.temporary_path.empty()) unlink(output.temporary_path.c_str());
    output.temporary_path.clear();
}

void remove_output_on_fault()
{
    struct sigaction action {};
    action.sa_handler = remove_then_fail;
    sigemptyset(&action.sa_mask);
    for (int signal_number : FAULT_SIGNALS)
        sigaction(signal_number, &action, nullptr);
}
