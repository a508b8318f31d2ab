// Module loading: recognise XM, MOD and S3M data, size it, and load it into one Player block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model.h"

enum ModuleFormat : uint8_t {
    FORMAT_IMAGE = 0, // reserved; data is never recognised as a prepared image
    FORMAT_XM = 1,
    FORMAT_MOD = 2,
    FORMAT_MOD_FLT8 = 3,
    FORMAT_S3M = 4,
};

// The counts of the sizing pass; the loaders never store more than these.
struct ModuleSize {
    uint32_t block_size;
    uint32_t format : 8;
    uint32_t total_rows : 24;
    uint32_t total_frames;
    uint16_t pattern_count;
    uint16_t sample_count;
    uint16_t song_length;
    uint8_t channel_count;
    uint8_t instrument_count;
};

// A loaded module, or the reason why the data was refused.
struct LoadResult {
    Player* player;     // null on failure
    const char* reason; // a short static text when player is null
};

const char* format_name(uint8_t format);

// Detection and sizing. Returns null on success, else the reason for refusing the data.
const char* size_module(const uint8_t* data, size_t length, ModuleSize& size);

// How many bytes the headers describe: where the data of the last pattern or sample ends.
// Bytes beyond the data's length read as 0, so a module cut short still loads; a tool that must
// not ship one compares this with the length. 0 when the data is refused by sizing.
uint64_t described_length(const uint8_t* data, size_t length);

// Allocates and zero-fills the block that size describes and points the arrays into it.
// Sets block_size. Returns null when the block would be too large or memory is short.
Player* allocate_player(ModuleSize& size, const char** reason);

// Detect, size, allocate, load and normalise. The block is never freed by the library.
LoadResult load_player(const uint8_t* data, size_t length);

// The loaders fill a freshly allocated Player; they cannot fail.
void load_xm(Player& player, const uint8_t* data, size_t length, const ModuleSize& size);
void load_mod(Player& player, const uint8_t* data, size_t length, const ModuleSize& size);
void rearrange_flt8(Player& player);
void load_s3m(Player& player, const uint8_t* data, size_t length, const ModuleSize& size);
void normalise_module(Player& player);

// Tools and tests release a block with this; the program keeps its one block for ever.
void free_player(Player* player);
