// Offline rendering: the frames the player renders after start_playback, block by block,
// written as a 32-bit float WAV or raw floats, with an optional trace of the player state
// per tick.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "intro_render.h"
#include "module/byte_writer.h"
#include "module/module.h"
#include "player/player.h"
#include "tools/output_file/output_file.h"
#include "tools/progress/progress.h"

namespace {

constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;

// RIFF header for IEEE float data: an 18-byte fmt chunk and the fact chunk that
// non-PCM formats carry, then the data chunk's header (WAV_HEADER_BYTES in all).
std::vector<uint8_t> wav_header(uint32_t frames)
{
    std::vector<uint8_t> header(WAV_HEADER_BYTES);
    uint32_t data_bytes = frames * PLAYBACK_FRAME_BYTES;
    std::memcpy(header.data(), "RIFF", 4);
    put_u32le(header, 4, static_cast<uint32_t>(WAV_HEADER_BYTES - 8 + data_bytes));
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put_u32le(header, 16, 18);
    put_u16le(header, 20, WAVE_FORMAT_IEEE_FLOAT);
    put_u16le(header, 22, PLAYBACK_CHANNELS);
    put_u32le(header, 24, PLAYBACK_RATE);
    put_u32le(header, 28, PLAYBACK_RATE * PLAYBACK_FRAME_BYTES);
    put_u16le(header, 32, PLAYBACK_FRAME_BYTES);
    put_u16le(header, 34, 32);
    put_u16le(header, 36, 0);
    std::memcpy(header.data() + 38, "fact", 4);
    put_u32le(header, 42, 4);
    put_u32le(header, 46, frames);
    std::memcpy(header.data() + 50, "data", 4);
    put_u32le(header, 54, data_bytes);
    return header;
}

struct Output {
    OutputFile audio_file, trace_file;
    FILE* audio = nullptr; // on each file's own descriptor
    FILE* trace = nullptr;
    float frames[RENDER_BLOCK_FRAMES * PLAYBACK_CHANNELS];
    std::vector<uint8_t> bytes; // the frames little-endian, on a big-endian host
};

std::string write_error(const char* path)
{
    return std::string("cannot write ") + path + ": " + std::strerror(errno);
}

// Frames are stored little-endian whatever the host, as both files define them.
bool write_frames(Output& out, size_t count)
{
    size_t bytes = count * PLAYBACK_FRAME_BYTES;
    if constexpr (std::endian::native == std::endian::little)
        return std::fwrite(out.frames, 1, bytes, out.audio) == bytes;
    out.bytes.clear();
    for (size_t i = 0; i < count * PLAYBACK_CHANNELS; i++) {
        uint32_t bits;
        std::memcpy(&bits, &out.frames[i], 4);
        append_u32le(out.bytes, bits);
    }
    return std::fwrite(out.bytes.data(), 1, bytes, out.audio) == bytes;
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

// Renders the next count frames into out.frames. With a trace, the frames between two ticks
// are rendered as a block, and each tick's frame alone, after its line is written.
void render_block(Player& player, Output& out, uint64_t first, uint32_t count)
{
    if (out.trace == nullptr) {
        render_frames(player, out.frames, count);
        return;
    }
    uint32_t done = 0;
    while (done < count) {
        if (frames_until_tick(player) == 0) {
            advance_timing(player);
            trace_tick(player, first + done, out.trace);
            float* frame = out.frames + PLAYBACK_CHANNELS * done;
            frame[0] = 0.0f;
            frame[1] = 0.0f;
            mix_frame(player, frame);
            done++;
        }
        uint32_t run = std::min(frames_until_tick(player), count - done);
        render_frames(player, out.frames + PLAYBACK_CHANNELS * done, run);
        done += run;
    }
}

std::string render_song(Player& player, const RenderRequest& request, Output& out)
{
    // A bar only for renders of more than a second.
    ProgressLine progress = {"intro-render", request.frames > PLAYBACK_RATE};
    for (uint64_t done = 0; done < request.frames;) {
        show_progress(progress, done, request.frames);
        uint32_t count =
            static_cast<uint32_t>(std::min<uint64_t>(RENDER_BLOCK_FRAMES, request.frames - done));
        render_block(player, out, done, count);
        if (out.audio && !write_frames(out, count)) return write_error(request.out_path);
        done += count;
    }
    show_progress(progress, request.frames, request.frames);
    return "";
}

std::string open_failure(const char* path, const std::string& why)
{
    return std::string("cannot write ") + path + ": " + why;
}

std::string open_outputs(const RenderRequest& request, Output& out)
{
    if (request.out_path) {
        if (std::string why = open_output(out.audio_file, request.out_path); !why.empty())
            return open_failure(request.out_path, why);
        out.audio = fdopen(out.audio_file.fd, "wb");
        if (out.audio == nullptr) return write_error(request.out_path);
        if (request.out_is_wav) {
            std::vector<uint8_t> header = wav_header(static_cast<uint32_t>(request.frames));
            if (std::fwrite(header.data(), 1, header.size(), out.audio) != header.size())
                return write_error(request.out_path);
        }
    }
    if (request.trace_path) {
        if (std::string why = open_output(out.trace_file, request.trace_path); !why.empty())
            return open_failure(request.trace_path, why);
        out.trace = fdopen(out.trace_file.fd, "w");
        if (out.trace == nullptr) return write_error(request.trace_path);
    }
    return "";
}

// Puts each file under its name when everything was written, else neither; a write that
// failed on the way shows in the stream's error flag or when it is flushed.
std::string close_outputs(const RenderRequest& request, Output& out, std::string error)
{
    if (error.empty() && out.audio) {
        if (std::string why = commit_stream(out.audio_file, out.audio); !why.empty())
            error = open_failure(request.out_path, why);
        out.audio = nullptr;
    }
    if (error.empty() && out.trace) {
        if (std::string why = commit_stream(out.trace_file, out.trace); !why.empty())
            error = open_failure(request.trace_path, why);
        out.trace = nullptr;
    }
    if (out.audio) discard_stream(out.audio_file, out.audio);
    if (out.trace) discard_stream(out.trace_file, out.trace);
    discard_output(out.audio_file);
    discard_output(out.trace_file);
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
    if (error.empty()) error = render_song(*loaded.player, request, out);
    error = close_outputs(request, out, error);
    free_player(loaded.player);
    return error;
}
