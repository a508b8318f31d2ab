// A generated set of module files that intro-render must refuse, or only just accept: data
// that is no module, counts at and one past each of the model's limits, and small songs of
// every format cut at every length.
#pragma once

#include <string>
#include <vector>

#include "support/module_writer.h"

struct BadFile {
    std::string name; // a file name that says what is wrong
    Bytes bytes;
    std::string reason; // what intro-render must name; empty where it accepts the file
};

// Data that is no module, and counts at their limits and past them.
std::vector<BadFile> refused_and_limit_files();

// The small XM, MOD and S3M songs cut to every length shorter than their own; the reason
// for each is the loader's own, and files it accepts have none.
std::vector<BadFile> truncated_files();
