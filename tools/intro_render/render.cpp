// Offline rendering: the frames render_frame produces after start_playback, written as a
// 32-bit float WAV or raw floats, with an optional trace of the player state per tick.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "intro_render.h"
#include "module/module.h"
#include "player/player.h"

namespace {

constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr int CHANNELS = 2;
constexpr int BYTES_PER_FRAME = 8;
constexpr size_t BLOCK_FRAMES = 4096;

void put_u16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* at, uint32_t value)
{
    put_u16(at, static_cast<uint16_t>(value));
    put_u16(at + 2, static_cast<uint16_t>(value >> 16));
}

// RIFF header for IEEE float data: an 18-byte fmt chunk and the fact chunk that
// non-PCM formats carry, then the data chunk's header.
constexpr size_t WAV_HEADER_BYTES = 58;

void wav_header(uint8_t header[WAV_HEADER_BYTES], uint32_t frames)
{
    uint32_t data_bytes = frames * BYTES_PER_FRAME;
    std::memcpy(header, "RIFF", 4);
    put_u32(header + 4, static_cast<uint32_t>(WAV_HEADER_BYTES - 8 + data_bytes));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 18);
    put_u16(header + 20, WAVE_FORMAT_IEEE_FLOAT);
    put_u16(header + 22, CHANNELS);
    put_u32(header + 24, PLAYBACK_RATE);
    put_u32(header + 28, PLAYBACK_RATE * BYTES_PER_FRAME);
    put_u16(header + 32, BYTES_PER_FRAME);
    put_u16(header + 34, 32);
    put_u16(header + 36, 0);
    std::memcpy(header + 38, "fact", 4);
    put_u32(header + 42, 4);
    put_u32(header + 46, frames);
    std::memcpy(header + 50, "data", 4);
    put_u32(header + 54, data_bytes);
}

struct Output {
    FILE* audio = nullptr;
    FILE* trace = nullptr;
    uint8_t block[BLOCK_FRAMES * BYTES_PER_FRAME];
    size_t block_frames = 0;
};

std::string write_error(const char* path)
{
    return std::string("cannot write ") + path + ": " + std::strerror(errno);
}

bool flush_block(Output& out)
{
    size_t bytes = out.block_frames * BYTES_PER_FRAME;
    out.block_frames = 0;
    return std::fwrite(out.block, 1, bytes, out.audio) == bytes;
}

// Frames are stored little-endian whatever the host, as both files define them.
bool add_frame(Output& out, const float frame[2])
{
    uint8_t* at = out.block + out.block_frames * BYTES_PER_FRAME;
    for (int c = 0; c < CHANNELS; c++) {
        uint32_t bits;
        std::memcpy(&bits, &frame[c], 4);
        put_u32(at + 4 * c, bits);
    }
    return ++out.block_frames < BLOCK_FRAMES || flush_block(out);
}

// One line per tick: where the song is, then each channel's pitch, volume, sample and
// play position, as they stand after the tick and before the frame is mixed.
void trace_tick(const Player& p, uint64_t frame, FILE* trace)
{
    std::fprintf(trace, "%llu\t%u\t%u\t%u\t%u\t%u\t%u", static_cast<unsigned long long>(frame),
                 load_order_position(p), p.current_row, p.current_tick, p.speed, p.bpm,
                 p.global_volume);
    for (int c = 0; c < p.channel_count; c++) {
        const Channel& channel = p.channels[c];
        long sample = channel.sample ? static_cast<long>(channel.sample - p.samples) : -1;
        std::fprintf(trace, "\t%u\t%u\t%ld\t%u\t%u", channel.period, channel.volume, sample,
                     channel.position, channel.step);
    }
    std::fputc('\n', trace);
}

// A bar on a terminal for renders of more than a second; silent when stderr is a file.
struct Progress {
    bool shown = false;
    int percent = -1;
};

void show_progress(Progress& progress, uint64_t done, uint64_t total)
{
    if (!progress.shown) return;
    int percent = static_cast<int>(done * 100 / total);
    if (percent == progress.percent) return;
    progress.percent = percent;
    char bar[41];
    int filled = percent * 40 / 100;
    for (int i = 0; i < 40; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[40] = 0;
    std::fprintf(stderr, "\rintro-render: [%s] %3d%%", bar, percent);
    if (done == total) std::fputc('\n', stderr);
}

std::string render_frames(Player& player, const RenderRequest& request, Output& out)
{
    Progress progress;
    progress.shown = request.frames > PLAYBACK_RATE && isatty(fileno(stderr));
    for (uint64_t i = 0; i < request.frames; i++) {
        float frame[2] = {0.0f, 0.0f};
        if (out.trace == nullptr) {
            render_frame(player, frame);
        } else {
            if (advance_timing(player)) trace_tick(player, i, out.trace);
            mix_frame(player, frame);
        }
        if (out.audio && !add_frame(out, frame)) return write_error(request.out_path);
        if (i % BLOCK_FRAMES == 0) show_progress(progress, i, request.frames);
    }
    if (out.audio && out.block_frames > 0 && !flush_block(out))
        return write_error(request.out_path);
    show_progress(progress, request.frames, request.frames);
    return "";
}

std::string open_outputs(const RenderRequest& request, Output& out)
{
    if (request.out_path) {
        out.audio = std::fopen(request.out_path, "wb");
        if (out.audio == nullptr) return write_error(request.out_path);
        if (request.out_is_wav) {
            uint8_t header[WAV_HEADER_BYTES];
            wav_header(header, static_cast<uint32_t>(request.frames));
            if (std::fwrite(header, 1, sizeof header, out.audio) != sizeof header)
                return write_error(request.out_path);
        }
    }
    if (request.trace_path) {
        out.trace = std::fopen(request.trace_path, "w");
        if (out.trace == nullptr) return write_error(request.trace_path);
    }
    return "";
}

// Closes both files; a write that failed on the way shows in the error flag or at close.
std::string close_outputs(const RenderRequest& request, Output& out, std::string error)
{
    if (out.audio) {
        bool failed = std::ferror(out.audio) != 0;
        if (std::fclose(out.audio) != 0) failed = true;
        if (failed && error.empty()) error = write_error(request.out_path);
    }
    if (out.trace) {
        bool failed = std::ferror(out.trace) != 0;
        if (std::fclose(out.trace) != 0) failed = true;
        if (failed && error.empty()) error = write_error(request.trace_path);
    }
    return error;
}

} // namespace

std::string render_module(const ModuleFile& file, const RenderRequest& request)
{
    LoadResult loaded = load_player(file.bytes.data(), file.bytes.size());
    if (loaded.player == nullptr) return loaded.reason;
    start_playback(*loaded.player);

    Output out;
    std::string error = open_outputs(request, out);
    if (error.empty()) error = render_frames(*loaded.player, request, out);
    error = close_outputs(request, out, error);
    free_player(loaded.player);
    return error;
}
