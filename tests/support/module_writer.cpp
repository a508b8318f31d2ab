// Byte-level writers of the three tracker formats, laid out the way the files are.
#include "support/module_writer.h"

#include <algorithm>

#include <gtest/gtest.h>

// Builds XM, MOD and S3M files in memory from plain structs, and checks the players that the
// engine makes of such files. Each write function puts its header fields at fixed offsets, then
// appends patterns, instruments and samples in file order, and the XM and S3M writers can also
// report where those parts landed. The structs are written as given, without validation, so a test
// can describe a malformed file as easily as a good one. The small song functions fill those
// structs with complete songs. The load functions turn bytes into a LoadedModule, which owns its
// player, and expect_model_invariants walks that player and reports what breaks the engine's
// rules.
void put_text(Bytes& bytes, size_t at, const std::string& text)
{
    for (size_t i = 0; i < text.size(); i++)
        put_u8(bytes, at + i, static_cast<uint8_t>(text[i]));
}

// Appends exactly length bytes of data, cut or padded with zeros.
static void append_sized(Bytes& out, const Bytes& data, size_t length)
{
    // The declared length wins over the data: 10 bytes with length 16 give 10 bytes and 6 zeros,
    // and no data at all gives silence of the declared length.
    size_t kept = std::min(data.size(), length);
    out.insert(out.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(kept));
    out.resize(out.size() + (length - kept), 0);
}

// ---- XM ----

void xm_packed_cell(Bytes& out, const XmCell& cell)
{
    // The order of this array is the format's order: bit i of the mask says that fields[i]
    // follows. Swapping two entries would corrupt both the mask and the byte order.
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    uint8_t mask = 0x80;
    for (int i = 0; i < 5; i++)
        if (fields[i] != 0) mask = static_cast<uint8_t>(mask | 1 << i);
    // Bit 7 is set even for an empty cell, which becomes the single byte 0x80. The cell {49, 1,
    // 0x40, 0, 0x37} gives the mask 0x97 and then four bytes, the zero effect being left out.
    out.push_back(mask);
    for (int i = 0; i < 5; i++)
        if (fields[i] != 0) out.push_back(fields[i]);
}

// No mask byte is written, so a reader knows this form by the clear top bit of the first byte. The
// note must therefore stay below 0x80.
void xm_unpacked_cell(Bytes& out, const XmCell& cell)
{
    out.insert(out.end(), {cell.note, cell.instrument, cell.volume, cell.effect, cell.param});
}

// Cells carry no position in the file, so the caller gives them row by row, one for every channel,
// with zero cells where nothing happens.
Bytes xm_pack(const std::vector<XmCell>& cells)
{
    Bytes out;
    for (const XmCell& cell : cells)
        xm_packed_cell(out, cell);
    return out;
}

static void write_xm_envelope_points(Bytes& header, size_t at, const XmEnvelope& envelope)
{
    // All twelve slots are written whatever point_count says, as the file reserves 48 bytes for
    // each envelope: the volume points fill 129 to 176 and the panning points 177 to 224.
    for (int i = 0; i < 12; i++) {
        put_u16le(header, at + 4 * i, envelope.points[i][0]);
        put_u16le(header, at + 4 * i + 2, envelope.points[i][1]);
    }
}

// The header is laid out at full size first and only then fitted to header_size, so the fixed
// offsets can be written without checking how short the instrument wants to be.
static Bytes xm_instrument_header(const XmInstrument& instrument)
{
    Bytes header(XM_INSTRUMENT_HEADER_SIZE, 0);
    put_u32le(header, 0, instrument.header_size);
    put_text(header, 4, "instrument");
    put_u16le(header, 27, static_cast<uint16_t>(instrument.samples.size()));
    put_u32le(header, 29, XM_SAMPLE_HEADER_SIZE);
    for (int i = 0; i < 96; i++)
        header[33 + i] = instrument.sample_map[i];
    write_xm_envelope_points(header, 129, instrument.volume_envelope);
    write_xm_envelope_points(header, 177, instrument.panning_envelope);
    header[225] = instrument.volume_envelope.point_count;
    header[226] = instrument.panning_envelope.point_count;
    header[227] = instrument.volume_envelope.sustain;
    header[228] = instrument.volume_envelope.loop_start;
    header[229] = instrument.volume_envelope.loop_end;
    header[230] = instrument.panning_envelope.sustain;
    header[231] = instrument.panning_envelope.loop_start;
    header[232] = instrument.panning_envelope.loop_end;
    header[233] = instrument.volume_envelope.type;
    header[234] = instrument.panning_envelope.type;
    header[235] = instrument.vibrato_type;
    header[236] = instrument.vibrato_sweep;
    header[237] = instrument.vibrato_depth;
    header[238] = instrument.vibrato_rate;
    put_u16le(header, 239, instrument.fadeout);
    // A smaller header_size cuts off the tail and a larger one pads with zeros. At 29 bytes the
    // header ends just after the sample count at offsets 27 and 28.
    header.resize(instrument.header_size, 0);
    return header;
}

