// Outputs that appear under their names only when complete. A file being written has no name
// (O_TMPFILE) or a hidden one that its writer holds a lock on; a program killed by any means
// leaves no file a user would see, and at most a hidden one that the next writer in the
// folder removes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "output_file.h"

namespace {

constexpr char UNFINISHED[] = ".unfinished-";
constexpr size_t UNFINISHED_LENGTH = sizeof UNFINISHED - 1;
constexpr size_t RANDOM_LENGTH = 6;

// The hidden names being written, where a signal handler may read them. A name too long for
// a slot, or one past the last slot, is left to the next writer's sweep.
constexpr size_t NAME_SLOTS = 8;
char unfinished_names[NAME_SLOTS][PATH_MAX];
volatile std::sig_atomic_t slot_used[NAME_SLOTS];

// Every signal held back while the slots change, so that a handler never reads half a name.
struct SignalsHeld {
    sigset_t before;
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
};

void remember(const std::string& name)
{
    if (name.size() >= PATH_MAX) return;
    for (size_t i = 0; i < NAME_SLOTS; i++) {
        if (slot_used[i] != 0) continue;
        std::memcpy(unfinished_names[i], name.c_str(), name.size() + 1);
        slot_used[i] = 1;
        return;
    }
}

void forget(const std::string& name)
{
    for (size_t i = 0; i < NAME_SLOTS; i++) {
        if (slot_used[i] != 0 && name == unfinished_names[i]) slot_used[i] = 0;
    }
}

// Only calls that are safe in a signal handler; the signal then ends the program as it would.
void remove_then_end(int signal_number)
{
    for (size_t i = 0; i < NAME_SLOTS; i++) {
        if (slot_used[i] != 0) unlink(unfinished_names[i]);
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hidden_prefix(const std::string& target)
{
    std::string folder = folder_of(target);
    return (folder == "/" ? "" : folder) + "/." + base_of(target) + UNFINISHED;
}

bool is_hidden_name(const char* name)
{
    size_t length = std::strlen(name);
    if (name[0] != '.' || length < 1 + UNFINISHED_LENGTH + RANDOM_LENGTH) return false;
    return std::memcmp(name + length - RANDOM_LENGTH - UNFINISHED_LENGTH, UNFINISHED,
                       UNFINISHED_LENGTH) == 0;
}

// Six letters or digits that no other writer is likely to pick at the same moment.
std::string random_letters()
{
    static uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t state = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
                     static_cast<uint64_t>(getpid()) << 20 ^ ++counter * 0x9E3779B97F4A7C15ull;
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string letters;
    for (size_t i = 0; i < RANDOM_LENGTH; i++) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        letters += LETTERS[(state >> 33) % (sizeof LETTERS - 1)];
    }
    return letters;
}

// A hidden file of this kind whose writer is gone: it holds no lock, and no other writer
// could take it over in between, since the one found is the one removed.
void sweep_abandoned(const std::string& folder)
{
#ifdef __EMSCRIPTEN__
    // Emscripten's flock takes no lock, and would have every writer seem gone.
    if (!folder.empty()) return;
#endif
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    int dir_fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (!is_hidden_name(entry->d_name)) continue;
        int fd = openat(dir_fd, entry->d_name,
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlinkat(dir_fd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// Files are made for their owner alone; the finished one gets the mode a new file would get.
// Under Emscripten the host's file system applies the host's umask, of which the emulated one
// knows nothing.
#ifdef __EMSCRIPTEN__
constexpr mode_t HIDDEN_FILE_MODE = 0666;
#else
constexpr mode_t HIDDEN_FILE_MODE = 0600;
#endif

mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string reason()
{
    return std::strerror(errno);
}

// A hidden file, locked before anything else may see it unlocked: one swept away in between
// shows as a file with no name left, and another is made.
std::string open_hidden(OutputFile& file)
{
    std::string prefix = hidden_prefix(file.target);
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = prefix + random_letters();
        int fd = -1;
        {
            SignalsHeld held;
            fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                      HIDDEN_FILE_MODE);
            if (fd >= 0) remember(name);
        }
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return reason();
        // Where there are no locks, no writer sweeps this file away either: it cannot take one.
        bool locked = flock(fd, LOCK_EX) == 0;
        struct stat info {};
        if (!locked || (fstat(fd, &info) == 0 && info.st_nlink > 0)) {
            file.fd = fd;
            file.temporary = name;
            if (HIDDEN_FILE_MODE != 0666 && fchmod(fd, new_file_mode()) != 0) {
                std::string why = reason();
                discard_output(file);
                return why;
            }
            return "";
        }
        close(fd);
        SignalsHeld held;
        forget(name);
    }
    return "no hidden name left to write under";
}

std::string proc_name(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Gives the unnamed file a hidden name beside its target, from which it is renamed.
std::string link_unnamed(OutputFile& file)
{
    std::string prefix = hidden_prefix(file.target);
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = prefix + random_letters();
        int linked;
        {
            SignalsHeld held;
            remember(name);
            linked = linkat(AT_FDCWD, proc_name(file.fd).c_str(), AT_FDCWD, name.c_str(),
                            AT_SYMLINK_FOLLOW);
            if (linked != 0) forget(name);
        }
        if (linked == 0) {
            file.temporary = name;
            return "";
        }
        if (errno != EEXIST) return reason();
    }
    return "no hidden name left to write under";
}

} // namespace

std::string open_output(OutputFile& file, const std::string& path, OutputNaming naming)
{
    discard_output(file);
    file = OutputFile{};
    file.path = path;
    file.target = path;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return "is a directory";
        if (!S_ISREG(info.st_mode)) {
            file.direct = true;
            file.fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            return file.fd < 0 ? reason() : "";
        }
    }
    // Through a symbolic link, the file it leads to is the one written.
    file.target = real_name(path);
    std::string folder = folder_of(file.target);
    sweep_abandoned(folder);
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    // The unnamed file is linked in, and opened by others, through /proc.
    if (naming == OUTPUT_ANY_NAME && access("/proc/self/fd", X_OK) == 0) {
        file.fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, new_file_mode());
        if (file.fd >= 0) {
            flock(file.fd, LOCK_EX); // for the moment it has a hidden name
            return "";
        }
        // A file system without unnamed files is told from a folder that cannot be written,
        // where a hidden name fails too and says why.
    }
#else
    (void)naming;
#endif
    return open_hidden(file);
}

