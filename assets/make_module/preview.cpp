// Plays the first pass of the song through the engine and draws it: a spectrogram, one
// waveform lane per channel and the samples' shapes, as PNG files, plus the levels.
#include <cmath>
#include <complex>
#include <cstdio>

#include "asset_tools.h"
#include "make_module.h"
#include "module/module.h"
#include "player/player.h"

namespace {

constexpr int MAX_SPLIT_CHANNELS = 32;
constexpr int PLOT_WIDTH = 1200;
constexpr int LANE_HEIGHT = 120;
constexpr int SPECTRUM_HEIGHT = 360;
// Must stay a power of two, because fft reverses index bits and doubles its block length up to
// this size.
constexpr int FFT_SIZE = 2048;
constexpr double LOWEST_HZ = 40.0;
constexpr double HIGHEST_HZ = 12000.0;

struct Image {
    int width, height;
    std::vector<uint8_t> rgb;
    Image(int w, int h) : width(w), height(h), rgb(size_t(w) * h * 3, 0) {}
    // Pixels outside the image are dropped, so callers may draw past an edge without checking.
    void put(int x, int y, uint32_t colour)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        p[0] = colour >> 16 & 0xFF;
        p[1] = colour >> 8 & 0xFF;
        p[2] = colour & 0xFF;
    }
    // Both ends are included and may come in either order, so at least one pixel is asked for: a
    // silent stretch still draws its middle line.
    void column(int x, int y0, int y1, uint32_t colour)
    {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); y++)
            put(x, y, colour);
    }
    bool save(const std::string& path) const { return write_png(path.c_str(), width, height, rgb); }
};

// Frames of the first pass: every row of the order list once, at the song's start timing.
uint64_t first_pass_frames(const Player& player)
{
    uint64_t rows = 0;
    for (uint16_t i = 0; i < player.song_length; i++)
        rows += player.patterns[player.orders[i]].rows;
    // The length of a tick is kept in fractions of a frame and divided by TICK_UNIT only after
    // multiplying by all rows and ticks; rounding each tick to whole frames would add up to a
    // drift over the song.
    uint64_t tick_units = uint64_t(PLAYBACK_RATE) * TICK_LENGTH_FACTOR / player.initial_bpm;
    return rows * player.initial_speed * tick_units / TICK_UNIT;
}

// Black through blue, red and yellow to white as level goes from 0 to 1.
uint32_t heat(double level)
{
    constexpr uint32_t STOPS[5] = {0x000000, 0x2020A0, 0xC02040, 0xF0D020, 0xFFFFFF};
    level = std::fmin(1.0, std::fmax(0.0, level)) * 4.0;
    // Level 1.0 scales to 4.0, and the cap at 3 keeps STOPS[i + 1] inside the table, with f = 1
    // giving white. Level 0.625 scales to 2.5, halfway from 0xC02040 to 0xF0D020, which gives
    // 0xD87830.
    int i = std::min(3, int(level));
    double f = level - i;
    uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double a = STOPS[i] >> shift & 0xFF, b = STOPS[i + 1] >> shift & 0xFF;
        colour |= uint32_t(a + (b - a) * f) << shift;
    }
    return colour;
}

// In-place forward transform without scaling, for power-of-two sizes only. Callers compare bins
// with each other, so the missing scale factor does not matter.
void fft(std::vector<std::complex<double>>& a)
{
    size_t n = a.size();
    // Puts the input in bit-reversed order: j counts with its bits mirrored, so for n = 8 it runs
    // 4, 2, 6, 1, 5, 3, 7. Testing i < j swaps each pair once instead of swapping it back.
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Joins neighbouring transforms of len / 2 into one of len; u steps through the roots of unity
    // that turn the odd half.
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> w(std::cos(-2 * M_PI / len), std::sin(-2 * M_PI / len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u(1.0, 0.0);
            for (size_t k = 0; k < len / 2; k++, u *= w) {
                std::complex<double> even = a[i + k], odd = a[i + k + len / 2] * u;
                a[i + k] = even + odd;
                a[i + k + len / 2] = even - odd;
            }
        }
    }
}