// Length and loop fields count bytes, not frames, so a 16-bit sample of 32 frames has length 64.
// The signed fields are stored as two's complement: a finetune of -20 becomes 0xEC.
static Bytes xm_sample_header(const XmSample& sample)
{
    Bytes header(XM_SAMPLE_HEADER_SIZE, 0);
    put_u32le(header, 0, sample.length);
    put_u32le(header, 4, sample.loop_start);
    put_u32le(header, 8, sample.loop_length);
    header[12] = sample.volume;
    header[13] = static_cast<uint8_t>(sample.finetune);
    header[14] = sample.type;
    header[15] = sample.panning;
    header[16] = static_cast<uint8_t>(sample.relative_note);
    put_text(header, 18, "sample");
    return header;
}

// Layout may be null. When given, it receives the offset of each pattern and instrument and the
// end of the file, so that a test can patch or cut the bytes at a known place.
Bytes write_xm(const XmModule& module, XmLayout* layout)
{
    Bytes out;
    put_text(out, 0, "Extended Module: ");
    put_text(out, 17, "test module");
    put_u8(out, 37, 0x1A);
    put_text(out, 38, "module writer");
    put_u16le(out, 58, 0x0104);
    put_u32le(out, XM_HEADER_SIZE_AT, module.header_size);
    put_u16le(out, XM_SONG_LENGTH_AT, module.song_length);
    put_u16le(out, XM_RESTART_AT, module.restart_position);
    put_u16le(out, XM_CHANNELS_AT, module.channels);
    put_u16le(out, XM_PATTERNS_AT, static_cast<uint16_t>(module.patterns.size()));
    put_u16le(out, XM_INSTRUMENTS_AT, static_cast<uint16_t>(module.instruments.size()));
    put_u16le(out, 74, module.flags);
    put_u16le(out, 76, module.tempo);
    put_u16le(out, 78, module.bpm);
    for (int i = 0; i < 256; i++)
        put_u8(out, XM_ORDERS_AT + i, module.orders[i]);
    // The header size counts from its own field, not from the start of the file. A small value
    // cuts into the order table just written, and a large one adds zeros before the first pattern.
    out.resize(XM_HEADER_SIZE_AT + module.header_size, 0);

    XmLayout where;
    for (const XmPattern& pattern : module.patterns) {
        where.pattern_at.push_back(out.size());
        Bytes header(pattern.header_length, 0);
        put_u32le(header, 0, pattern.header_length);
        put_u16le(header, 5, pattern.rows);
        put_u16le(header, 7, static_cast<uint16_t>(pattern.packed.size()));
        // A header_length below 9 cannot hold the row count and packed size, and writing them made
        // the header longer again. This second resize restores the stated length, so the packed
        // cells start where the header says.
        header.resize(pattern.header_length, 0);
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), pattern.packed.begin(), pattern.packed.end());
    }
    for (const XmInstrument& instrument : module.instruments) {
        where.instrument_at.push_back(out.size());
        Bytes header = xm_instrument_header(instrument);
        out.insert(out.end(), header.begin(), header.end());
        for (const XmSample& sample : instrument.samples) {
            Bytes sample_header = xm_sample_header(sample);
            out.insert(out.end(), sample_header.begin(), sample_header.end());
        }
        // A separate loop is needed because the format puts all sample headers of an instrument
        // before the first sample's data. With data_missing the header still claims its length
        // while no bytes follow.
        for (const XmSample& sample : instrument.samples)
            if (!sample.data_missing) append_sized(out, sample.data, sample.length);
    }
    where.end = out.size();
    if (layout) *layout = where;
    return out;
}

// Each byte is the difference from the frame before, modulo 256, starting from 0. The frames 0,
// 100, -100 become 0, 100, 56, and a reader adding with the same wrap gets 100 + 56 = 156, which
// is -100 as a signed byte.
Bytes xm_delta8(const std::vector<int8_t>& frames)
{
    Bytes out;
    uint8_t previous = 0;
    for (int8_t frame : frames) {
        uint8_t value = static_cast<uint8_t>(frame);
        out.push_back(static_cast<uint8_t>(value - previous)); // wraps, as the format intends
        previous = value;
    }
    return out;
}

// The differences wrap modulo 65536 and go out low byte first: a step from 0 to 300 is 0x012C,
// stored as 0x2C, 0x01.
Bytes xm_delta16(const std::vector<int16_t>& frames)
{
    Bytes out;
    uint16_t previous = 0;
    for (int16_t frame : frames) {
        uint16_t value = static_cast<uint16_t>(frame);
        uint16_t delta = static_cast<uint16_t>(value - previous);
        out.push_back(static_cast<uint8_t>(delta));
        out.push_back(static_cast<uint8_t>(delta >> 8));
        previous = value;
    }
    return out;
}

// ---- MOD ----