std::string output_name_for_others(const OutputFile& file)
{
    if (file.direct) return file.path;
    if (!file.temporary.empty()) return file.temporary;
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(file.fd);
}

namespace {

// Everything but closing the descriptor, which the caller does as it opened it.
std::string put_in_place(OutputFile& file)
{
    if (file.direct) return "";
    // A device or file system that cannot sync says EINVAL; what it holds is written.
    if (fsync(file.fd) != 0 && errno != EINVAL) return reason();
    if (file.temporary.empty()) {
        if (std::string why = link_unnamed(file); !why.empty()) return why;
    }
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) return reason();
    {
        SignalsHeld held;
        forget(file.temporary);
    }
    file.temporary.clear();
    // The new name survives a power cut too.
    int folder = open(folder_of(file.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return "";
}

} // namespace

std::string commit_output(OutputFile& file)
{
    if (file.fd < 0) return "not open";
    std::string why = put_in_place(file);
    if (!why.empty()) {
        discard_output(file);
        return why;
    }
    int closed = close(file.fd);
    file.fd = -1;
    // A device's last write may show only at close; a file in place has been synced.
    return closed == 0 || !file.direct ? "" : reason();
}

std::string commit_stream(OutputFile& file, FILE* stream)
{
    std::string why;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) why = reason();
    if (why.empty()) why = put_in_place(file);
    if (!why.empty()) {
        discard_stream(file, stream);
        return why;
    }
    int closed = std::fclose(stream);
    file.fd = -1;
    return closed == 0 || !file.direct ? "" : reason();
}

void discard_stream(OutputFile& file, FILE* stream)
{
    std::fclose(stream);
    file.fd = -1;
    discard_output(file);
}

void discard_output(OutputFile& file)
{
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (file.temporary.empty()) return;
    unlink(file.temporary.c_str());
    SignalsHeld held;
    forget(file.temporary);
    file.temporary.clear();
}

std::string write_whole_file(const std::string& path, const void* bytes, size_t size)
{
    OutputFile file;
    if (std::string why = open_output(file, path); !why.empty()) return why;
    const auto* data = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(file.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = n < 0 ? reason() : "nothing written";
            discard_output(file);
            return why;
        }
        done += static_cast<size_t>(n);
    }
    return commit_output(file);
}

void remove_unfinished_on_signals(const std::vector<int>& signals)
{
    struct sigaction action {};
    action.sa_handler = remove_then_end;
    sigemptyset(&action.sa_mask);
    for (int signal_number : signals)
        sigaction(signal_number, &action, nullptr);
}

std::vector<int> ending_signals()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSEGV,
                                SIGBUS,  SIGILL,    SIGFPE,  SIGABRT, SIGTRAP, SIGSYS};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; signal_number++)
        signals.push_back(signal_number);
#endif
    return signals;
}

void guard_outputs()
{
    remove_unfinished_on_signals(ending_signals());
    signal(SIGXFSZ, SIG_IGN);
}
