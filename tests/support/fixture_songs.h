// Small modules that between them use every effect, every volume-column command, every
// waveform and envelope shape, all sample kinds and all three formats: the songs of the
// parity check, the fuzzer's seed corpus and the engine's whole-song tests.
#pragma once

#include <vector>

#include "module_writer.h"

struct FixtureSong {
    const char* name; // a file name with the format's extension
    Bytes bytes;
};

std::vector<FixtureSong> fixture_songs();
