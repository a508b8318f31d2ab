// Speed of render_frame with every channel playing a looping sample: output frames per
// second, and the time one channel takes for one frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "module/module.h"
#include "player/player.h"

namespace {

constexpr uint32_t SAMPLE_FRAMES = 1000;
constexpr uint32_t LOOP_FRAMES = 600;

// One 64-row pattern whose first row starts a note on every channel; the song loops on it.
Player* looping_song(uint8_t channels)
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
    p.initial_global_volume = 64;
    for (uint16_t& entry : p.instruments[0].sample_map)
        entry = 0;
    for (uint32_t i = 0; i < SAMPLE_FRAMES; ++i)
        p.sample_data[i] = static_cast<int16_t>((i * 97) % 65536 - 32768);
    p.sample_data_length = SAMPLE_FRAMES;
    p.samples[0] = {0, SAMPLE_FRAMES, LOOP_FRAMES, 0, 64, 128, 0, 0};
    for (uint32_t c = 0; c < channels; ++c) {
        p.initial_panning[c] = static_cast<uint8_t>(c * 37);
        p.slots[c] = {static_cast<uint8_t>(30 + c % 40), 1, 0, 0, 0};
    }
    start_playback(p);
    return player;
}

void render(benchmark::State& state)
{
    const auto channels = static_cast<uint8_t>(state.range(0));
    Player* player = looping_song(channels);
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
    const auto frames = static_cast<double>(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // Inverted rate: seconds per channel-frame, shown in ns.
    state.counters["channel_frame_time"] = benchmark::Counter(
        frames * channels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    free_player(player);
}

} // namespace

BENCHMARK(render)->Arg(4)->Arg(32);
BENCHMARK_MAIN();
