// The instruments' samples, synthesised from short recipes. Only +, -, *, / and floor
// are used (no libm transcendentals), so every machine computes the same bytes.
#include <cmath>

#include "make_module.h"

// Lengths, loops and tuning are what the intro's loader is built to expect. The drums are
// one-shots; sample 5 is a bass cycle after two lead-in frames; 6 to 9 are single cycles
// whose length makes C-4 sound as C (32 frames: C4, 16 frames: C5).
const InstrumentRecipe INSTRUMENT_RECIPES[INSTRUMENT_COUNT] = {
    {"kick", 1964, 0, 0, -20, 0, 0, {}},
    {"snare", 2154, 0, 0, -20, 0, 0, {}},
    {"hat", 1338, 0, 0, -20, 0, 0, {}},
    {"tom", 1218, 0, 0, -20, 0, 0, {}},
    {"bass", 144, 2, 142, -20, 2, 2, {{0, 64}, {30, 40}}},
    {"square", 32, 0, 32, -4, 0, 3, {{0, 64}, {8, 38}, {60, 24}}},
    {"pulse", 16, 0, 16, -4, 0, 3, {{0, 64}, {6, 52}, {90, 40}}},
    {"saw", 32, 0, 32, 12, 0, 2, {{0, 64}, {120, 36}}},
    {"triangle", 16, 0, 16, -4, 0, 0, {}},
};

