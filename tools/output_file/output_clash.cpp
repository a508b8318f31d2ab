// Whether an output is one of the program's inputs or names the same file as another output,
// found before anything is written.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "output_file.h"

namespace {

// A symbolic link that leads nowhere yet: the name it leads to, as a path of its own.
bool follow_dangling_link(std::string& path)
{
    struct stat info {};
    // A path that is missing or no link ends the chase here with the path untouched, which tells
    // real_name to stop following.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    std::string link(target, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    // A relative target counts from the link's own folder, not the working one: out/a leading to b
    // becomes out/b, while /tmp/b replaces the whole path.
    path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    return true;
}

} // namespace

std::string real_name(const std::string& path)
{
    std::string name = path;
    // Links that lead to each other make realpath fail every time, so the count is what ends the
    // loop.
    for (int links = 0; links < 40; links++) {
        if (char* full = realpath(name.c_str(), nullptr)) {
            std::string found = full;
            std::free(full);
            return found;
        }
        if (!follow_dangling_link(name)) break;
    }
    // The file itself does not exist yet, so only its folder can be resolved: with /home/u as
    // working folder, ./new.txt becomes /home/u/new.txt.
    size_t slash = name.rfind('/');
    // The slash stays on, so that /new.txt has the folder / and not an empty one.
    std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return name;
    char* full = realpath(folder.c_str(), nullptr);
    if (full == nullptr) return name;
    std::string found = full;
    std::free(full);
    return (found == "/" ? found : found + "/") + base;
}

namespace {

bool same_file(const std::string& a, const std::string& b)
{
    // Names come first because an output not yet made has no inode to compare.
    if (a == b || real_name(a) == real_name(b)) return true;
    struct stat one {
    }, other{};
    // Two hard links keep different real names, and only device and inode together show them as
    // one file.
    return stat(a.c_str(), &one) == 0 && stat(b.c_str(), &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

std::string find_output_clash(const std::vector<std::string>& inputs,
                              const std::vector<NamedOutput>& outputs, const char* inputs_are)
{
    for (size_t i = 0; i < outputs.size(); i++) {
        const NamedOutput& output = outputs[i];
        for (const std::string& input : inputs) {
            if (same_file(output.path, input))
                return std::string(output.option) + " " + output.path + " is " + input + ", " +
                       inputs_are + ": nothing written";
        }
        // Looking only at earlier outputs meets each pair once and never compares an output with
        // itself.
        for (size_t j = 0; j < i; j++) {
            if (same_file(output.path, outputs[j].path))
                return std::string(output.option) + " and " + outputs[j].option +
                       " name one file, " + output.path + ": nothing written";
        }
    }
    return "";
}

std::string file_kind(unsigned mode)
{
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

std::string not_regular(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder and a dangling one as no file.
    if (stat(path.c_str(), &info) != 0) return "";
    return file_kind(info.st_mode);
}
