// The capture's output, written through the tools' output-file library: it appears under its
// name only when complete, and while it is written it has no name at all, but for the one
// /proc gives it for the encoder (or, where the file system cannot make an unnamed file, a
// hidden name that the next capture in the folder removes once its writer is gone). A
// capture that fails or is interrupted discards it.
#include <signal.h>

#include "intro_capture.h"
#include "tools/output_file/output_file.h"

namespace {

OutputFile output;
std::string name_for_encoder;

std::string failure(const std::string& what)
{
    return "cannot write " + output.path + ": " + what;
}

} // namespace

std::string create_temporary_output(const char* path)
{
    output.path = path;
    if (std::string why = open_output(output, path); !why.empty()) return failure(why);
    name_for_encoder = output_name_for_others(output);
    return "";
}

const std::string& temporary_output_path()
{
    return name_for_encoder;
}

int temporary_output_fd()
{
    return output.fd;
}

std::string commit_output()
{
    if (std::string why = commit_output(output); !why.empty()) return failure(why);
    return "";
}

void discard_output()
{
    discard_output(output);
}

void remove_output_on_fault()
{
    remove_unfinished_on_signals({SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS});
}
