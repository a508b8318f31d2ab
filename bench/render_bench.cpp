// Speed of the renderers with every channel on a looping sample: render_frame frame by frame,
// and render_frames in blocks, with the channels playing or silent and with each set of the
// mixer's kernels. channel_frame_time is the time one channel takes for one output frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "module/module.h"
#include "player/internal.h"
#include "player/player.h"

namespace {

constexpr uint32_t SAMPLE_FRAMES = 1000;
constexpr uint32_t LOOP_FRAMES = 600;
constexpr uint32_t BLOCK_FRAMES = 1024;

// One 64-row pattern whose first row starts a note on every channel, from first_note up
// (note 49 plays the sample at its own rate); the song loops on it.
Player* looping_song(uint8_t channels, uint8_t first_note, uint8_t global_volume)
{
    ModuleSize size{};
    size.channel_count = channels;
    size.pattern_count = 1;
    size.total_rows = 64;
    size.song_length = 1;
    size.instrument_count = 1;
    size.sample_count = 1;
    size.total_frames = SAMPLE_FRAMES;
    const char* reason = nullptr;
    Player* player = allocate_player(size, &reason);
    if (player == nullptr) return nullptr;

    Player& p = *player;
    p.channel_count = channels;
    p.pattern_count = 1;
    p.row_count = 64;
    p.song_length = 1;
    p.instrument_count = 1;
    p.sample_count = 1;
    p.patterns[0] = {0, 64};
    p.initial_speed = 6;
    p.initial_bpm = 125;
    p.initial_global_volume = global_volume;
    for (uint16_t& entry : p.instruments[0].sample_map)
        entry = 0;
    for (uint32_t i = 0; i < SAMPLE_FRAMES; ++i)
        p.sample_data[i] = static_cast<int16_t>((i * 97) % 65536 - 32768);
    p.sample_data_length = SAMPLE_FRAMES;
    p.samples[0] = {0, SAMPLE_FRAMES, LOOP_FRAMES, 0, 64, 128, 0, 0};
    for (uint32_t c = 0; c < channels; ++c) {
        p.initial_panning[c] = static_cast<uint8_t>(c * 37);
        p.slots[c] = {static_cast<uint8_t>(first_note + c % 24), 1, 0, 0, 0};
    }
    start_playback(p);
    return player;
}

void report_channel_frames(benchmark::State& state, double frames, uint8_t channels)
{
    // Inverted rate: seconds per channel-frame, shown in ns.
    state.counters["channel_frame_time"] = benchmark::Counter(
        frames * channels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: channels, first note.
void render_frame_playing(benchmark::State& state)
{
    const auto channels = static_cast<uint8_t>(state.range(0));
    Player* player = looping_song(channels, static_cast<uint8_t>(state.range(1)), 64);
    if (player == nullptr) {
        state.SkipWithError("allocation failed");
        return;
    }
    float frame[2];
    for (auto _ : state) {
        frame[0] = 0.0f;
        frame[1] = 0.0f;
        render_frame(*player, frame);
        benchmark::DoNotOptimize(frame);
    }
    report_channel_frames(state, static_cast<double>(state.iterations()), channels);
    free_player(player);
}

void render_blocks(benchmark::State& state, uint8_t channels, uint8_t first_note,
                   uint8_t global_volume)
{
    Player* player = looping_song(channels, first_note, global_volume);
    if (player == nullptr) {
        state.SkipWithError("allocation failed");
        return;
    }
    static float out[2 * BLOCK_FRAMES];
    for (auto _ : state) {
        render_frames(*player, out, BLOCK_FRAMES);
        benchmark::DoNotOptimize(out);
    }
    report_channel_frames(state, static_cast<double>(state.iterations()) * BLOCK_FRAMES, channels);
    free_player(player);
}

// Arguments: channels, first note, global volume (0: every channel silent).
void render_frames_blocks(benchmark::State& state)
{
    render_blocks(state, static_cast<uint8_t>(state.range(0)), static_cast<uint8_t>(state.range(1)),
                  static_cast<uint8_t>(state.range(2)));
}

// Arguments: the mixer's kernel set (portable 0, avx2 1, neon 2, wasm128 3), channels, first
// note: render_frames_blocks with each instruction set's kernels that run here.
void render_frames_kernels(benchmark::State& state)
{
    if (!use_kernel_set(static_cast<MixKernelSet>(state.range(0)))) {
        state.SkipWithError("these kernels are not in this build or do not run here");
        return;
    }
    render_blocks(state, static_cast<uint8_t>(state.range(1)), static_cast<uint8_t>(state.range(2)),
                  64);
    use_kernel_set(best_kernel_set());
}

} // namespace

// Each channel plays its own note, first_note + (c mod 24): notes from 30 read the sample at
// 0.06 to 0.22 frames per output frame (the spread kernels' steps), notes from 61 at 0.35 to
// 1.3 (spread, window and gather).
BENCHMARK(render_frame_playing)->ArgNames({"channels", "note"})->Args({4, 30})->Args({32, 30});
BENCHMARK(render_frames_blocks)
    ->ArgNames({"channels", "note", "volume"})
    ->Args({4, 30, 64})
    ->Args({32, 30, 64})
    ->Args({32, 61, 64})
    ->Args({4, 30, 0})
    ->Args({32, 30, 0});
BENCHMARK(render_frames_kernels)
    ->ArgNames({"set", "channels", "note"})
    ->ArgsProduct({{KERNELS_PORTABLE, KERNELS_AVX2, KERNELS_NEON, KERNELS_WASM128},
                   {32},
                   {30, 61}});
BENCHMARK_MAIN();
