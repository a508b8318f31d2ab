// The output-file library every tool writes through: each way of naming a file being written
// puts it under its name whole or leaves nothing, and a hidden file whose writer was killed is
// removed by the next writer in its folder, never one whose writer lives.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "support/scratch_test.h"
#include "tools/output_file/output_file.h"

namespace {

std::set<std::string> names_in(const std::string& folder)
{
    // A folder that cannot be opened gives the empty set, just as an empty folder does. Hidden
    // files are listed too, which the tests below depend on.
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    if (dir) closedir(dir);
    return names;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A missing file reads as an empty string, so a comparison with real contents fails instead of
    // stopping the test.
    text << in.rdbuf();
    return text.str();
}

bool write_all(int fd, const std::string& text)
{
    // One call must take the whole text: a short write counts as failure, as does -1.
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

using OutputFileTest = ScratchTest;

const OutputNaming NAMINGS[] = {OUTPUT_ANY_NAME, OUTPUT_NAMED};

TEST_F(OutputFileTest, EachNamingCommitsWholeOrDiscardsEverything)
{
    for (OutputNaming naming : NAMINGS) {
        SCOPED_TRACE(naming);
        // The temporary stream closes at the end of the statement, so "old" is in the file before
        // the output is opened over it.
        std::ofstream(path("out.bin")) << "old";
        OutputFile file;
        ASSERT_EQ(open_output(file, path("out.bin"), naming), "");
        ASSERT_TRUE(write_all(file.fd, "new bytes"));
        EXPECT_EQ(read_file(path("out.bin")), "old") << "the name shows the new file early";
        // Another process can open what is being written, by the name it is given.
        std::string other = output_name_for_others(file);
        EXPECT_EQ(read_file(other), "new bytes") << other;
        ASSERT_EQ(commit_output(file), "");
        EXPECT_EQ(read_file(path("out.bin")), "new bytes");
        // The exact set shows that the commit left no second name beside the output.
        EXPECT_EQ(names_in(dir), std::set<std::string>{"out.bin"});

        // The same OutputFile is opened again after its commit, and this time given up: the bytes
        // committed above must survive.
        ASSERT_EQ(open_output(file, path("out.bin"), naming), "");
        ASSERT_TRUE(write_all(file.fd, "given up"));
        discard_output(file);
        EXPECT_EQ(read_file(path("out.bin")), "new bytes");
        EXPECT_EQ(names_in(dir), std::set<std::string>{"out.bin"});
        unlink(path("out.bin").c_str());
    }
}

// A child that opens a hidden output, writes to it, says so on a pipe and waits to be ended.
pid_t start_writer(const std::string& output, bool remove_on_signals)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // Set up before the output is opened, so that no hidden file exists while a signal would
        // still end the child without removing it.
        if (remove_on_signals) remove_unfinished_on_signals(ending_signals());
        OutputFile file;
        if (!open_output(file, output, OUTPUT_NAMED).empty() || !write_all(file.fd, "part"))
            _exit(1);
        // Sent only after the write has succeeded, so a parent that has read the byte knows the
        // hidden file is there.
        write_all(ready[1], "x");
        for (;;)
            pause();
    }
    // With the parent's write end closed, a child that exits early gives the read below an end of
    // file instead of blocking it for good.
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    return pid;
}

// Ends a writer when the test does, however it ends.
struct Writer {
    pid_t pid;
    ~Writer() { end(); }
    void end()
    {
        // A failed start gives -1, and kill would take -1 as every process it may signal and 0 as
        // the caller's own group.
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        // Reaping the child means the writer is gone, not just signalled, when end returns.
        waitpid(pid, nullptr, 0);
        // Makes a second call, such as the destructor's after an explicit end, do nothing to a
        // process id that may be in use again.
        pid = 0;
    }
};

