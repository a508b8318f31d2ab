// intro-render's parts: reading a module file, printing its sizes and model, and
// rendering it. Every function reports failure as a message; main turns it into a status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Module bytes and where they came from, for messages.
struct ModuleFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Reads a whole regular file. Returns an empty string, or what went wrong.
std::string read_module_file(const char* path, ModuleFile& file);
// The module built into the intro.
ModuleFile builtin_module();

// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320), continued from crc.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t length);
// CRC-32 of 16-bit frames, each taken as two little-endian bytes.
uint32_t crc32_frames(const int16_t* frames, size_t count);

// --info and --dump, printed to out. Return an empty string, or what went wrong.
std::string print_info(const ModuleFile& file, FILE* out);
std::string print_dump(const ModuleFile& file, FILE* out);

// A WAV file's header before its float frames; the RIFF size field counts all but its
// first 8 bytes.
constexpr size_t WAV_HEADER_BYTES = 58;

struct RenderRequest {
    uint64_t frames = 0;
    const char* out_path = nullptr; // .wav or .f32; null: no audio written
    bool out_is_wav = false;
    const char* trace_path = nullptr; // null: no trace
};

// Renders the module from its start. Returns an empty string, or what went wrong.
std::string render_module(const ModuleFile& file, const RenderRequest& request);
