// Builds Player blocks in code for the engine tests: the counts go through allocate_player,
// then the fields a loader would write get plain defaults that each test overrides.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "module/module.h"
#include "player/internal.h"

struct PlayerDeleter {
    void operator()(Player* player) const { free_player(player); }
};
using PlayerPtr = std::unique_ptr<Player, PlayerDeleter>;

struct SongShape {
    uint8_t channels = 1;
    std::vector<uint16_t> pattern_rows = {64}; // one entry per pattern
    uint16_t song_length = 1;                  // orders[i] = i while i names a pattern, else 0
    uint8_t instruments = 1;
    uint16_t samples = 1;
    uint32_t frames = 0; // room in sample_data
};

// Speed 6, 125 BPM, global volume 64, centre panning, linear periods; instrument i maps
// every note to sample i (NO_SAMPLE where there is none) and has no envelopes.
PlayerPtr build_player(const SongShape& shape);

PatternSlot& cell(Player& player, uint16_t pattern, uint16_t row, uint8_t channel = 0);

// Appends frames at the next free frame of sample_data and describes them as sample index,
// at volume 64 and centre panning.
Sample& add_sample(Player& player, uint16_t index, const std::vector<int16_t>& frames,
                   uint32_t loop_length = 0, bool ping_pong = false);

// Frames whose values are their own indices, so the mixer's output names the frame it read.
std::vector<int16_t> counting_frames(uint32_t count);

// The module-wide row of the cell channel c read last, or -1 for an empty row.
int played_row(const Player& player, uint8_t channel = 0);

// Runs n ticks directly, without the frame clock.
void run_ticks(Player& player, int n);

// One instruction set's kernels of the block mixer.
struct MixerKernels {
    std::string name;
    bool has_window;
};

// Every set of block-mixer kernels that this build and machine run, the portable one last:
// calls f(kernels) with each in use, and leaves the best set in force again.
// PlayerMixer.KernelSetsRunHereAreTestedAndTheBestIsInUse says which sets run.
template <typename F> void for_each_mixer_kernels(F f)
{
    struct Restore {
        ~Restore() { use_kernel_set(best_kernel_set()); }
    } restore;
    for (uint32_t s = KERNEL_SET_COUNT; s-- > 0;) {
        const auto set = static_cast<MixKernelSet>(s);
        if (use_kernel_set(set))
            f(MixerKernels{std::string(kernel_set_name(set)) + " kernels",
                           kernel_set_has_window(set)});
    }
}

// The runs the block mixer has read on each path since this was made.
struct ReadPathRuns {
    uint64_t start[READ_PATH_COUNT];

    ReadPathRuns();
    uint64_t since(ReadPath path) const;
};

const char* read_path_name(ReadPath path);

// Expects that since `runs` was made the kernels read runs on every path they have but those
// named in `unreached`, and none on those: sets without a window kernel read no window.
void expect_every_read_path(const ReadPathRuns& runs, const MixerKernels& kernels,
                            std::initializer_list<ReadPath> unreached = {});