TEST_F(OutputFileTest, TheNextWriterRemovesOnlyHiddenFilesWhoseWriterIsGone)
{
    // Both writers are running before one is killed. Were the first killed sooner, opening the
    // second's output could already remove its hidden file.
    Writer living{start_writer(path("b.mkv"), false)};
    Writer killed{start_writer(path("a.mkv"), false)};
    killed.end();
    // A user's files that merely look alike: not hidden, or a different ending.
    for (const char* name : {"c.mkv.unfinished-abcdef", ".c.mkv.unfinished-ab", ".notes"})
        std::ofstream(path(name)) << "mine";
    std::set<std::string> before = names_in(dir);
    // Two hidden files of the writers and three lookalikes.
    ASSERT_EQ(before.size(), 5u);

    EXPECT_EQ(write_whole_file(path("d.mkv"), "d", 1), "");
    std::set<std::string> after = names_in(dir);
    // Still five: the killed writer's file has gone and d.mkv has come.
    EXPECT_EQ(after.size(), 5u);
    EXPECT_EQ(after.count("d.mkv"), 1u);
    for (const std::string& name : before) {
        // Matched by its beginning, as the test does not know what follows the dash.
        bool killed_writers = name.rfind(".a.mkv.unfinished-", 0) == 0;
        EXPECT_EQ(after.count(name), killed_writers ? 0u : 1u) << name;
    }
}

TEST_F(OutputFileTest, ASignalThatEndsTheWriterTakesItsHiddenFile)
{
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(strsignal(signal_number));
        pid_t pid = start_writer(path("e.wav"), true);
        // The one name is the hidden file, since e.wav itself appears only on commit.
        EXPECT_EQ(names_in(dir).size(), 1u);
        kill(pid, signal_number);
        int status = 0;
        waitpid(pid, &status, 0);
        // The child must still die of the signal itself, so that whoever waits for it sees the
        // true cause and not a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(names_in(dir), std::set<std::string>{});
    }
}

TEST_F(OutputFileTest, FindsOutputsThatAreInputsOrEachOther)
{
    std::ofstream(path("in.txt")) << "input";
    ASSERT_EQ(symlink("in.txt", path("soft").c_str()), 0);
    ASSERT_EQ(link(path("in.txt").c_str(), path("hard").c_str()), 0);
    // This link points at a file that does not exist yet, so a clash through it has to be found
    // from names alone.
    ASSERT_EQ(symlink("new.txt", path("ahead").c_str()), 0);
    mkdir(path("sub").c_str(), 0755);
    struct Case {
        std::vector<NamedOutput> outputs;
        const char* said; // empty: no clash
    };
    // A % stands for the scratch folder. Where two outputs clash, the later one is named first.
    // The last case shares only the final part of the name, in two folders, and is no clash.
    const Case cases[] = {
        {{{"-o", path("in.txt")}}, "-o %/in.txt is %/in.txt, which it reads"},
        {{{"-o", path("soft")}}, "-o %/soft is %/in.txt, which it reads"},
        {{{"-o", path("hard")}}, "-o %/hard is %/in.txt, which it reads"},
        {{{"-o", path("sub/../in.txt")}}, "-o %/sub/../in.txt is %/in.txt, which it reads"},
        {{{"-o", path("new.txt")}, {"-t", path("ahead")}}, "-t and -o name one file, %/ahead"},
        {{{"-o", path("new.txt")}, {"-t", path("sub/../new.txt")}},
         "-t and -o name one file, %/sub/../new.txt"},
        {{{"-o", path("new.txt")}, {"-t", path("other.txt")}}, ""},
        {{{"-o", path("sub/new.txt")}, {"-t", path("new.txt")}}, ""},
    };
    for (const Case& c : cases) {
        std::string said = c.said;
        // The search starts over after each replacement, so it relies on dir holding no % itself.
        for (size_t at; (at = said.find('%')) != std::string::npos;)
            said.replace(at, 1, dir);
        if (!said.empty()) said += ": nothing written";
        std::string found = find_output_clash({path("in.txt")}, c.outputs, "which it reads");
        EXPECT_EQ(found, said);
    }
}

} // namespace
