// Rules that the sizing pass and the loaders share, so that both walk the data alike: the
// layout of each format's fields, and the walks and sample shapes read from them.
#pragma once

#include <cstdint>

#include "byte_reader.h"
#include "module.h"

// Lengths of a sample in frames, after loop normalisation, and its bytes in the file.
struct SampleShape {
    uint32_t length;
    uint32_t loop_length;
    uint32_t byte_length;
    bool ping_pong;
    bool sixteen_bit;
};

// Gives a cell its internal effect and parameter; the converters read as tables with it.
inline void set_effect(PatternSlot& cell, uint8_t effect, uint8_t param)
{
    cell.effect = effect;
    cell.param = param;
}

// Shared by the XM and MOD loaders: commands 0..F as both formats write them.
void convert_classic_effect(PatternSlot& cell);
// Turns an envelope off, or drops its sustain or loop, where the points do not allow them.
void validate_envelope(Envelope& envelope, uint8_t type);

// ---- XM ----

// File header; the header size counts from its own field.
constexpr uint64_t XM_ID_TEXT_AT = 0;  // "Extended Module: "
constexpr uint64_t XM_ID_MARK_AT = 37; // 0x1A
constexpr uint64_t XM_VERSION_AT = 58; // 0x0104
constexpr uint64_t XM_HEADER_SIZE_AT = 60;
constexpr uint64_t XM_SONG_LENGTH_AT = 64;
constexpr uint64_t XM_RESTART_AT = 66;
constexpr uint64_t XM_CHANNELS_AT = 68;
constexpr uint64_t XM_PATTERNS_AT = 70;
constexpr uint64_t XM_INSTRUMENTS_AT = 72;
constexpr uint64_t XM_FLAGS_AT = 74; // bit 0: linear frequency scale
constexpr uint64_t XM_SPEED_AT = 76;
constexpr uint64_t XM_BPM_AT = 78;
constexpr uint64_t XM_ORDERS_AT = 80;

// Pattern header, from the pattern's start; its length counts from the same start.
constexpr uint64_t XM_PATTERN_ROWS_AT = 5;
constexpr uint64_t XM_PATTERN_PACKED_SIZE_AT = 7;

// Instrument header, from the instrument's start; its size counts from the same start.
constexpr uint64_t XM_INSTRUMENT_SAMPLES_AT = 27;
constexpr uint64_t XM_SAMPLE_MAP_AT = 33;
constexpr uint64_t XM_VIBRATO_TYPE_AT = 235;
constexpr uint64_t XM_VIBRATO_SWEEP_AT = 236;
constexpr uint64_t XM_VIBRATO_DEPTH_AT = 237;
constexpr uint64_t XM_VIBRATO_RATE_AT = 238;
constexpr uint64_t XM_FADEOUT_AT = 239;

// Sample header: always this long, whatever the instrument header says.
constexpr uint64_t XM_SAMPLE_HEADER_SIZE = 40;
constexpr uint64_t XM_SAMPLE_LENGTH_AT = 0;
constexpr uint64_t XM_SAMPLE_LOOP_START_AT = 4;
constexpr uint64_t XM_SAMPLE_LOOP_LENGTH_AT = 8;
constexpr uint64_t XM_SAMPLE_VOLUME_AT = 12;
constexpr uint64_t XM_SAMPLE_FINETUNE_AT = 13;
constexpr uint64_t XM_SAMPLE_TYPE_AT = 14;
constexpr uint64_t XM_SAMPLE_PANNING_AT = 15;
constexpr uint64_t XM_SAMPLE_RELATIVE_NOTE_AT = 16;
constexpr uint8_t XM_SAMPLE_LOOP_KIND = 3; // type bits: 0 no loop, 1 forward, 2 ping-pong
constexpr uint8_t XM_SAMPLE_PING_PONG = 2;
constexpr uint8_t XM_SAMPLE_16_BIT = 0x10; // a type bit

// Where the first pattern starts, and the span of one pattern in the file.
uint64_t xm_first_pattern(const ByteReader& reader);
uint64_t xm_pattern_span(const ByteReader& reader, uint64_t at);
// Rows of the pattern at `at` as stored; a pattern without packed data has 64 rows.
uint16_t xm_pattern_rows(const ByteReader& reader, uint64_t at);
// Sample count of the instrument at `at`; read from its fixed offset even when the
// instrument header declares itself shorter.
uint16_t xm_instrument_sample_count(const ByteReader& reader, uint64_t at);
SampleShape xm_sample_shape(const ByteReader& reader, uint64_t header);

// ---- MOD ----

constexpr int MOD_SAMPLES = 31;
constexpr int MOD_ROWS = 64;
constexpr int MOD_ORDER_ENTRIES = 128;
constexpr uint64_t MOD_CELL_BYTES = 4;

constexpr uint64_t MOD_SAMPLES_AT = 20;
constexpr uint64_t MOD_SONG_LENGTH_AT = 950;
constexpr uint64_t MOD_RESTART_AT = 951;
constexpr uint64_t MOD_ORDERS_AT = 952;
constexpr uint64_t MOD_SIGNATURE_AT = 1080;
constexpr uint64_t MOD_PATTERNS_AT = 1084;