namespace {

// Rates at which the score plays each drum most of the time (C-4, C-5, C-6 at the
// samples' finetune); the recipes are timed in seconds at these rates.
constexpr double RATE_C4 = 8363.0;
constexpr double RATE_C5 = 16726.0;
constexpr double RATE_C6 = 33452.0;

// sin(2 pi turns) by a Taylor series on a quarter period.
double sine(double turns)
{
    double t = turns - std::floor(turns);
    if (t >= 0.5) t -= 1.0;
    if (t > 0.25) t = 0.5 - t;
    if (t < -0.25) t = -0.5 - t;
    double x = t * 6.283185307179586;
    double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 8; n++) {
        term = -term * x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// e^(-x) for x >= 0: halve the argument until it is small, sum the series, square back.
double decay(double x)
{
    int halvings = 0;
    while (x > 0.5) {
        x *= 0.5;
        halvings++;
    }
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 14; n++) {
        term = -term * x / double(n);
        sum += term;
    }
    for (int i = 0; i < halvings; i++)
        sum *= sum;
    return sum;
}

// White noise in -1..1 from a 32-bit xorshift generator with a fixed seed per drum.
struct Noise {
    uint32_t state;
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

// Cubic soft clip, flat at +-1 from +-1.5 on: drums get punch without hard edges.
double soft_clip(double v)
{
    if (v > 1.5) return 1.0;
    if (v < -1.5) return -1.0;
    return v - v * v * v / 6.75;
}

// Scales to the given peak, fades a one-shot's last tenth to silence and rounds to 8 bits.
std::vector<int8_t> finish(const std::vector<double>& wave, double peak, bool fade_tail)
{
    double highest = 0.0;
    for (double v : wave)
        highest = std::fmax(highest, std::fabs(v));
    double scale = highest > 0.0 ? peak * 127.0 / highest : 0.0;
    size_t fade = fade_tail ? wave.size() / 10 : 0;
    std::vector<int8_t> frames(wave.size());
    for (size_t n = 0; n < wave.size(); n++) {
        double v = wave[n] * scale;
        size_t left = wave.size() - n;
        if (left <= fade) v *= double(left - 1) / double(fade);
        v = std::fmin(127.0, std::fmax(-127.0, std::floor(v + 0.5)));
        frames[n] = static_cast<int8_t>(v);
    }
    return frames;
}

// A sine whose pitch falls from start + sweep Hz to start Hz, with a click of noise.
std::vector<double> kick(uint32_t length)
{
    Noise noise{0x6B1C4D3Au};
    std::vector<double> wave(length);
    double phase = 0.0;
    for (uint32_t n = 0; n < length; n++) {
        double t = n / RATE_C4;
        phase += (46.0 + 140.0 * decay(t / 0.022)) / RATE_C4;
        double body = sine(phase) * decay(t / 0.18);
        double click = noise.next() * decay(t / 0.0025) * 0.45;
        wave[n] = soft_clip(2.2 * (body + click));
    }
    return wave;
}

// Two body partials under brightened noise that rings a little longer.
std::vector<double> snare(uint32_t length)
{
    Noise noise{0x2F6E2B17u};
    std::vector<double> wave(length);
    double previous = 0.0;
    for (uint32_t n = 0; n < length; n++) {
        double t = n / RATE_C5;
        double body = (0.7 * sine(185.0 * t) + 0.3 * sine(330.0 * t)) * decay(t / 0.03);
        double white = noise.next();
        double bright = white - 0.65 * previous;
        previous = white;
        wave[n] = soft_clip(1.8 * (0.6 * body + 0.7 * bright * decay(t / 0.055)));
    }
    return wave;
}

// Six detuned squares (the metallic part) and noise, both differentiated to keep only
// the top of the spectrum, with a fast decay.
std::vector<double> hat(uint32_t length)
{
    constexpr double PARTIALS[6] = {1047.0, 1481.0, 1799.0, 2533.0, 3221.0, 4006.0};
    Noise noise{0x51ED270Bu};
    std::vector<double> wave(length);
    double previous = 0.0;
    for (uint32_t n = 0; n < length; n++) {
        double t = n / RATE_C6;
        double metal = 0.0;
        for (double f : PARTIALS)
            metal += sine(f * t) >= 0.0 ? 1.0 : -1.0;
        double raw = 0.12 * metal + noise.next();
        wave[n] = (raw - previous) * decay(t / 0.011);
        previous = raw;
    }
    return wave;
}

// A short pitched drum for fills; the score plays it on several notes.
std::vector<double> tom(uint32_t length)
{
    Noise noise{0x0DDC0FFEu};
    std::vector<double> wave(length);
    double phase = 0.0;
    for (uint32_t n = 0; n < length; n++) {
        double t = n / RATE_C4;
        phase += (150.0 + 90.0 * decay(t / 0.03)) / RATE_C4;
        double body = sine(phase) * decay(t / 0.07);
        wave[n] = soft_clip(1.4 * (body + noise.next() * decay(t / 0.004) * 0.3));
    }
    return wave;
}

// One cycle of a bass between a saw and a square: every harmonic up to the 24th at 1/k,
// even ones softer, rolled off above the 12th so the low notes stay round.
std::vector<double> bass_cycle(uint32_t cycle)
{
    std::vector<double> wave(cycle);
    for (uint32_t n = 0; n < cycle; n++) {
        double sum = 0.0;
        for (int k = 1; k <= 24; k++) {
            double weight = (k % 2 ? 1.0 : 0.55) / (1.0 + (k / 12.0) * (k / 12.0));
            sum += weight / k * sine(double(k) * n / cycle);
        }
        wave[n] = sum;
    }
    return wave;
}

// Frames 0 and 1 lead into the loop with the cycle's last two frames, so there is no step.
std::vector<double> bass(const InstrumentRecipe& recipe)
{
    std::vector<double> cycle = bass_cycle(recipe.loop_length);
    std::vector<double> wave(cycle.end() - recipe.loop_start, cycle.end());
    wave.insert(wave.end(), cycle.begin(), cycle.end());
    return wave;
}

std::vector<double> chip_wave(int index, uint32_t length)
{
    std::vector<double> wave(length);
    for (uint32_t n = 0; n < length; n++) {
        double phase = (n + 0.5) / length;
        switch (index) {
        case 5: wave[n] = phase < 0.5 ? 1.0 : -1.0; break;            // square
        case 6: wave[n] = phase < 0.25 ? 1.0 : -1.0 / 3.0; break;     // 25% pulse, no DC
        case 7: wave[n] = 1.0 - 2.0 * phase; break;                   // falling saw
        default: wave[n] = 4.0 * std::fabs(phase - 0.5) - 1.0; break; // triangle
        }
    }
    return wave;
}

// Peak level of each sample, out of 127: the mix balance starts here.
constexpr double PEAKS[INSTRUMENT_COUNT] = {1.0, 1.0, 1.0, 1.0, 0.75, 0.6, 1.0, 0.85, 0.85};

} // namespace

std::vector<int8_t> synthesise_sample(int index)
{
    const InstrumentRecipe& recipe = INSTRUMENT_RECIPES[index];
    switch (index) {
    case 0: return finish(kick(recipe.length), PEAKS[index], true);
    case 1: return finish(snare(recipe.length), PEAKS[index], true);
    case 2: return finish(hat(recipe.length), PEAKS[index], true);
    case 3: return finish(tom(recipe.length), PEAKS[index], true);
    case 4: return finish(bass(recipe), PEAKS[index], false);
    default: return finish(chip_wave(index, recipe.length), PEAKS[index], false);
    }
}