// Log-frequency spectrogram of the mono mix, levels from 60 dB below the loudest bin.
Image spectrogram(const std::vector<float>& mono)
{
    Image image(PLOT_WIDTH, SPECTRUM_HEIGHT);
    std::vector<std::vector<double>> columns(PLOT_WIDTH, std::vector<double>(SPECTRUM_HEIGHT));
    // Starting above zero keeps the later division valid when the whole song is silent.
    double loudest = 1e-12;
    size_t hop = mono.size() / PLOT_WIDTH;
    for (int x = 0; x < PLOT_WIDTH; x++) {
        std::vector<std::complex<double>> a(FFT_SIZE);
        for (int i = 0; i < FFT_SIZE; i++) {
            size_t at = size_t(x) * hop + i;
            // A Hann window fades both ends of the block, so its cut edges do not smear energy
            // over the spectrum. Blocks reaching past the end of the song are filled with zeros.
            double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / FFT_SIZE);
            a[i] = at < mono.size() ? mono[at] * window : 0.0;
        }
        fft(a);
        for (int y = 0; y < SPECTRUM_HEIGHT; y++) {
            // Equal steps in y are equal frequency ratios: row 180 of 360 is 40 * sqrt(300), about
            // 693 Hz.
            double hz = LOWEST_HZ * std::pow(HIGHEST_HZ / LOWEST_HZ, double(y) / SPECTRUM_HEIGHT);
            int bin = std::min(FFT_SIZE / 2 - 1, int(hz * FFT_SIZE / PLAYBACK_RATE + 0.5));
            // std::norm is the squared magnitude, a power, which is why the decibels below use 10
            // * log10 and not 20.
            columns[x][y] = std::norm(a[bin]);
            loudest = std::fmax(loudest, columns[x][y]);
        }
    }
    for (int x = 0; x < PLOT_WIDTH; x++)
        for (int y = 0; y < SPECTRUM_HEIGHT; y++) {
            // Needs a pass of its own, since the loudest bin is known only once all columns are
            // done. The tiny addend keeps log10 off zero; -30 dB lands at heat 0.5, and -60 dB or
            // less is black.
            double db = 10.0 * std::log10(columns[x][y] / loudest + 1e-20);
            image.put(x, SPECTRUM_HEIGHT - 1 - y, heat((db + 60.0) / 60.0));
        }
    return image;
}

// One lane per channel and one for the mix; faint lines where a pattern starts.
Image waveform_lanes(const std::vector<std::vector<float>>& lanes,
                     const std::vector<size_t>& pattern_starts)
{
    Image image(PLOT_WIDTH, LANE_HEIGHT * int(lanes.size()));
    size_t frames = lanes[0].size();
    for (size_t start : pattern_starts)
        image.column(int(start * PLOT_WIDTH / frames), 0, image.height - 1, 0x303030);
    for (size_t lane = 0; lane < lanes.size(); lane++) {
        int middle = int(lane) * LANE_HEIGHT + LANE_HEIGHT / 2;
        uint32_t colour = lane + 1 == lanes.size() ? 0xF0D020 : 0x40C0F0;
        for (int x = 0; x < PLOT_WIDTH; x++) {
            float low = 0, high = 0;
            // Neighbouring columns share their boundary, so no frame is skipped or counted twice:
            // with 3000 frames, column 0 covers 0 to 1 and column 1 covers 2 to 4.
            for (size_t i = x * frames / PLOT_WIDTH; i < (x + 1) * frames / PLOT_WIDTH; i++) {
                low = std::fmin(low, lanes[lane][i]);
                high = std::fmax(high, lanes[lane][i]);
            }
            // A channel reaches at most about 0.18; the mix is drawn at a quarter of that scale.
            double scale = (lane + 1 == lanes.size() ? 0.25 : 1.0) * (LANE_HEIGHT / 2 - 2) / 0.18;
            // Image rows grow downwards, so the high peak is subtracted to rise. A channel level
            // of 0.18 reaches 58 of the lane's 60 pixels above the middle; the mix needs 0.72 for
            // that.
            image.column(x, middle - int(high * scale), middle - int(low * scale), colour);
        }
    }
    return image;
}

// The nine samples side by side, each stretched to the same width.
Image sample_shapes()
{
    constexpr int PANEL = 132;
    Image image(PANEL * INSTRUMENT_COUNT, PANEL);
    for (int i = 0; i < INSTRUMENT_COUNT; i++) {
        std::vector<int8_t> frames = synthesise_sample(i);
        image.column(i * PANEL, 0, PANEL - 1, 0x303030);
        for (int x = 1; x < PANEL - 1; x++) {
            // Picks one frame per pixel without averaging. The divisor is the 130 inner columns,
            // so x = 130 maps a 32-frame sample to frame 31 and never past its end.
            int v = frames[size_t(x - 1) * frames.size() / (PANEL - 2)];
            image.put(i * PANEL + x, PANEL / 2 - v * (PANEL / 2 - 2) / 128, 0x40F080);
        }
    }
    return image;
}