Bytes write_mod(const ModModule& module)
{
    // The whole header exists as zeros before any field is set, so sample names and unused slots
    // need no code of their own.
    Bytes out(MOD_PATTERNS_AT, 0);
    put_text(out, 0, "test module");
    for (int i = 0; i < 31; i++) {
        const ModSample& sample = module.samples[i];
        size_t at = MOD_SAMPLES_AT + MOD_SAMPLE_HEADER_SIZE * i;
        put_u16be(out, at + 22, sample.length_words);
        put_u8(out, at + 24, sample.finetune);
        put_u8(out, at + 25, sample.volume);
        put_u16be(out, at + 26, sample.loop_start_words);
        put_u16be(out, at + 28, sample.loop_length_words);
    }
    out[MOD_SONG_LENGTH_AT] = module.song_length;
    out[MOD_SONG_LENGTH_AT + 1] = module.restart_position;
    for (int i = 0; i < 128; i++)
        out[MOD_ORDERS_AT + i] = module.orders[i];
    put_text(out, MOD_SIGNATURE_AT, module.signature);
    // Drops whatever a long signature wrote beyond the header, so that pattern data starts at
    // MOD_PATTERNS_AT for any signature text.
    out.resize(MOD_PATTERNS_AT, 0);

    size_t cells_per_pattern = 64 * static_cast<size_t>(module.channels);
    for (const std::vector<ModCell>& pattern : module.patterns) {
        // The pattern size is fixed by the channel count, not by the vector: missing cells become
        // empty ones and surplus cells are ignored.
        for (size_t i = 0; i < cells_per_pattern; i++) {
            ModCell cell = i < pattern.size() ? pattern[i] : ModCell{};
            // The instrument number is split over two bytes, its high half sharing a byte with the
            // top four bits of the period. The cell {428, 1, 0x0, 0x47} has period 0x1AC and is
            // stored as 0x01, 0xAC, 0x10, 0x47.
            out.push_back(
                static_cast<uint8_t>((cell.instrument & 0xF0) | (cell.period >> 8 & 0x0F)));
            out.push_back(static_cast<uint8_t>(cell.period));
            out.push_back(
                static_cast<uint8_t>((cell.instrument & 0x0F) << 4 | (cell.effect & 0x0F)));
            out.push_back(cell.param);
        }
    }
    // Sample data comes last, in slot order and with nothing between samples. A reader finds each
    // start by adding up the lengths, so every sample must fill exactly the words its header
    // declares.
    for (const ModSample& sample : module.samples)
        append_sized(out, sample.data, 2 * static_cast<size_t>(sample.length_words));
    return out;
}

// ---- S3M ----

Bytes s3m_pack(const std::vector<S3mEvent>& events)
{
    // Events must be sorted by row. The cursor only moves forward, so an event with a row lower
    // than the one before it would hold back itself and everything after it.
    Bytes out;
    size_t next = 0;
    for (int row = 0; row < 64; row++) {
        for (; next < events.size() && events[next].row == row; next++) {
            const S3mEvent& event = events[next];
            // This byte names the channel and says which fields follow. It must not come out as 0,
            // since that value ends the row, so an event on channel 0 needs at least one flag.
            out.push_back(static_cast<uint8_t>(event.what | (event.channel & 31)));
            if (event.what & S3M_NOTE) out.insert(out.end(), {event.note, event.instrument});
            if (event.what & S3M_VOLUME) out.push_back(event.volume);
            if (event.what & S3M_COMMAND) out.insert(out.end(), {event.command, event.param});
        }
        // Every row is closed, including those without events, so an empty list still gives 64
        // zero bytes.
        out.push_back(0);
    }
    return out;
}

static void align_to_paragraph(Bytes& out)
{
    // Rounds up to a multiple of 16 and leaves an aligned size alone: 97 becomes 112, while 96
    // stays 96.
    out.resize((out.size() + 15) / 16 * 16, 0);
}

// File pointers count units of 16 bytes, so the offset must be aligned first or the remainder is
// lost. The result fits 16 bits only for offsets below 1 MiB.
static uint16_t paragraph(size_t offset)
{
    return static_cast<uint16_t>(offset / 16);
}

