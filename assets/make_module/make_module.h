// make-module: packs the score of the built-in module and the synthesised samples into
// the XM file byte for byte, and draws previews of how the result sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "module/model.h"

// One cell as the score writes it, with XM's own note and effect numbers.
struct ScoreCell {
    uint8_t note;       // 0 none, 1..96 C-0..B-7, 97 key off
    uint8_t instrument; // 1-based, 0 none
    uint8_t volume;     // raw volume-column byte
    uint8_t effect;     // XM effect number: 0..15 for 0..F, 16 and up for G..Z
    uint8_t param;
};

struct ScorePattern {
    uint16_t rows;
    std::vector<ScoreCell> cells; // row-major, rows * channels
};

struct Score {
    std::string title;
    uint8_t channels;
    uint8_t speed;
    uint8_t bpm;
    uint8_t restart;
    uint32_t file_size; // pad the file to this many bytes; 0 leaves it as packed
    std::vector<uint8_t> orders;
    std::vector<ScorePattern> patterns;
};

// Reads the score text. Returns "" on success, else "line N: what is wrong".
std::string parse_score(const std::string& text, Score& score);

// How each instrument's one sample is made and played.
struct InstrumentRecipe {
    const char* name;
    uint32_t length;      // frames
    uint32_t loop_start;  // frames
    uint32_t loop_length; // frames; 0 = one-shot
    int8_t finetune;      // in the file's 1/128 semitone
    int8_t relative_note;
    uint8_t envelope_points; // 0 = no volume envelope
    EnvelopePoint envelope[3];
};

constexpr int INSTRUMENT_COUNT = 9;
extern const InstrumentRecipe INSTRUMENT_RECIPES[INSTRUMENT_COUNT];

// The sample frames of instrument number index + 1, as signed 8-bit values.
std::vector<int8_t> synthesise_sample(int index);

// Writes the whole XM file. Returns "" on success, else why the score does not fit.
std::string write_xm(const Score& score, std::vector<uint8_t>& file);

// One output frame split by channel: channel_frames holds channel_count (left, right)
// pairs, what each channel added; frame is the whole mix, exactly as render_frame makes it.
void render_split_frame(Player& player, float (*channel_frames)[2], float frame[2]);

// The previews' files in dir.
std::vector<std::string> preview_paths(const std::string& dir);
// Renders the first pass of the song and writes PNG previews into dir, and a line of
// levels into summary. Returns "" on success, else what went wrong.
std::string write_previews(const std::vector<uint8_t>& file, const std::string& dir,
                           std::string& summary);