// The addend turns silence into -300 dB instead of minus infinity.
double decibels(double sum_of_squares, uint64_t values)
{
    return 10.0 * std::log10(sum_of_squares / double(values) + 1e-30);
}

} // namespace

void render_split_frame(Player& player, float (*channel_frames)[2], float frame[2])
{
    // Runs once per output frame, ahead of the saved positions; inside the loop below it would
    // move the song on with every solo pass.
    advance_timing(player);
    uint32_t positions[MAX_SPLIT_CHANNELS];
    float gains[MAX_SPLIT_CHANNELS][2];
    int count = std::min<int>(player.channel_count, MAX_SPLIT_CHANNELS);
    for (int c = 0; c < count; c++) {
        positions[c] = player.channels[c].position;
        gains[c][0] = player.channels[c].left_gain;
        gains[c][1] = player.channels[c].right_gain;
    }
    // Mixing moves only the play positions, so each channel is mixed alone from the same
    // positions, and then the whole frame once more with every gain back in place.
    for (int solo = 0; solo <= count; solo++) {
        // With two channels the passes are channel 0, channel 1, then both. The full pass has to
        // come last: it leaves the real gains in place and the positions one frame on, ready for
        // the next call.
        for (int c = 0; c < count; c++) {
            bool audible = solo == count || c == solo;
            player.channels[c].position = positions[c];
            player.channels[c].left_gain = audible ? gains[c][0] : 0.0f;
            player.channels[c].right_gain = audible ? gains[c][1] : 0.0f;
        }
        float* out = solo == count ? frame : channel_frames[solo];
        out[0] = out[1] = 0.0f;
        mix_frame(player, out);
    }
}

// The order matters: write_previews saves the spectrogram, lanes and samples to entries 0, 1 and
// 2, and make-module checks the same list for clashes before it starts.
std::vector<std::string> preview_paths(const std::string& dir)
{
    return {dir + "/module-spectrogram.png", dir + "/module-channels.png",
            dir + "/module-samples.png"};
}

std::string write_previews(const std::vector<uint8_t>& file, const std::string& dir,
                           std::string& summary)
{
    LoadResult loaded = load_player(file.data(), file.size());
    if (!loaded.player) return std::string("the module does not load: ") + loaded.reason;
    Player& player = *loaded.player;
    start_playback(player);
    uint64_t frames = first_pass_frames(player);
    int channels = std::min<int>(player.channel_count, MAX_SPLIT_CHANNELS);

    // The extra last entry, at index channels, holds the mix; waveform_lanes relies on it being
    // last.
    std::vector<std::vector<float>> lanes(channels + 1, std::vector<float>(frames));
    std::vector<double> squares(channels + 1, 0.0);
    std::vector<size_t> pattern_starts;
    uint16_t position = load_order_position(player);
    float split[MAX_SPLIT_CHANNELS][2];
    float frame[2];
    for (uint64_t n = 0; n < frames; n++) {
        render_split_frame(player, split, frame);
        // Only a change from the previous position is noted, so a pattern repeated in the next
        // order slot still gets its line.
        if (load_order_position(player) != position) {
            position = load_order_position(player);
            pattern_starts.push_back(n);
        }
        for (int c = 0; c <= channels; c++) {
            const float* out = c == channels ? frame : split[c];
            lanes[c][n] = 0.5f * (out[0] + out[1]);
            // Left and right are squared apart so that opposite sides do not cancel: 0.2 and -0.2
            // average to 0 in the lane but still add 0.08 here. The two values per frame are why
            // the levels divide by 2 * frames.
            squares[c] += double(out[0]) * out[0] + double(out[1]) * out[1];
        }
    }
    // The player can go here because everything below works from the collected lanes and sums.
    free_player(loaded.player);

    char line[64];
    std::snprintf(line, sizeof line, "first pass %.2f s, RMS dBFS: mix %.1f", frames / 48000.0,
                  decibels(squares[channels], 2 * frames));
    summary = line;
    for (int c = 0; c < channels; c++) {
        std::snprintf(line, sizeof line, ", channel %d %.1f", c + 1,
                      decibels(squares[c], 2 * frames));
        summary += line;
    }

    const std::vector<std::string> paths = preview_paths(dir);
    // Saving stops at the first failure, leaving earlier pictures on disk; the summary is already
    // filled by then.
    if (!spectrogram(lanes[channels]).save(paths[0]) ||
        !waveform_lanes(lanes, pattern_starts).save(paths[1]) || !sample_shapes().save(paths[2]))
        return "cannot write the previews into " + dir;
    return "";
}
