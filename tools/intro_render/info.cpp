// --info: the format and the counts of the sizing pass, with the block size allocation sets.
#include "intro_render.h"
#include "module/module.h"

// Prints nothing until both sizing and allocation have succeeded, so a refused module yields only
// its reason. The player is allocated just to have the block size filled in, and is freed before
// the first line is printed without the module ever being loaded into it.
std::string print_info(const ModuleFile& file, FILE* out)
{
    ModuleSize size{};
    if (const char* reason = size_module(file.bytes.data(), file.bytes.size(), size)) return reason;
    const char* reason = nullptr;
    Player* player = allocate_player(size, &reason);
    if (player == nullptr) return reason;
    free_player(player);

    std::fprintf(out, "format %s\n", format_name(static_cast<uint8_t>(size.format)));
    std::fprintf(out, "block_size %u\n", size.block_size);
    std::fprintf(out, "total_rows %u\n", static_cast<unsigned>(size.total_rows));
    std::fprintf(out, "total_frames %u\n", size.total_frames);
    std::fprintf(out, "pattern_count %u\n", size.pattern_count);
    std::fprintf(out, "sample_count %u\n", size.sample_count);
    std::fprintf(out, "song_length %u\n", size.song_length);
    std::fprintf(out, "channel_count %u\n", size.channel_count);
    std::fprintf(out, "instrument_count %u\n", size.instrument_count);
    return "";
}