// Written in passes, because the pointer tables near the start name places that are known only
// later: the tables are reserved as zeros and each entry is filled in when its target is placed.
// Layout may be null.
Bytes write_s3m(const S3mModule& module, S3mLayout* layout)
{
    Bytes out(96, 0);
    put_text(out, 0, "test module");
    out[28] = 0x1A;
    out[29] = 0x10;
    put_u16le(out, S3M_ORDER_COUNT_AT, static_cast<uint16_t>(module.orders.size()));
    put_u16le(out, S3M_INSTRUMENT_COUNT_AT, static_cast<uint16_t>(module.instruments.size()));
    put_u16le(out, S3M_PATTERN_COUNT_AT, static_cast<uint16_t>(module.patterns.size()));
    put_u16le(out, 38, module.flags);
    put_u16le(out, 40, module.tracker_version);
    put_u16le(out, 42, module.sample_format);
    put_text(out, 44, "SCRM");
    out[48] = module.global_volume;
    out[49] = module.speed;
    out[50] = module.tempo;
    out[51] = module.master_volume;
    out[53] = module.pan_marker;
    // All 32 slots are written, and channels without a setting get 0xFF, which marks them as
    // unused.
    for (int i = 0; i < 32; i++)
        out[64 + i] = i < static_cast<int>(module.channel_settings.size())
                          ? module.channel_settings[i]
                          : 0xFF;
    out.insert(out.end(), module.orders.begin(), module.orders.end());
    size_t instrument_pointers = out.size();
    out.resize(out.size() + 2 * module.instruments.size(), 0);
    size_t pattern_pointers = out.size();
    out.resize(out.size() + 2 * module.patterns.size(), 0);
    // The table is present only with this marker value, and it sits directly behind the pattern
    // pointers. It must be added before the first alignment, or the instruments would land in its
    // place.
    if (module.pan_marker == 0xFC) out.insert(out.end(), module.pan_table, module.pan_table + 32);

    S3mLayout where;
    // Space for all instrument headers is taken before any sample data, which keeps the headers
    // together. The next loop returns to each one through instrument_at.
    for (size_t i = 0; i < module.instruments.size(); i++) {
        align_to_paragraph(out);
        where.instrument_at.push_back(out.size());
        put_u16le(out, instrument_pointers + 2 * i, paragraph(out.size()));
        out.resize(out.size() + S3M_INSTRUMENT_HEADER_SIZE, 0);
    }
    for (size_t i = 0; i < module.instruments.size(); i++) {
        const S3mSample& sample = module.instruments[i];
        align_to_paragraph(out);
        size_t at = where.instrument_at[i];
        size_t data_paragraph = out.size() / 16;
        where.sample_data_at.push_back(out.size());
        out[at] = sample.type;
        put_text(out, at + 1, "sample.raw");
        // The data pointer has 24 bits in an unusual order, the top byte first and then the low 16
        // bits little-endian: paragraph 0x12345 is stored as 0x01, 0x45, 0x23.
        out[at + 13] = static_cast<uint8_t>(data_paragraph >> 16);
        put_u16le(out, at + 14, static_cast<uint16_t>(data_paragraph));
        put_u32le(out, at + 16, sample.length);
        put_u32le(out, at + 20, sample.loop_begin);
        put_u32le(out, at + 24, sample.loop_end);
        out[at + 28] = sample.volume;
        out[at + 31] = sample.flags;
        put_u32le(out, at + 32, sample.c2_speed);
        put_text(out, at + 76, "SCRS");
        // Unlike in the XM and MOD writers, the data goes in as it is, neither cut nor padded to
        // the declared length.
        out.insert(out.end(), sample.data.begin(), sample.data.end());
    }
    for (size_t i = 0; i < module.patterns.size(); i++) {
        align_to_paragraph(out);
        where.pattern_at.push_back(out.size());
        put_u16le(out, pattern_pointers + 2 * i, paragraph(out.size()));
        const Bytes& packed = module.patterns[i];
        size_t at = out.size();
        // The stored size includes its own two bytes, so a pattern of 64 empty rows is recorded as
        // 66.
        put_u16le(out, at, static_cast<uint16_t>(packed.size() + 2));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    where.end = out.size();
    if (layout) *layout = where;
    return out;
}

// ---- Small complete songs ----

static std::vector<int8_t> triangle(int frames, int step)
{
    std::vector<int8_t> out;
    int value = 0;
    for (int i = 0; i < frames; i++) {
        out.push_back(static_cast<int8_t>(value));
        value += step;
        // The turn comes one step after the limit is passed, so the peak exceeds 100 and must
        // still fit a signed byte. Step 31 gives 0, 31, 62, 93, 124, 93, and any step up to 27
        // fits. The next value is back inside the limit, so the direction flips only once.
        if (value > 100 || value < -100) step = -step;
    }
    return out;
}

Bytes small_xm_song(XmLayout* layout)
{
    XmModule song;
    song.song_length = 3;
    song.restart_position = 1;
    song.orders[0] = 0;
    song.orders[1] = 1;
    song.orders[2] = 2; // no such pattern: an empty one is appended
    song.tempo = 3;
    song.bpm = 150;

    // Packed and unpacked cells are mixed on purpose in one pattern, since a reader has to tell
    // them apart cell by cell.
    Bytes cells;
    xm_packed_cell(cells, {49, 1, 0x40, 0x0, 0x37});
    xm_unpacked_cell(cells, {61, 3, 0, 0xA, 0x0F});
    xm_packed_cell(cells, {0, 0, 0x62, 0xE, 0x92});
    xm_packed_cell(cells, {54, 1, 0, 0x3, 0x20});
    xm_packed_cell(cells, {97, 0, 0, 0, 0});
    // A note cut with parameter 0 is a form that cell_problem rejects in a loaded model, so this
    // cell exercises the loader's handling of it.
    xm_packed_cell(cells, {0, 0, 0, 0xE, 0xC0});
    xm_packed_cell(cells, {0, 0, 0, 0xF, 0x02});
    xm_packed_cell(cells, {0, 0, 0, 0xD, 0x00});
    song.patterns.push_back({4, cells});
    // No packed bytes at all is the format's short way of storing an empty pattern.
    song.patterns.push_back({16, {}});

    XmInstrument lead;
    // The map is indexed from 0 while notes count from 1, so note 49, the first cell of the song,
    // reads entry 48 and is the lowest note to get the second sample.
    for (int i = 0; i < 96; i++)
        lead.sample_map[i] = i < 48 ? 0 : 1;
    // Type 0x7 switches on the envelope, its sustain point and its loop, whereas 0x1 for the
    // panning envelope below switches on the envelope alone.
    lead.volume_envelope = {{{0, 64}, {4, 32}, {12, 48}}, 3, 1, 1, 2, 0x7};
    lead.panning_envelope = {{{0, 0}, {8, 64}}, 2, 0, 0, 0, 0x1};
    lead.vibrato_type = 1;
    lead.vibrato_sweep = 4;
    lead.vibrato_depth = 8;
    lead.vibrato_rate = 16;
    lead.fadeout = 1024;
    XmSample loop8{.length = 48, .loop_start = 16, .loop_length = 32, .type = 1};
    loop8.data = xm_delta8(triangle(48, 9));
    // These are byte counts of 16-bit data: 64 bytes are 32 frames, and the loop from byte 8 for
    // 40 bytes covers frames 4 to 23. Type 0x12 means 16-bit with a ping-pong loop.
    XmSample ping16{
        .length = 64, .loop_start = 8, .loop_length = 40, .finetune = -20, .type = 0x12};
    std::vector<int16_t> frames;
    // The triangle peaks at 104 with this step, so the largest frame is 20800 and the cast loses
    // nothing.
    for (int8_t v : triangle(32, 13))
        frames.push_back(static_cast<int16_t>(v * 200));
    ping16.data = xm_delta16(frames);
    lead.samples = {loop8, ping16};

    XmInstrument empty;
    // The shortest header that still holds a sample count, here 0. It keeps a numbered place
    // between the other two, so the drum is instrument 3 in the pattern cells.
    empty.header_size = 29;

    XmInstrument drum;
    XmSample hit{.length = 40, .volume = 48, .panning = 64, .relative_note = 12};
    hit.data = xm_delta8(triangle(40, 31));
    drum.samples = {hit};

    song.instruments = {lead, empty, drum};
    return write_xm(song, layout);
}

Bytes small_mod_song()
{
    ModModule song;
    song.song_length = 2;
    song.orders[0] = 0;
    song.orders[1] = 1;
    // Lengths are in words of two bytes: this sample has 64 bytes and loops over bytes 16 to 47.
    song.samples[0] = {.length_words = 32,
                       .finetune = 0x0F,
                       .volume = 64,
                       .loop_start_words = 8,
                       .loop_length_words = 16};
    song.samples[1] = {.length_words = 20, .finetune = 0x01, .volume = 40};
    // The data is made from the declared length, 64 and 40 bytes here, so write_mod neither cuts
    // nor pads it.
    for (ModSample* sample : {&song.samples[0], &song.samples[1]})
        for (int8_t v : triangle(2 * sample->length_words, 17))
            sample->data.push_back(static_cast<uint8_t>(v));
    std::vector<ModCell> first(64 * 4);
    // Cells are indexed as row * 4 + channel: first[6] is row 1, channel 2, and first[9] is row 2,
    // channel 1.
    first[0] = {428, 1, 0x0, 0x47};
    first[1] = {856, 2, 0xC, 0x30};
    first[4] = {0, 0, 0xA, 0x02};
    first[6] = {214, 1, 0x3, 0x10};
    first[9] = {0, 2, 0xE, 0xC2};
    first[12] = {0, 0, 0xF, 0x03};
    std::vector<ModCell> second(64 * 4);
    second[0] = {320, 2, 0x4, 0x46};
    // A jump to order 0 on row 2, so the song repeats from its start and the rest of this pattern
    // is not reached.
    second[8] = {0, 0, 0xB, 0x00};
    song.patterns = {first, second};
    return write_mod(song);
}

Bytes small_flt8_song()
{
    ModModule song;
    song.signature = "FLT8";
    song.song_length = 2;
    // Orders name the first half of a pair in this format, so the second 8-channel pattern is
    // number 2, not 1.
    song.orders[0] = 0;
    song.orders[1] = 2;
    song.samples[0] = {
        .length_words = 16, .volume = 64, .loop_start_words = 0, .loop_length_words = 16};
    for (int8_t v : triangle(32, 25))
        song.samples[0].data.push_back(static_cast<uint8_t>(v));
    // Two 8-channel patterns, each stored as two 4-channel halves.
    for (int half = 0; half < 4; half++) {
        std::vector<ModCell> cells(64 * 4);
        // Each half gets its own period and volume, 428 with 0, then 408 with 16, 388 with 32 and
        // 368 with 48, so that halves joined in the wrong order show up in the cells.
        cells[0] = {static_cast<uint16_t>(428 - 20 * half), 1, 0xC,
                    static_cast<uint8_t>(16 * half)};
        // Row 3, channel 2 of the half. In the second half of a pair that is channel 6 of the full
        // pattern.
        cells[4 * 3 + 2] = {214, 1, 0x0, 0x37};
        song.patterns.push_back(cells);
    }
    return write_mod(song);
}

Bytes small_s3m_song(S3mLayout* layout)
{
    S3mModule song;
    // 254 is a marker that playback skips and 255 ends the song, so the list tests both, along
    // with an entry behind the end mark.
    song.orders = {0, 1, 254, 0, 255, 1};
    song.channel_settings = {0, 8, 1, 40};
    // Declares the sample data as signed, which is how the triangle values are stored below.
    song.sample_format = 1;
    song.speed = 4;
    song.tempo = 140;
    S3mSample loop8{.length = 48, .loop_begin = 16, .loop_end = 48, .flags = 1, .c2_speed = 8000};
    for (int8_t v : triangle(48, 11))
        loop8.data.push_back(static_cast<uint8_t>(v));
    S3mSample plain16{.length = 64, .volume = 50, .flags = 4, .c2_speed = 16726};
    for (int8_t v : triangle(32, 7)) {
        // The 8-bit value moves into the high byte and the low byte is 0: -7 becomes -1792, or
        // 0xF900. The peak of 105 gives 26880, still within 16 bits.
        uint16_t frame = static_cast<uint16_t>(v * 256);
        plain16.data.push_back(static_cast<uint8_t>(frame));
        plain16.data.push_back(static_cast<uint8_t>(frame >> 8));
    }
    // An instrument that is not a sample. It has no data, so only its header takes up space in the
    // file.
    S3mSample adlib{.type = 2, .length = 16};
    song.instruments = {loop8, plain16, adlib};
    // The rows must rise, as s3m_pack requires. D with parameter 0 on row 3 reuses the 0x04 given
    // on the same channel in row 0, and the pair SB0 and SB1 repeats rows 2 to 4 once before the
    // break on row 6.
    song.patterns.push_back(s3m_pack({
        {0, 0, S3M_NOTE | S3M_VOLUME, 0x40, 1, 48},
        {0, 1, S3M_NOTE | S3M_COMMAND, 0x32, 2, 0, s3m_command('D'), 0x04},
        {0, 3, S3M_NOTE | S3M_VOLUME | S3M_COMMAND, 0x40, 1, 10, s3m_command('A'), 2},
        {2, 2, S3M_COMMAND, 0, 0, 0, s3m_command('S'), 0xB0},
        {3, 1, S3M_COMMAND, 0, 0, 0, s3m_command('D'), 0x00},
        {4, 2, S3M_COMMAND, 0, 0, 0, s3m_command('S'), 0xB1},
        {5, 0, S3M_NOTE, 254, 0},
        {6, 0, S3M_COMMAND, 0, 0, 0, s3m_command('C'), 0x00},
    }));
    // The B command on row 8 returns to order 0, which makes the song loop.
    song.patterns.push_back(s3m_pack({
        {0, 0, S3M_NOTE | S3M_COMMAND, 0x45, 2, 0, s3m_command('Q'), 0x03},
        {1, 1, S3M_COMMAND, 0, 0, 0, s3m_command('X'), 0x80},
        {8, 0, S3M_COMMAND, 0, 0, 0, s3m_command('B'), 0x00},
    }));
    return write_s3m(song, layout);
}

// ---- Loading what was written ----

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : player(other.player), reason(other.reason), size(other.size)
{
    // The source gives up the player, so only one of the two destructors frees it.
    other.player = nullptr;
}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept
{
    // Without this test, assigning an object to itself would free its player and then keep the
    // dead pointer.
    if (this != &other) {
        free_player(player);
        player = other.player;
        reason = other.reason;
        size = other.size;
        other.player = nullptr;
    }
    return *this;
}

LoadedModule::~LoadedModule()
{
    // Also runs with a null player, after a move or a failed load, so free_player has to accept
    // null.
    free_player(player);
}

LoadedModule load_bytes(const Bytes& bytes)
{
    LoadedModule loaded;
    // Sizing runs separately so that the caller gets the size figures even when loading fails. On
    // failure load_player's reason replaces the one stored here.
    loaded.reason = size_module(bytes.data(), bytes.size(), loaded.size);
    LoadResult result = load_player(bytes.data(), bytes.size());
    loaded.player = result.player;
    if (result.player == nullptr) {
        loaded.reason = result.reason;
        return loaded;
    }
    const char* ignored = nullptr;
    // The size is passed to a second allocation, which is released at once. The player returned to
    // the test is the one from load_player.
    free_player(allocate_player(loaded.size, &ignored)); // only to learn block_size
    return loaded;
}

// Performs the steps of a load by hand, sizing, allocating and then calling the format's own
// reader, so a test sees what the reader wrote. The player is null if sizing or allocation failed,
// with the cause in reason.
LoadedModule load_without_normalising(const Bytes& bytes)
{
    LoadedModule loaded;
    loaded.reason = size_module(bytes.data(), bytes.size(), loaded.size);
    if (loaded.reason) return loaded;
    loaded.player = allocate_player(loaded.size, &loaded.reason);
    if (loaded.player == nullptr) return loaded;
    Player& player = *loaded.player;
    switch (loaded.size.format) {
    case FORMAT_XM: load_xm(player, bytes.data(), bytes.size(), loaded.size); break;
    case FORMAT_MOD: load_mod(player, bytes.data(), bytes.size(), loaded.size); break;
    case FORMAT_MOD_FLT8:
        load_mod(player, bytes.data(), bytes.size(), loaded.size);
        // Must follow load_mod, because it works on the patterns already read into the player.
        rearrange_flt8(player);
        break;
    case FORMAT_S3M: load_s3m(player, bytes.data(), bytes.size(), loaded.size); break;
    }
    return loaded;
}

// What is wrong with an envelope, or null. Checked in plain code, and reported once,
// because the sweeps over malformed files check thousands of models.
static const char* envelope_problem(const Envelope& envelope)
{
    // An envelope that is off has to be zero throughout, including the points beyond any count, so
    // leftovers from the file cannot pass unnoticed.
    if (envelope.point_count == 0) {
        if (envelope.sustain_point != 0 || envelope.loop_start != 0 || envelope.loop_end != 0)
            return "an envelope that is off keeps a sustain or loop";
        for (const EnvelopePoint& point : envelope.points)
            if (point.tick != 0 || point.value != 0) return "an envelope that is off keeps points";
        return nullptr;
    }
    // Checked before the loops below, which use point_count as an index limit into the fixed array
    // of points.
    if (envelope.point_count < 2 || envelope.point_count > MAX_ENVELOPE_POINTS)
        return "an envelope with a point count outside 2..12";
    for (int i = 0; i < envelope.point_count; i++) {
        if (envelope.points[i].value > 64) return "an envelope value above 64";
        // Ticks must rise strictly: 0, 4, 12 passes and 0, 4, 4 does not. The first point has no
        // predecessor and may have any tick.
        if (i > 0 && envelope.points[i].tick <= envelope.points[i - 1].tick)
            return "envelope ticks that do not rise";
    }
    if (envelope.sustain_point >= envelope.point_count && envelope.sustain_point != NO_SUSTAIN)
        return "a sustain point past the last point";
    // A loop counts only if its start is below its end and the end is a real point. With three
    // points 1 to 2 is a loop, but 2 to 2 is not and must be stored as 0 and 0.
    bool has_loop =
        envelope.loop_start < envelope.loop_end && envelope.loop_end < envelope.point_count;
    if (!has_loop && (envelope.loop_start != 0 || envelope.loop_end != 0))
        return "an invalid loop that was kept";
    return nullptr;
}

// Returns the first rule the cell breaks, or null. An empty song has no valid jump target, so
// jumps are not judged when song_length is 0.
static const char* cell_problem(const PatternSlot& cell, uint16_t song_length)
{
    if (cell.effect == EFFECT_POSITION_JUMP && song_length > 0 && cell.param >= song_length)
        return "a jump past the song";
    if ((cell.effect == EFFECT_SET_VOLUME || cell.effect == EFFECT_SET_GLOBAL_VOLUME) &&
        cell.param > 64)
        return "a volume above 64";
    // For these effects a parameter of 0 must not survive loading. The loader has to replace or
    // remove such a cell before the player is handed over.
    bool needs_param = cell.effect == EFFECT_NOTE_CUT || cell.effect == EFFECT_NOTE_DELAY ||
                       cell.effect == EFFECT_RETRIG_NOTE || cell.effect == EFFECT_SET_SPEED ||
                       cell.effect == EFFECT_SET_BPM;
    if (needs_param && cell.param == 0) return "an effect left with parameter 0";
    if (cell.volume == 0xA0) return "volume-column byte 0xA0 left in";
    return nullptr;
}

void expect_model_invariants(const LoadedModule& loaded)
{
    // Stops the function here on null, as everything below reads through the pointer. This form of
    // check needs a function that returns nothing.
    ASSERT_NE(loaded.player, nullptr);
    const Player& player = *loaded.player;
    const ModuleSize& size = loaded.size;
    EXPECT_NE(size.format, FORMAT_IMAGE);
    EXPECT_EQ(player.channel_count, size.channel_count);
    // The sizing pass gives upper limits, so the loader may keep fewer items than were counted.
    // The channel count above must match exactly, because it sets the width of every row.
    EXPECT_LE(player.instrument_count, size.instrument_count);
    EXPECT_LE(player.sample_count, size.sample_count);
    EXPECT_LE(player.pattern_count, size.pattern_count);
    EXPECT_LE(player.row_count, size.total_rows);
    EXPECT_LE(player.sample_data_length, size.total_frames);
    EXPECT_LE(player.song_length, MAX_ORDERS);
    EXPECT_LE(player.song_length, size.song_length);
    EXPECT_LE(player.initial_global_volume, 64);
    EXPECT_LE(player.amiga_periods, 1);
    EXPECT_LE(player.fast_volume_slides, 1);
    EXPECT_EQ(player.repeat_limit, 0);
    // An empty song has no valid position, so 0 is required there. Otherwise the restart must name
    // an existing order.
    if (player.song_length == 0) {
        EXPECT_EQ(player.restart_position, 0);
    } else {
        EXPECT_LT(player.restart_position, player.song_length);
    }

    // Kept in 32 bits while first_row has 16, so the true total can still be compared with
    // row_count after the loop. Patterns must follow one another without gaps or overlap.
    uint32_t rows = 0;
    for (int p = 0; p < player.pattern_count; p++) {
        const Pattern& pattern = player.patterns[p];
        // first_row is 16 bits wide by design, so it wraps past row 65535.
        bool laid_out = pattern.first_row == static_cast<uint16_t>(rows) &&
                        pattern.rows <= MAX_PATTERN_ROWS &&
                        uint32_t{pattern.first_row} + pattern.rows <= player.row_count;
        if (!laid_out) {
            ADD_FAILURE() << "pattern " << p << " first_row " << pattern.first_row << " rows "
                          << pattern.rows << " after " << rows << " rows of " << player.row_count;
            return;
        }
        rows += pattern.rows;
    }
    EXPECT_EQ(rows, player.row_count);

    // Every order that playback can reach names a pattern, except in S3M data,
    // where the engine plays a missing pattern as empty rows.
    if (size.format != FORMAT_S3M) {
        for (int i = 0; i < player.song_length; i++)
            EXPECT_LT(player.orders[i], player.pattern_count) << "order " << i;
    }

    for (int i = 0; i < player.sample_count; i++) {
        const Sample& sample = player.samples[i];
        // The sum is made in 64 bits: with a large data_offset a 32-bit sum could wrap to a small
        // number and pass.
        bool inside = uint64_t{sample.data_offset} + sample.length <= player.sample_data_length &&
                      sample.loop_length <= sample.length && sample.volume <= 64;
        if (!inside) {
            ADD_FAILURE() << "sample " << i << " data_offset " << sample.data_offset << " length "
                          << sample.length << " loop_length " << sample.loop_length << " volume "
                          << int{sample.volume} << " of " << player.sample_data_length << " frames";
            return;
        }
    }
    for (int k = 0; k < player.instrument_count; k++) {
        const Instrument& instrument = player.instruments[k];
        for (uint16_t entry : instrument.sample_map) {
            // Map entries index the player's single sample list, not the samples of one
            // instrument, so the limit is the total count.
            if (entry != NO_SAMPLE && entry >= player.sample_count) {
                ADD_FAILURE() << "instrument " << k + 1 << " maps to sample " << entry;
                return;
            }
        }
        for (const Envelope* envelope : {&instrument.volume_envelope, &instrument.panning_envelope})
            if (const char* problem = envelope_problem(*envelope)) {
                ADD_FAILURE() << "instrument " << k + 1 << ": " << problem;
                return;
            }
    }

    // Rows times channels is widened before multiplying. The scan stops at the first bad cell, so
    // one broken module gives one message instead of thousands.
    uint64_t cells = uint64_t{player.row_count} * player.channel_count;
    for (uint64_t i = 0; i < cells; i++)
        if (const char* problem = cell_problem(player.slots[i], player.song_length)) {
            ADD_FAILURE() << "cell " << i << ": " << problem;
            return;
        }
}

LoadedModule load_ok(const Bytes& bytes)
{
    LoadedModule loaded = load_bytes(bytes);
    // A failure is recorded but the function goes on and returns, so the caller can still receive
    // a null player and must check before using it.
    EXPECT_NE(loaded.player, nullptr) << loaded.reason;
    if (loaded.player) expect_model_invariants(loaded);
    return loaded;
}

const PatternSlot& cell_at(const Player& player, int pattern, int row, int channel)
{
    // Patterns share one array of rows, each row as wide as the channel count. With two channels
    // and first_row 4, row 2 and channel 1 give (4 + 2) * 2 + 1 = 13. Nothing is range-checked, so
    // the arguments must name an existing cell.
    size_t index =
        (size_t{player.patterns[pattern].first_row} + row) * player.channel_count + channel;
    return player.slots[index];
}

std::vector<int16_t> sample_frames(const Player& player, int sample)
{
    const Sample& s = player.samples[sample];
    // Offset and length count frames in the buffer shared by all samples. The frames are copied,
    // so the result stays valid after the player is freed.
    return std::vector<int16_t>(player.sample_data + s.data_offset,
                                player.sample_data + s.data_offset + s.length);
}