// Sample header, from its start in the table; lengths count 16-bit words.
constexpr uint64_t MOD_SAMPLE_HEADER_SIZE = 30;
constexpr uint64_t MOD_SAMPLE_LENGTH_AT = 22;
constexpr uint64_t MOD_SAMPLE_FINETUNE_AT = 24;
constexpr uint64_t MOD_SAMPLE_VOLUME_AT = 25;
constexpr uint64_t MOD_SAMPLE_LOOP_START_AT = 26;
constexpr uint64_t MOD_SAMPLE_LOOP_LENGTH_AT = 28;

SampleShape mod_sample_shape(const ByteReader& reader, int sample);
// Channel count from the signature; 0 for an unknown signature.
uint8_t mod_channel_count(const ByteReader& reader, bool* flt8);

// ---- S3M ----

constexpr int S3M_CHANNELS = 32;
constexpr int S3M_ROWS = 64;

// File header.
constexpr uint64_t S3M_TYPE_AT = 29; // 0x10, then two zero bytes
constexpr uint64_t S3M_ORDER_COUNT_AT = 32;
constexpr uint64_t S3M_INSTRUMENT_COUNT_AT = 34;
constexpr uint64_t S3M_PATTERN_COUNT_AT = 36;
constexpr uint64_t S3M_FLAGS_AT = 38; // bit 6: fast volume slides
constexpr uint64_t S3M_TRACKER_VERSION_AT = 40;
constexpr uint64_t S3M_SAMPLE_FORMAT_AT = 42; // 1: signed samples
constexpr uint64_t S3M_ID_AT = 44;            // "SCRM"
constexpr uint64_t S3M_GLOBAL_VOLUME_AT = 48;
constexpr uint64_t S3M_SPEED_AT = 49;
constexpr uint64_t S3M_TEMPO_AT = 50;
constexpr uint64_t S3M_MASTER_VOLUME_AT = 51; // bit 7: stereo
constexpr uint64_t S3M_PAN_MARKER_AT = 53;    // 0xFC: a pan table follows the pointers
constexpr uint64_t S3M_CHANNEL_SETTINGS_AT = 64;
constexpr uint64_t S3M_ORDERS_AT = 96; // then the instrument and pattern pointers

// Instrument header, which holds one sample, from 16 times its pointer.
constexpr uint64_t S3M_SAMPLE_TYPE_AT = 0; // 1: a sample
constexpr uint64_t S3M_SAMPLE_DATA_HIGH_AT = 13;
constexpr uint64_t S3M_SAMPLE_DATA_LOW_AT = 14;
constexpr uint64_t S3M_SAMPLE_LENGTH_AT = 16;
constexpr uint64_t S3M_SAMPLE_LOOP_BEGIN_AT = 20;
constexpr uint64_t S3M_SAMPLE_LOOP_END_AT = 24;
constexpr uint64_t S3M_SAMPLE_VOLUME_AT = 28;
constexpr uint64_t S3M_SAMPLE_FLAGS_AT = 31;
constexpr uint64_t S3M_SAMPLE_C2_SPEED_AT = 32;
constexpr uint8_t S3M_SAMPLE_LOOPS = 1;  // a flags bit
constexpr uint8_t S3M_SAMPLE_16_BIT = 4; // a flags bit

// The leading byte of a packed cell: the channel, and what follows.
constexpr uint8_t S3M_CHANNEL_MASK = 0x1F;
constexpr uint8_t S3M_NOTE = 0x20; // note and instrument
constexpr uint8_t S3M_VOLUME = 0x40;
constexpr uint8_t S3M_COMMAND = 0x80; // command and parameter

constexpr uint8_t S3M_UNMAPPED = 0xFF;

// The order list's playable entries: 255 ends the list and 254 is skipped. Stores the
// first MAX_ORDERS of them and returns their count, which stops at MAX_ORDERS + 1.
uint32_t s3m_orders(const ByteReader& reader, uint8_t orders[MAX_ORDERS]);
uint64_t s3m_instrument_header(const ByteReader& reader, int instrument);
// Where the pointer tables lie, and where a pattern starts (0: a pattern without data).
uint64_t instrument_pointers(const ByteReader& reader);
uint64_t pattern_pointers(const ByteReader& reader);
uint64_t s3m_pattern_offset(const ByteReader& reader, int pattern);
// Output channel per channel setting 0..15 (S3M_UNMAPPED when unused); returns the count.
uint8_t s3m_channel_map(const ByteReader& reader, uint8_t map[16]);

// A sample as its instrument header gives it: the frames sizing counts and the length and
// loop the loader stores. Sizing halves a 16-bit sample's byte counts before comparing
// them, the loader after; for odd counts that can differ, and the loader keeps the smaller.
struct S3mSampleShape {
    uint32_t sized_frames; // 0 when the header holds no sample
    uint32_t length;
    uint32_t loop_length;
    bool sixteen_bit;
};
S3mSampleShape s3m_sample_shape(const ByteReader& reader, uint64_t header);
