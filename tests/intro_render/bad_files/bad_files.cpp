// The bad files: each limit of the sizing pass met and passed, data of no known format, and
// the small songs cut short.
#include "bad_files.h"

#include <cstdio>

namespace {

constexpr const char* UNRECOGNISED = "unrecognised format";
constexpr const char* SAMPLE_TOO_LONG = "sample too long";

// The smallest XM song the builders start from, with a single default pattern. Each builder
// changes one property of it, so that a refusal can be put down to that property alone.
XmModule xm_song()
{
    XmModule song;
    song.patterns.push_back({});
    return song;
}

Bytes xm_with_channels(uint16_t channels)
{
    XmModule song = xm_song();
    song.channels = channels;
    return write_xm(song);
}

// assign replaces the pattern that xm_song put in, so the file has exactly the number asked for.
Bytes xm_with_patterns(int patterns)
{
    XmModule song = xm_song();
    song.patterns.assign(static_cast<size_t>(patterns), XmPattern{});
    return write_xm(song);
}

// These instruments are default ones with no samples added, so the instrument limit is tested
// without touching the sample limit.
Bytes xm_with_instruments(int instruments)
{
    XmModule song = xm_song();
    song.instruments.assign(static_cast<size_t>(instruments), XmInstrument{});
    return write_xm(song);
}

// One pattern with stored cells, all empty, on every row.
Bytes xm_with_rows(uint16_t rows)
{
    XmModule song = xm_song();
    song.patterns[0] = {rows, xm_pack(std::vector<XmCell>(size_t{rows} * song.channels))};
    return write_xm(song);
}

// One sample, then a last instrument whose sample headers lie past the end of the file and
// read as zeros: only its count is stored.
Bytes xm_with_samples_in_all(uint32_t samples)
{
    XmModule song = xm_song();
    XmInstrument first;
    first.samples = {XmSample{}};
    song.instruments = {first, XmInstrument{}};
    XmLayout layout;
    Bytes bytes = write_xm(song, &layout);
    put_u16le(bytes, layout.instrument_at[1] + 27, static_cast<uint16_t>(samples - 1));
    return bytes;
}

// Samples whose headers ask for that many bytes; their data is left out of the file.
Bytes xm_with_samples(int count, XmSample sample)
{
    XmModule song = xm_song();
    XmInstrument instrument;
    sample.data_missing = true;
    instrument.samples.assign(static_cast<size_t>(count), sample);
    song.instruments = {instrument};
    return write_xm(song);
}

// The length is in bytes, as XM headers store it, not in frames. With type 0x10, 16-bit data, a
// length of 0x1FFFFE therefore means 0xFFFFF frames.
XmSample xm_sample(uint32_t length, uint8_t type = 0)
{
    return {.length = length, .type = type};
}

// A ping-pong loop over the whole sample.
XmSample xm_ping_pong(uint32_t length)
{
    return {.length = length, .loop_start = 0, .loop_length = length, .type = 2};
}

// The S3M counterpart of xm_song: one order that plays the one pattern, which is packed from no
// cells, and two channel settings.
S3mModule s3m_song()
{
    S3mModule song;
    song.orders = {0};
    song.channel_settings = {0, 8};
    song.patterns = {s3m_pack({})};
    return song;
}

// Every order names pattern 0, the only one there is, so a longer list brings in no reference to
// an absent pattern.
Bytes s3m_with_orders(int orders)
{
    S3mModule song = s3m_song();
    song.orders.assign(static_cast<size_t>(orders), 0);
    return write_s3m(song);
}

Bytes s3m_with_instruments(int instruments)
{
    S3mModule song = s3m_song();
    song.instruments.assign(static_cast<size_t>(instruments), S3mSample{});
    return write_s3m(song);
}

// The order list still names pattern 0 alone; the other patterns are stored but not played.
Bytes s3m_with_patterns(int patterns)
{
    S3mModule song = s3m_song();
    song.patterns.assign(static_cast<size_t>(patterns), s3m_pack({}));
    return write_s3m(song);
}

// A sample whose header asks for that many bytes, with none of them in the file.
Bytes s3m_with_sample(uint32_t length, uint8_t flags = 0)
{
    S3mModule song = s3m_song();
    song.instruments = {S3mSample{.length = length, .flags = flags}};
    return write_s3m(song);
}

// The sample length is in words of two bytes, so 100 words go with 200 bytes of data. The pattern
// has 64 rows of 4 cells. The cutting builder relies on those 200 bytes, so change both together.
ModModule mod_song()
{
    ModModule song;
    song.samples[0] = {.length_words = 100, .data = Bytes(200, 0x10)};
    song.patterns = {std::vector<ModCell>(64 * 4)};
    return song;
}

// Sample data is checked against the file's length from the end of the header on, as if
// the patterns took no room: a file cut to the header and the samples' bytes still passes.
Bytes mod_cut_to_header_and_samples(int missing_bytes)
{
    Bytes bytes = write_mod(mod_song());
    bytes.resize(MOD_PATTERNS_AT + 200 - static_cast<size_t>(missing_bytes));
    return bytes;
}

// Only the signature changes: the pattern keeps its 4 cells a row even where the signature
// announces 99 channels.
Bytes mod_with_signature(const char* signature)
{
    ModModule song = mod_song();
    song.signature = signature;
    return write_mod(song);
}

// The song still holds just one pattern, so an order of 127 points far beyond what was put in.
Bytes mod_with_every_order(uint8_t order)
{
    ModModule song = mod_song();
    for (uint8_t& entry : song.orders)
        entry = order;
    return write_mod(song);
}

// Takes the characters without the terminating zero, so the file ends with the last visible byte
// or newline.
Bytes text(const char* words)
{
    return Bytes(words, words + std::char_traits<char>::length(words));
}

// Bytes that follow no format, the same on every run.
Bytes noise(size_t length)
{
    Bytes bytes(length);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform.
        // The byte comes from bits 16 to 23 because the lowest bits of such a generator repeat
        // after very few steps.
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// Offset 58 is the version field of the XM header, after the 17-byte identifier, the 20-byte name,
// one marker byte and the 20-byte tracker name.
Bytes xm_of_version(uint16_t version)
{
    Bytes bytes = write_xm(xm_song());
    put_u16le(bytes, 58, version);
    return bytes;
}

// Offset 29 is the type byte of the S3M header, right after the 28-byte title and its marker byte.
Bytes s3m_of_type(uint8_t type)
{
    Bytes bytes = write_s3m(s3m_song());
    put_u8(bytes, 29, type);
    return bytes;
}

} // namespace

// Most limits come as a pair, the largest value that fits and the next one. The sample limit
// counts frames: 0x200000 bytes of 16-bit data are 0x100000 frames, one too many. A ping-pong loop
// counts twice, so 0x7FFFF frames become 0xFFFFE and fit, while 0x80000 become 0x100000 and do
// not. If a limit in the sizing pass moves, both rows of its pair must move with it.
std::vector<BadFile> refused_and_limit_files()
{
    return {
        {"text.txt", text("This is no module at all.\n"), UNRECOGNISED},
        {"noise.mod", noise(4096), UNRECOGNISED},
        {"zeros.mod", Bytes(2000, 0), UNRECOGNISED},
        {"xm-version-0x0103.xm", xm_of_version(0x0103), UNRECOGNISED},
        {"s3m-type-0x11.s3m", s3m_of_type(0x11), UNRECOGNISED},
        {"mod-0chn.mod", mod_with_signature("0CHN"), UNRECOGNISED},
        {"mod-100c.mod", mod_with_signature("100C"), UNRECOGNISED},
        {"mod-99ch.mod", mod_with_signature("99CH"), ""},
        {"mod-every-order-127.mod", mod_with_every_order(127), ""},
        {"mod-sample-data-to-the-end.mod", mod_cut_to_header_and_samples(0), ""},
        {"mod-sample-data-1-byte-short.mod", mod_cut_to_header_and_samples(1),
         "sample data runs past the end of the file"},

        {"xm-255-channels.xm", xm_with_channels(255), ""},
        {"xm-256-channels.xm", xm_with_channels(256), "too many channels (more than 255)"},
        {"xm-256-patterns.xm", xm_with_patterns(256), ""},
        {"xm-257-patterns.xm", xm_with_patterns(257), "too many patterns (more than 256)"},
        {"xm-255-instruments.xm", xm_with_instruments(255), ""},
        {"xm-256-instruments.xm", xm_with_instruments(256), "too many instruments (more than 255)"},
        {"xm-256-rows.xm", xm_with_rows(256), ""},
        {"xm-257-rows.xm", xm_with_rows(257), "pattern with more than 256 rows"},
        {"xm-65535-samples.xm", xm_with_samples_in_all(65535), ""},
        {"xm-65536-samples.xm", xm_with_samples_in_all(65536),
         "too many samples (more than 65535)"},
        {"xm-0xfffff-frames.xm", xm_with_samples(1, xm_sample(0xFFFFF)), ""},
        {"xm-0x100000-frames.xm", xm_with_samples(1, xm_sample(0x100000)), SAMPLE_TOO_LONG},
        {"xm-16-bit-0xfffff-frames.xm", xm_with_samples(1, xm_sample(0x1FFFFE, 0x10)), ""},
        {"xm-16-bit-0x100000-frames.xm", xm_with_samples(1, xm_sample(0x200000, 0x10)),
         SAMPLE_TOO_LONG},
        {"xm-ping-pong-0x7ffff-frames.xm", xm_with_samples(1, xm_ping_pong(0x7FFFF)), ""},
        {"xm-ping-pong-0x80000-frames.xm", xm_with_samples(1, xm_ping_pong(0x80000)),
         SAMPLE_TOO_LONG},
        // 63 of the longest samples still fit the 128 MiB block; 64 do not.
        {"xm-63-longest-samples.xm", xm_with_samples(63, xm_sample(0xFFFFF)), ""},
        {"xm-64-longest-samples.xm", xm_with_samples(64, xm_sample(0xFFFFF)), "module too large"},

        {"s3m-256-orders.s3m", s3m_with_orders(256), ""},
        {"s3m-257-orders.s3m", s3m_with_orders(257), "too many orders (more than 256)"},
        {"s3m-255-instruments.s3m", s3m_with_instruments(255), ""},
        {"s3m-256-instruments.s3m", s3m_with_instruments(256),
         "too many instruments (more than 255)"},
        {"s3m-256-patterns.s3m", s3m_with_patterns(256), ""},
        {"s3m-257-patterns.s3m", s3m_with_patterns(257), "too many patterns (more than 256)"},
        {"s3m-0xfffff-frames.s3m", s3m_with_sample(0xFFFFF), ""},
        {"s3m-0x100000-frames.s3m", s3m_with_sample(0x100000), SAMPLE_TOO_LONG},
        {"s3m-16-bit-0xfffff-frames.s3m", s3m_with_sample(0x1FFFFE, 4), ""},
        {"s3m-16-bit-0x100000-frames.s3m", s3m_with_sample(0x200000, 4), SAMPLE_TOO_LONG},
    };
}

// Cuts each small song at every length from 0 to one byte short of whole, so the number of files
// grows with the songs. Apart from the empty file, the reasons are whatever load_player answers at
// the time of the call: they record its behaviour and are no independent expectation.
std::vector<BadFile> truncated_files()
{
    // The first member serves twice, as the start of the file name and as its extension.
    const std::pair<const char*, Bytes> songs[] = {
        {"xm", small_xm_song()}, {"mod", small_mod_song()}, {"s3m", small_s3m_song()}};
    std::vector<BadFile> files;
    for (const auto& [format, song] : songs) {
        for (size_t length = 0; length < song.size(); length++) {
            Bytes cut(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(length));
            LoadResult loaded = load_player(cut.data(), cut.size());
            // The null check matters, because a std::string must not be built from a null pointer.
            // The reason is copied here, before the player is freed.
            std::string reason = length == 0 ? "empty file" : loaded.reason ? loaded.reason : "";
            // Called for each cut, refused or not, so players that did load do not pile up over
            // the loop.
            free_player(loaded.player);
            char name[64];
            // Padding the length to four digits makes the names sort by length: a cut to 7 bytes
            // is "xm-cut-to-0007.xm".
            std::snprintf(name, sizeof name, "%s-cut-to-%04zu.%s", format, length, format);
            // The bytes are moved out only now that the loader and the player are done with them.
            files.push_back({name, std::move(cut), reason});
        }
    }
    return files;
}
