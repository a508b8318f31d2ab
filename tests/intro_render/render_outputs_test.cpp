// intro-render's outputs: never one of its inputs or each other, and under their names only
// when whole, whatever ends the render: a signal, SIGKILL, a full disk or a file-size limit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/module_writer.h"
#include "support/scratch_test.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, hidden ones too.
std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
}

// Starts the tool with its standard error in err_path, under a file-size limit when one is
// given.
pid_t start_render(const std::vector<std::string>& arguments, const std::string& err_path,
                   rlim_t size_limit = RLIM_INFINITY)
{
    std::vector<std::string> words = {INTRO_RENDER_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        rlimit limit{size_limit, size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// True once the process has a file open in folder with something written in it, named or not.
bool writing_in(pid_t pid, const std::string& folder)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : names_in(fds)) {
        char target[4096];
        ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        struct stat info {};
        if (std::string(target).rfind(folder + "/", 0) == 0 &&
            stat((fds + "/" + fd).c_str(), &info) == 0 && info.st_size > 0)
            return true;
    }
    return false;
}

// What a render writes, one output kind or two.
struct Kind {
    const char* name;
    std::vector<std::string> options; // "@" stands for the output folder
    std::vector<std::string> outputs;
};

const Kind KINDS[] = {
    {"wav", {"--out", "@/o.wav"}, {"o.wav"}},
    {"f32", {"--out", "@/o.f32"}, {"o.f32"}},
    {"trace", {"--trace", "@/o.tsv"}, {"o.tsv"}},
    {"wav and trace", {"--out", "@/o.wav", "--trace", "@/o.tsv"}, {"o.wav", "o.tsv"}},
};

std::vector<std::string> in_folder(const std::vector<std::string>& options,
                                   const std::string& folder)
{
    std::vector<std::string> words;
    for (const std::string& option : options)
        words.push_back(option[0] == '@' ? folder + option.substr(1) : option);
    return words;
}

class RenderOutputs : public ScratchTest {
  protected:
    std::string song() const
    {
        Bytes bytes = small_xm_song();
        write_file(path("song.xm"), std::string(bytes.begin(), bytes.end()));
        return path("song.xm");
    }

    // Every output's name holds an older file, which a failed render must leave as it was.
    void put_old_files(const Kind& kind, const std::string& folder) const
    {
        for (const std::string& output : kind.outputs)
            write_file(folder + "/" + output, "the old " + output);
    }

    void expect_old_files_alone(const Kind& kind, const std::string& folder) const
    {
        std::set<std::string> want(kind.outputs.begin(), kind.outputs.end());
        EXPECT_EQ(names_in(folder), want);
        for (const std::string& output : kind.outputs)
            EXPECT_EQ(read_file(folder + "/" + output), "the old " + output);
    }
};

// ---- outputs that are inputs ----

TEST_F(RenderOutputs, RefusesAnOutputThatIsItsInputOrTheOtherOutput)
{
    const std::string module = song();
    // The module under names with the extensions the tool asks for.
    std::string as_wav = path("module.wav");
    write_file(as_wav, read_file(module));
    ASSERT_EQ(symlink(module.c_str(), path("link.wav").c_str()), 0);
    ASSERT_EQ(symlink(module.c_str(), path("link.tsv").c_str()), 0);
    ASSERT_EQ(link(module.c_str(), path("hard.f32").c_str()), 0);
    ASSERT_EQ(symlink(path("out.wav").c_str(), path("dangling.tsv").c_str()), 0);
    mkdir(path("sub").c_str(), 0755);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string said;
    };
    const Case cases[] = {
        {"the module by its own name", {as_wav, "--out", as_wav}, "--out " + as_wav + " is "},
        {"a symbolic link to the module", {module, "--out", path("link.wav")}, "is " + module},
        {"a hard link to the module", {module, "--out", path("hard.f32")}, "is " + module},
        {"the trace as a link to the module", {module, "--trace", path("link.tsv")}, "is "},
        {"one name for both outputs",
         {module, "--out", path("o.wav"), "--trace", path("o.wav")},
         "--trace and --out name one file"},
        {"one file by two spellings",
         {module, "--out", path("sub/../o.wav"), "--trace", path("./o.wav")},
         "name one file"},
        {"the trace a link to where the audio goes",
         {module, "--out", path("out.wav"), "--trace", path("dangling.tsv")},
         "name one file"},
    };
    write_file(path("err"), "");
    const std::set<std::string> before = names_in(dir);
    const std::string bytes = read_file(module);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--frames", "4800"});
        int status = wait_for(start_render(arguments, path("err")));
        std::string err = read_file(path("err"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("intro-render: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(names_in(dir), before);
        EXPECT_EQ(read_file(module), bytes);
        EXPECT_EQ(read_file(as_wav), bytes);
    }
}

// A render through a symbolic link writes the file the link leads to and keeps the link.
TEST_F(RenderOutputs, WritesThroughASymbolicLink)
{
    write_file(path("old.wav"), "old");
    ASSERT_EQ(symlink("old.wav", path("link.wav").c_str()), 0);
    int status =
        wait_for(start_render({song(), "--frames", "480", "--out", path("link.wav")}, path("err")));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(path("err"));
    struct stat info {};
    ASSERT_EQ(lstat(path("link.wav").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(path("old.wav")).substr(0, 4), "RIFF");
}

// ---- whole or not at all ----

// A render ended by a signal half way, each kind of output: nothing new is left, hidden or
// not, and what was under the names stays as it was.
TEST_F(RenderOutputs, LeavesNothingWhenASignalEndsIt)
{
    const std::string module = song();
    for (const Kind& kind : KINDS) {
        for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(std::string(kind.name) + " ended by " + strsignal(signal_number));
            std::string folder = path(std::string(kind.name) + std::to_string(signal_number));
            mkdir(folder.c_str(), 0755);
            put_old_files(kind, folder);
            std::vector<std::string> arguments = in_folder(kind.options, folder);
            // An hour of music: far longer than the wait for its first bytes.
            arguments.insert(arguments.end(), {module, "--seconds", "3600"});
            pid_t pid = start_render(arguments, path("err"));
            auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!writing_in(pid, folder) && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            kill(pid, signal_number);
            int status = wait_for(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
                << status << ": " << read_file(path("err"));
            expect_old_files_alone(kind, folder);
        }
    }
}

// Writes that fail: a full disk (a small file system of the test's own, where it may mount
// one) and a file-size limit, for each kind of output. One line and status 1, and nothing new.
TEST_F(RenderOutputs, LeavesNothingWhenAWriteFails)
{
    const std::string module = song();
    std::string small_disk = path("small-disk");
    mkdir(small_disk.c_str(), 0755);
    bool mounted = mount("tmpfs", small_disk.c_str(), "tmpfs", 0, "size=256k") == 0;
    for (const Kind& kind : KINDS) {
        struct Fault {
            const char* name;
            std::string folder;
            rlim_t size_limit;
            const char* said;
        };
        std::string limited = path(std::string("limited-") + kind.name);
        mkdir(limited.c_str(), 0755);
        std::vector<Fault> faults = {{"a file-size limit", limited, 64 << 10, "File too large"}};
        if (mounted)
            faults.push_back({"a full disk", small_disk, RLIM_INFINITY, "No space left on device"});
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(kind.name) + " with " + fault.name);
            put_old_files(kind, fault.folder);
            std::vector<std::string> arguments = in_folder(kind.options, fault.folder);
            // Some minutes of music: some megabytes of audio, and of trace.
            arguments.insert(arguments.end(), {module, "--seconds", "600"});
            int status = wait_for(start_render(arguments, path("err"), fault.size_limit));
            std::string err = read_file(path("err"));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(fault.said), std::string::npos) << err;
            expect_old_files_alone(kind, fault.folder);
            for (const std::string& output : kind.outputs)
                unlink((fault.folder + "/" + output).c_str());
        }
    }
    if (mounted) {
        umount(small_disk.c_str());
    } else {
        std::printf("no full disk tried: mounting a small file system needs root\n");
    }
}

} // namespace
