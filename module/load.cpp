// The loading entry: detect, size, allocate the one Player block, load and normalise.
#include <cstdlib>

#include "module.h"

namespace {

// Rounds offset up to a multiple of alignment, which need not be a power of two: 13 at alignment 4
// gives 16 / 4 * 4 = 16, and 16 stays 16.
uint64_t align_up(uint64_t offset, uint64_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

// Reserves count records of T at the next offset suitable for T; returns their offset.
template <typename T> uint64_t reserve(uint64_t& cursor, uint64_t count)
{
    uint64_t offset = align_up(cursor, alignof(T));
    cursor = offset + count * sizeof(T);
    return offset;
}

// The offset counts bytes, so the block is addressed as uint8_t before the cast to T.
template <typename T> T* at(Player* player, uint64_t offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(player) + offset);
}

} // namespace

const char* format_name(uint8_t format)
{
    switch (format) {
    case FORMAT_XM: return "XM";
    case FORMAT_MOD: return "MOD";
    case FORMAT_MOD_FLT8: return "MOD_FLT8";
    case FORMAT_S3M: return "S3M";
    default: return "IMAGE";
    }
}

// Fixes the offsets first and turns them into pointers last, because the block's address is known
// only once its whole size has been allocated.
Player* allocate_player(ModuleSize& size, const char** reason)
{
    // Each array starts at its record type's alignment; the counts are at most
    // 2^32 apiece, so the 64-bit cursor cannot wrap.
    uint64_t cursor = sizeof(Player);
    uint64_t channels = reserve<Channel>(cursor, size.channel_count);
    uint64_t instruments = reserve<Instrument>(cursor, size.instrument_count);
    uint64_t samples = reserve<Sample>(cursor, size.sample_count);
    uint64_t patterns = reserve<Pattern>(cursor, size.pattern_count);
    uint64_t sample_data = reserve<int16_t>(cursor, size.total_frames);
    uint64_t slots = reserve<PatternSlot>(cursor, uint64_t{size.total_rows} * size.channel_count);
    // An order position gets 256 counters however short its pattern, so that position * 256 + row
    // is a valid index: 3 positions take 768 bytes.
    uint64_t row_visits = reserve<uint8_t>(cursor, uint64_t{size.song_length} * 256);
    if (cursor > MAX_PLAYER_BYTES) {
        *reason = "module too large";
        return nullptr;
    }
    // The limit test above makes this narrowing to 32 bits lossless.
    size.block_size = static_cast<uint32_t>(cursor);

    // The loaders rely on the zero fill: sample_data_length counts up from 0, and cells they do
    // not write read as empty.
    auto* player = static_cast<Player*>(std::calloc(size.block_size, 1));
    if (player == nullptr) {
        *reason = "out of memory";
        return nullptr;
    }
    player->channels = at<Channel>(player, channels);
    player->instruments = at<Instrument>(player, instruments);
    player->samples = at<Sample>(player, samples);
    player->patterns = at<Pattern>(player, patterns);
    player->sample_data = at<int16_t>(player, sample_data);
    player->slots = at<PatternSlot>(player, slots);
    player->row_visits = at<uint8_t>(player, row_visits);
    return player;
}

void free_player(Player* player)
{
    std::free(player);
}

LoadResult load_player(const uint8_t* data, size_t length)
{
    ModuleSize size{};
    if (const char* reason = size_module(data, length, size)) return {nullptr, reason};
    const char* reason = nullptr;
    Player* player = allocate_player(size, &reason);
    if (player == nullptr) return {nullptr, reason};

    switch (size.format) {
    case FORMAT_XM: load_xm(*player, data, length, size); break;
    case FORMAT_MOD: load_mod(*player, data, length, size); break;
    case FORMAT_MOD_FLT8:
        load_mod(*player, data, length, size);
        // Permutes the cells and halves the orders that load_mod has just stored, so it must come
        // second.
        rearrange_flt8(*player);
        break;
    case FORMAT_S3M: load_s3m(*player, data, length, size); break;
    }
    // Must follow the loader, because it reads row_count, song_length and restart_position.
    normalise_module(*player);
    return {player, nullptr};
}
