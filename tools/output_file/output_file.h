// Files a program writes under names a user gives. No output may be one of the program's
// inputs or name the same file as another output, and each output appears under its name only
// once it is complete: a failed, interrupted or killed write leaves nothing a user would see
// or that would pile up. Every function reports failure as a message; the program turns it
// into a status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- Outputs that are inputs ----

struct NamedOutput {
    const char* option; // how the command line names it, e.g. "--out"
    std::string path;
};

// Empty when every output is a file of its own; else one line that says which output is
// which input (`inputs_are` ends it, e.g. "which it reads"), or which two outputs name one
// file. Files are the same by name, after following symbolic links and the folders on the
// way, or by device and inode (another hard link).
std::string find_output_clash(const std::vector<std::string>& inputs,
                              const std::vector<NamedOutput>& outputs, const char* inputs_are);

// The file a path leads to, by a name of one spelling: symbolic links (even one that leads to
// no file yet) and the folders on the way followed. Where a path leads nowhere, itself.
std::string real_name(const std::string& path);

// "a folder", "a FIFO", "a device" or "a socket" for a file that exists and is not a regular
// file; empty for a regular file or none. file_kind says the same of a stat's st_mode.
std::string not_regular(const std::string& path);
std::string file_kind(unsigned mode);

// ---- Whole or not at all ----

// While it is written, an output is a file with no name at all (O_TMPFILE) in the folder it
// will appear in, linked in under its name at the end; another program (an encoder) opens it
// through /proc. Where the file system cannot make such a file or there is no /proc, it is a
// hidden file beside the output, ".NAME.unfinished-XXXXXX", locked (flock) by its writer for
// as long as it lives; opening an output removes every such file in its folder, of the same
// owner, whose writer is gone. A device or a FIFO has no file to replace and is written
// straight.
struct OutputFile {
    std::string path;      // as the user named it
    std::string target;    // where it appears: real_name(path)
    std::string temporary; // the hidden name while there is one, else empty
    int fd = -1;
    bool direct = false; // a device or a FIFO
};

enum OutputNaming {
    OUTPUT_ANY_NAME, // unnamed where the file system and /proc can
    OUTPUT_NAMED,    // a hidden name beside the output, always
};

// Opens path for writing. Returns an empty string, or why it cannot be written.
std::string open_output(OutputFile& file, const std::string& path,
                        OutputNaming naming = OUTPUT_ANY_NAME);
// A name by which another process (an encoder) can open the file being written: the unnamed
// file through /proc, or the hidden name.
std::string output_name_for_others(const OutputFile& file);
// Makes the file durable and puts it under its name, replacing what was there. On failure
// the file is discarded. Returns an empty string, or what went wrong.
std::string commit_output(OutputFile& file);
// Closes and removes the unfinished file, if there is one.
void discard_output(OutputFile& file);
// The same for a stream made on the file's own descriptor (fdopen(file.fd, ...)), which
// flushes and closes the stream instead; a write that failed on the way is reported.
std::string commit_stream(OutputFile& file, FILE* stream);
void discard_stream(OutputFile& file, FILE* stream);

// Writes bytes whole to path. Returns an empty string, or what went wrong.
std::string write_whole_file(const std::string& path, const void* bytes, size_t size);

// The signals given end the program as they would, after removing the hidden names of the
// outputs still being written. A signal handled this way must not be one the program catches
// for itself.
void remove_unfinished_on_signals(const std::vector<int>& signals);
// For a program that catches no signals itself: every signal that ends it removes the hidden
// names first, and a file-size limit shows as a write that fails ("File too large") instead
// of ending it.
void guard_outputs();
// The signals whose default ends a program, but for SIGKILL and SIGSTOP, which no program can
// catch, and SIGPIPE and SIGXFSZ, which a writer ignores so that its writes fail with a reason.
std::vector<int> ending_signals();
