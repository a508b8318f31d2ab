// intro-render on bad files: every file of the generated set, and paths that name no
// readable file, end with status 1 and one line that names the reason, with nothing on
// standard output; the files it accepts play with status 0 and nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "bad_files.h"
#include "support/scratch_test.h"

namespace {

// A crash shows as a status above 128, as a shell reports it.
constexpr int CRASHED = 128;
// The status of a child that could not take away root's right to read every file.
constexpr int NO_CAPABILITY_DROP = 126;

struct ToolRun {
    std::string path;
    std::string reason;      // expected; empty: the tool accepts the file
    bool unreadable = false; // root must not read past the file's mode either
    std::string out_path;
    std::string err_path;
    int status = -1;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Renders a few frames with a trace thrown away: that loads the whole module and plays it.
// Spawned rather than forked, so a sanitizer build's large mappings are not copied each time.
pid_t start(const ToolRun& run)
{
    const char* argv[] = {"intro-render", run.path.c_str(), "--frames", "480",
                          "--trace",      "/dev/null",      nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, INTRO_RENDER_PATH, &files, nullptr,
                             const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    return failed == 0 ? pid : -1;
}

// Root reads every file whatever its mode; without these two capabilities it is held to the
// mode like anyone else.
pid_t start_without_root_reading_rights(const ToolRun& run)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0 ||
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH) != 0)
        _exit(NO_CAPABILITY_DROP);
    pid_t tool = start(run);
    int status = 0;
    if (tool < 0 || waitpid(tool, &status, 0) != tool) _exit(127);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : CRASHED + WTERMSIG(status));
}

// Runs the tool on every file, as many at a time as there are cores.
void run_all(std::vector<ToolRun>& runs)
{
    size_t parallel = std::max(2u, std::thread::hardware_concurrency());
    std::map<pid_t, ToolRun*> running;
    size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        while (running.size() < parallel && next < runs.size()) {
            const ToolRun& run = runs[next];
            pid_t pid = run.unreadable && geteuid() == 0 ? start_without_root_reading_rights(run)
                                                         : start(run);
            ASSERT_GT(pid, 0);
            running[pid] = &runs[next++];
        }
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        ASSERT_GT(pid, 0);
        auto found = running.find(pid);
        ASSERT_NE(found, running.end());
        found->second->status =
            WIFEXITED(status) ? WEXITSTATUS(status) : CRASHED + WTERMSIG(status);
        running.erase(found);
    }
}

void expect_outcome(const ToolRun& run)
{
    SCOPED_TRACE(run.path);
    std::string out = read_file(run.out_path);
    std::string err = read_file(run.err_path);
    EXPECT_EQ(out, "");
    if (run.reason.empty()) {
        EXPECT_EQ(run.status, 0) << err;
        EXPECT_EQ(err, "");
        return;
    }
    EXPECT_EQ(run.status, 1) << err;
    EXPECT_EQ(err, "intro-render: " + run.path + ": " + run.reason + "\n");
}

class BadFiles : public ScratchTest {
  protected:
    ToolRun run_for(const std::string& path, const std::string& reason)
    {
        std::string output = dir + "/output-" + std::to_string(outputs++);
        return {path, reason, false, output + ".out", output + ".err"};
    }

    std::vector<ToolRun> written(const std::vector<BadFile>& files)
    {
        std::vector<ToolRun> runs;
        for (const BadFile& file : files) {
            std::string path = dir + "/" + file.name;
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.bytes.data()),
                       static_cast<std::streamsize>(file.bytes.size()));
            runs.push_back(run_for(path, file.reason));
        }
        return runs;
    }

    int outputs = 0;
};

TEST_F(BadFiles, NamesWhyDataIsNoModuleOrPassesALimitAndTakesFilesAtTheLimits)
{
    std::vector<ToolRun> runs = written(refused_and_limit_files());
    run_all(runs);
    for (const ToolRun& run : runs)
        expect_outcome(run);
}

TEST_F(BadFiles, NamesWhyAPathHoldsNoReadableFile)
{
    std::string empty = dir + "/empty.xm", folder = dir + "/folder.xm";
    std::string locked = dir + "/locked.xm", huge = dir + "/huge.xm", pipe = dir + "/pipe.xm";
    std::ofstream(empty).flush();
    mkdir(folder.c_str(), 0755);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0); // nobody writes it: reading would wait for ever
    Bytes song = small_xm_song();
    std::ofstream(locked, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()),
               static_cast<std::streamsize>(song.size()));
    chmod(locked.c_str(), 0);
    // Sparse: one byte more than the tool reads, without writing any of it.
    std::ofstream(huge).flush();
    ASSERT_EQ(truncate(huge.c_str(), (off_t{256} << 20) + 1), 0);

    ToolRun unreadable = run_for(locked, "cannot open: Permission denied");
    unreadable.unreadable = true;
    std::vector<ToolRun> runs = {
        unreadable,
        run_for(empty, "empty file"),
        run_for(folder, "is a directory"),
        run_for(dir + "/missing.xm", "cannot open: No such file or directory"),
        run_for(huge, "file too large"),
        run_for(pipe, "not a regular file")};
    run_all(runs);
    if (runs[0].status == NO_CAPABILITY_DROP) {
        runs.erase(runs.begin());
        std::printf("root reads every file here: the unreadable file is left out\n");
    }
    for (const ToolRun& run : runs)
        expect_outcome(run);
}

TEST_F(BadFiles, SongsCutAtEveryLengthAreRefusedWithTheLoadersReasonOrPlay)
{
    std::vector<ToolRun> runs = written(truncated_files());
    // Thousands of cuts take the tool down the same few paths, whose leaks the other tests
    // look for; a sanitizer build halves its time without the check at each exit.
    const char* options = std::getenv("ASAN_OPTIONS");
    bool had_options = options != nullptr;
    std::string saved = had_options ? options : "";
    setenv("ASAN_OPTIONS", (saved + ":detect_leaks=0").c_str(), 1);
    run_all(runs);
    if (had_options)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    for (const ToolRun& run : runs) {
        expect_outcome(run);
        if (HasFailure()) return;
    }
}

} // namespace
