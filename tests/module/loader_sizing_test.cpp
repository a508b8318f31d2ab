// Format detection and the sizing pass: what is recognised, what is counted, what is refused.
#include <gtest/gtest.h>

#include "support/module_writer.h"

namespace {

// Runs the sizing pass and hands back what it filled in. size_module returns null when it accepts
// the data and a reason text when it refuses, so a caller that must tell a refusal from a zero
// field has to pass reason.
ModuleSize sized(const Bytes& bytes, const char** reason = nullptr)
{
    ModuleSize size{};
    const char* why = size_module(bytes.data(), bytes.size(), size);
    if (reason) *reason = why;
    return size;
}

// Only the presence of a reason counts here, not its wording, so the texts can change without
// breaking the tests built on this.
bool refused(const Bytes& bytes)
{
    const char* reason = nullptr;
    sized(bytes, &reason);
    return reason != nullptr;
}

// The smallest song the XM tests build on. Its pattern holds packed data, which matters: a pattern
// without any is counted as 64 rows whatever rows says.
XmModule one_pattern_xm(uint16_t rows = 4)
{
    XmModule song;
    song.patterns.push_back({rows, xm_pack({{49, 1}})});
    return song;
}

// Puts the sample in a single instrument, so the frame and sample totals of the sized song are
// those of this sample alone.
XmModule xm_with_sample(const XmSample& sample)
{
    XmModule song = one_pattern_xm();
    XmInstrument instrument;
    instrument.samples = {sample};
    song.instruments = {instrument};
    return song;
}

Bytes mod_with_signature(const std::string& signature)
{
    ModModule song;
    song.signature = signature;
    return write_mod(song);
}

// ---- detection ----

TEST(Detection, RecognisesXmOnlyWithItsWholeSignature)
{
    Bytes good = write_xm(one_pattern_xm());
    EXPECT_EQ(sized(good).format, FORMAT_XM);

    // Offsets into the fixed start of an XM header: the first and last characters of the 17-byte
    // signature text, the 0x1A marker after the song name, and the two version bytes.
    struct Case {
        size_t at;
        uint8_t value;
    };
    for (Case broken : {Case{0, 'e'}, Case{16, '_'}, Case{37, 0x1B}, Case{58, 3}, Case{59, 2}}) {
        Bytes bytes = good;
        bytes[broken.at] = broken.value;
        const char* reason = nullptr;
        ModuleSize size = sized(bytes, &reason);
        // Data that fails the XM check may still be tried as another format, so either a refusal
        // or a different format passes.
        EXPECT_TRUE(reason != nullptr || size.format != FORMAT_XM) << "byte " << broken.at;
    }
}

TEST(Detection, RecognisesS3mByTypeAndScrm)
{
    S3mModule song;
    song.orders = {0};
    song.channel_settings = {0};
    song.patterns = {s3m_pack({})};
    Bytes good = write_s3m(song);
    EXPECT_EQ(sized(good).format, FORMAT_S3M);
    // Byte 29 is the type, 30 and 31 are the two bytes after it, and 44 and 47 are the ends of the
    // SCRM text. Flipping one bit changes the byte whatever it held, so a change in any of the
    // five must stop recognition.
    for (size_t at : {29u, 30u, 31u, 44u, 47u}) {
        Bytes bytes = good;
        bytes[at] ^= 0x01;
        EXPECT_TRUE(refused(bytes) || sized(bytes).format != FORMAT_S3M) << "byte " << at;
    }
}

// One digit goes with CHN and two digits with CH or CN, so 9CHN and 10CH pass while 100C does not.
// A leading zero is refused: 0CHN, 09CH and TDZ0 name no valid count.
TEST(Detection, MapsModSignaturesToChannelCounts)
{
    struct Case {
        const char* signature;
        int channels; // 0: refused
        uint8_t format;
    };
    // FLT8 has a format of its own although it has 8 channels like OCTA, because its patterns are
    // counted differently from the order table. OXTA sits one letter away from two accepted
    // signatures.
    const Case cases[] = {
        {"M.K.", 4, FORMAT_MOD},
        {"M!K!", 4, FORMAT_MOD},
        {"FLT4", 4, FORMAT_MOD},
        {"OCTA", 8, FORMAT_MOD},
        {"OKTA", 8, FORMAT_MOD},
        {"CD81", 8, FORMAT_MOD},
        {"FLT8", 8, FORMAT_MOD_FLT8},
        {"1CHN", 1, FORMAT_MOD},
        {"8CHN", 8, FORMAT_MOD},
        {"9CHN", 9, FORMAT_MOD},
        {"10CH", 10, FORMAT_MOD},
        {"16CH", 16, FORMAT_MOD},
        {"32CN", 32, FORMAT_MOD},
        {"99CH", 99, FORMAT_MOD},
        {"TDZ1", 1, FORMAT_MOD},
        {"TDZ6", 6, FORMAT_MOD},
        {"TDZ9", 9, FORMAT_MOD},
        {"0CHN", 0, 0},
        {"100C", 0, 0},
        {"09CH", 0, 0},
        {"TDZ0", 0, 0},
        {"m.k.", 0, 0},
        {"1CHX", 0, 0},
        {"ABCD", 0, 0},
        {"OXTA", 0, 0},
        {"\0\0\0\0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const char* reason = nullptr;
        // The length of 4 is passed explicitly because the last signature consists of zero bytes,
        // which a plain C string conversion would turn into an empty string.
        ModuleSize size = sized(mod_with_signature(std::string(c.signature, 4)), &reason);
        // For refused rows the format column is not compared, and size is not looked at.
        if (c.channels == 0) {
            EXPECT_NE(reason, nullptr);
            continue;
        }
        ASSERT_EQ(reason, nullptr);
        EXPECT_EQ(size.channel_count, c.channels);
        EXPECT_EQ(size.format, c.format);
    }
}

TEST(Detection, NeverTakesDataForAPreparedImage)
{
    // Whatever bytes 2..9 hold, the data is read as the format its other bytes say.
    ModModule song;
    Bytes bytes = write_mod(song);
    // Bytes 2 to 9 fall inside the MOD song title, so the text is legal there and must not
    // influence detection.
    put_text(bytes, 2, "INTROIMG");
    ModuleSize size = sized(bytes);
    EXPECT_EQ(size.format, FORMAT_MOD);

    // 2000 bytes reach past the MOD signature at offset 1080, so this data is long enough to be
    // examined there, and the zeros found are no signature.
    Bytes zeros(2000, 0);
    put_text(zeros, 2, "INTROIMG");
    const char* reason = nullptr;
    sized(zeros, &reason);
    EXPECT_NE(reason, nullptr);
}

TEST(Detection, RefusesEmptyAndTinyData)
{
    // The lengths include no data at all, where the vector may hand over a null pointer, and 1083,
    // one byte short of a complete MOD header.
    for (size_t length : {0u, 1u, 16u, 60u, 1083u}) {
        Bytes bytes(length, 0);
        EXPECT_TRUE(refused(bytes)) << length;
    }
}

// ---- XM sizing ----

TEST(XmSizing, CountsAPatternWithoutPackedDataAsSixtyFourRows)
{
    XmModule song;
    // The stored row counts 16 and 300 are ignored because those patterns have no packed data.
    // Even 300, above the 256-row limit, is no ground for refusal there; only the third pattern
    // contributes its own 8 rows.
    song.patterns = {{16, {}}, {300, {}}, {8, xm_pack({{1}})}};
    ModuleSize size = sized(write_xm(song));
    EXPECT_EQ(size.total_rows, 64u + 64u + 8u);
    EXPECT_EQ(size.pattern_count, 3);
}

TEST(XmSizing, AcceptsStoredPatternsOfUpTo256Rows)
{
    EXPECT_EQ(sized(write_xm(one_pattern_xm(256))).total_rows, 256u);
    EXPECT_TRUE(refused(write_xm(one_pattern_xm(257))));
}

// An order entry at or above the pattern count needs something to play, so one shared empty
// pattern of 64 rows is added. With stored patterns of 4 and 8 rows the total is 12, or 76 once it
// is appended.
TEST(XmSizing, AppendsOneEmptyPatternForOrdersPastThePatterns)
{
    struct Case {
        std::vector<uint8_t> orders;
        uint16_t song_length;
        bool appended;
    };
    const Case cases[] = {
        {{0, 1}, 2, false},
        {{0, 2}, 2, true},      // equal to the pattern count
        {{2, 9, 255}, 3, true}, // several stray entries still append only one
        {{0, 1, 7}, 2, false},  // a stray entry past the song length does not count
    };
    for (const Case& c : cases) {
        XmModule song;
        song.song_length = c.song_length;
        for (size_t i = 0; i < c.orders.size(); i++)
            song.orders[i] = c.orders[i];
        song.patterns = {{4, xm_pack({{1}})}, {8, xm_pack({{1}})}};
        ModuleSize size = sized(write_xm(song));
        EXPECT_EQ(size.pattern_count, c.appended ? 3 : 2);
        EXPECT_EQ(size.total_rows, c.appended ? 76u : 12u);
    }
}

// A song length above the 256 entries of the order table is clamped, whereas too many patterns,
// channels or instruments make the whole module refused.
TEST(XmSizing, CapsTheSongLengthAt256)
{
    XmModule song = one_pattern_xm();
    song.song_length = 300;
    ModuleSize size = sized(write_xm(song));
    EXPECT_EQ(size.song_length, 256);
}

// Frames past the end of a loop are never reached in playback, so a looped sample counts only up
// to its loop end. A loop that runs past the sample data is dropped, and the count is then the
// smaller of loop start and length.
TEST(XmSizing, CountsSampleFramesAfterLoopNormalisation)
{
    struct Case {
        uint32_t length, loop_start, loop_length;
        uint8_t type;
        uint32_t frames;
    };
    // Bit 0x10 marks 16-bit data, whose byte values are halved first: 100, 20, 30 become 50, 10,
    // 15 and the loop ends at frame 25. In the last row 50 + 0xFFFFFFF0 would wrap to 34 in 32
    // bits and look like a loop end inside the sample; the true sum lies past the end, leaving 50.
    const Case cases[] = {
        {100, 20, 30, 0, 100},        // no loop
        {100, 20, 30, 1, 50},         // stops at the loop end
        {100, 90, 20, 1, 90},         // loop past the end: up to the loop start
        {100, 150, 10, 1, 100},       // loop starts past the end
        {100, 20, 80, 2, 100},        // ping-pong loop up to the end
        {101, 0, 0, 0x10, 50},        // 16-bit: halved, rounding down
        {100, 20, 30, 0x11, 25},      // 16-bit loop
        {100, 50, 0xFFFFFFF0, 1, 50}, // a loop length that would wrap 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.loop_start << " " << c.loop_length
                                        << " type " << int{c.type});
        XmSample sample{.length = c.length,
                        .loop_start = c.loop_start,
                        .loop_length = c.loop_length,
                        .type = c.type};
        ModuleSize size = sized(write_xm(xm_with_sample(sample)));
        EXPECT_EQ(size.total_frames, c.frames);
        EXPECT_EQ(size.sample_count, 1);
    }
}

// The limit applies to the frames left after loop handling: 0xFFFFF in general and 0x7FFFF for
// ping-pong loops. Type 3 has both loop bits set and falls under the ping-pong limit.
TEST(XmSizing, RefusesSamplesLongerThanTheirFrameLimit)
{
    struct Case {
        uint32_t length, loop_start, loop_length;
        uint8_t type;
        bool accepted;
    };
    // For 16-bit data the limits hold after halving: 0x1FFFFF bytes give 0xFFFFF frames and pass,
    // 0x200000 give 0x100000 and fail. With type 0x12, 0xFFFFF bytes give 0x7FFFF frames, exactly
    // the ping-pong limit.
    const Case cases[] = {
        {0xFFFFF, 0, 0, 0, true},
        {0x100000, 0, 0, 0, false},
        {0x1FFFFF, 0, 0, 0x10, true},
        {0x200000, 0, 0, 0x10, false},
        {0x7FFFF, 0, 0x7FFFF, 2, true},
        {0x80000, 0, 0x80000, 2, false},
        {0x80000, 0, 0x80000, 3, false},
        {0xFFFFF, 0, 0xFFFFF, 0x12, true},
        {0x100000, 0, 0x100000, 0x12, false},
        {0x100000, 0, 0x100, 2, true},  // the loop's end counts, not the stored length
        {0x80000, 0, 0x80000, 1, true}, // the lower limit is for ping-pong loops only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.length << " type " << int{c.type});
        XmSample sample{.length = c.length,
                        .loop_start = c.loop_start,
                        .loop_length = c.loop_length,
                        .type = c.type,
                        .data_missing = true};
        Bytes bytes = write_xm(xm_with_sample(sample));
        EXPECT_EQ(refused(bytes), !c.accepted);
    }
}

// Only the count field is overwritten, so the accepted rows announce far more patterns or
// instruments than the data holds. That alone is no reason to refuse; the limit is. Patterns may
// reach 256, channels and instruments only 255.
TEST(XmSizing, RefusesCountsAboveTheModelsLimits)
{
    struct Case {
        size_t at;
        uint16_t value;
        bool accepted;
    };
    const Case cases[] = {
        {XM_CHANNELS_AT, 255, true},    {XM_CHANNELS_AT, 256, false},
        {XM_PATTERNS_AT, 256, true},    {XM_PATTERNS_AT, 257, false},
        {XM_INSTRUMENTS_AT, 255, true}, {XM_INSTRUMENTS_AT, 256, false},
    };
    Bytes base = write_xm(one_pattern_xm());
    for (const Case& c : cases) {
        Bytes bytes = base;
        put_u16le(bytes, c.at, c.value);
        EXPECT_EQ(refused(bytes), !c.accepted) << "offset " << c.at << " value " << c.value;
    }
}

// An instrument's sample count is a 16-bit field, so it takes two instruments to pass the limit.
// 0xFFFF + 1 would be 0 in a 16-bit total, so the sum has to be checked before it is narrowed.
TEST(XmSizing, RefusesASampleTotalAbove65535)
{
    XmModule song = one_pattern_xm();
    XmInstrument many;
    many.samples.resize(0xFFFF);
    XmInstrument one;
    one.samples.resize(1);
    song.instruments = {many, one};
    Bytes bytes = write_xm(song);
    EXPECT_TRUE(refused(bytes));

    // A second instrument without samples keeps the total at exactly 65535, which is still
    // accepted.
    song.instruments = {many, XmInstrument{}};
    ModuleSize size = sized(write_xm(song));
    EXPECT_EQ(size.sample_count, 0xFFFF);
}

TEST(XmSizing, RefusesFrameTotalsThatWouldWrap32Bits)
{
    // 4097 samples of 2^20 - 1 frames: about 4.3e9, which wraps to about a million.
    XmModule song = one_pattern_xm();
    XmInstrument instrument;
    // Every sample is within its own frame limit, so only the total can cause the refusal.
    // Wrapped, it would be 1044479 frames, small enough to slip under the block limit and leave
    // far too little room for the samples.
    instrument.samples.assign(4097, XmSample{.length = 0xFFFFF, .data_missing = true});
    song.instruments = {instrument};
    Bytes bytes = write_xm(song);
    LoadedModule loaded = load_bytes(bytes);
    EXPECT_EQ(loaded.player, nullptr);
    EXPECT_NE(loaded.reason, nullptr);
}

TEST(XmSizing, FollowsFileOffsetsIn64Bits)
{
    // A header size that would wrap 32 bits puts the patterns past the end of the data,
    // where they read as empty 64-row patterns, not back at the start of the file.
    XmModule song = one_pattern_xm();
    song.patterns.push_back({8, xm_pack({{1}})});
    Bytes bytes = write_xm(song);
    // The header size counts from offset 60, and 60 + 0xFFFFFFC4 is exactly 2^32, so a 32-bit sum
    // would be offset 0. The two patterns then give 2 * 64 = 128 rows instead of the stored 4 + 8.
    put_u32le(bytes, XM_HEADER_SIZE_AT, 0xFFFFFFC4);
    LoadedModule loaded = load_bytes(bytes);
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    EXPECT_EQ(loaded.player->row_count, 128u);
    EXPECT_EQ(loaded.player->sample_count, 0);
    expect_model_invariants(loaded);
}

TEST(XmSizing, FindsSampleHeadersPastAHugeInstrumentHeaderIn64Bits)
{
    // At pos + 0xFFFFFFFF the sample header lies past the data (a 32-bit sum would land
    // one byte before the instrument): its sample reads as empty.
    XmModule song = one_pattern_xm();
    XmInstrument instrument;
    instrument.samples = {{.length = 10, .data = Bytes(10, 1)}};
    song.instruments = {instrument};
    XmLayout layout;
    Bytes bytes = write_xm(song, &layout);
    put_u32le(bytes, layout.instrument_at[0], 0xFFFFFFFF);
    LoadedModule loaded = load_bytes(bytes);
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    // The sample count comes from the instrument's own header, which is still in the data, so the
    // sample keeps its slot in the model; only its header is out of reach, which makes its length
    // 0.
    ASSERT_EQ(loaded.player->sample_count, 1);
    EXPECT_EQ(loaded.player->samples[0].length, 0u);
    EXPECT_EQ(loaded.size.total_frames, 0u);
    expect_model_invariants(loaded);
}

// ---- S3M sizing ----

S3mModule small_s3m(std::vector<uint8_t> orders, int patterns)
{
    S3mModule song;
    song.orders = orders;
    song.channel_settings = {0, 8};
    for (int p = 0; p < patterns; p++)
        song.patterns.push_back(s3m_pack({}));
    return song;
}

// Entry 254 is skipped and 255 ends the list, so 0, 254, 1, 254 has two playable orders, and the
// entries after 255 in the third row do not count.
TEST(S3mSizing, CountsPlayableOrdersUntilTheEndMarker)
{
    struct Case {
        std::vector<uint8_t> orders;
        uint16_t song_length;
    };
    const Case cases[] = {
        {{0, 1, 0}, 3}, {{0, 254, 1, 254}, 2}, {{0, 1, 255, 0, 1}, 2},
        {{255, 0}, 0},  {{254, 254}, 0},
    };
    for (const Case& c : cases) {
        ModuleSize size = sized(write_s3m(small_s3m(c.orders, 2)));
        EXPECT_EQ(size.song_length, c.song_length);
    }
}

// The limit is on playable orders, not on the size of the stored list, so the list itself may be
// longer than 256 entries.
TEST(S3mSizing, RefusesA257thPlayableOrder)
{
    std::vector<uint8_t> orders(256, 0);
    EXPECT_EQ(sized(write_s3m(small_s3m(orders, 1))).song_length, 256);
    orders.insert(orders.begin() + 10, 254); // skipped entries do not count
    EXPECT_EQ(sized(write_s3m(small_s3m(orders, 1))).song_length, 256);
    // Now 258 entries are stored and 257 of them are playable. Turning the last into the end
    // marker brings the count back to 256, and the module is accepted again.
    orders.push_back(0);
    EXPECT_TRUE(refused(write_s3m(small_s3m(orders, 1))));
    orders.back() = 255;
    EXPECT_FALSE(refused(write_s3m(small_s3m(orders, 1))));
}

TEST(S3mSizing, RefusesCountsAboveTheModelsLimits)
{
    struct Case {
        size_t at;
        uint16_t value;
        bool accepted;
    };
    // The pointer tables follow the order list, so a raised count makes the loader take later
    // bytes, or none, for pointers. The accepted rows show that such pointers do not lead to a
    // refusal; only the limits do.
    const Case cases[] = {
        {S3M_INSTRUMENT_COUNT_AT, 255, true},
        {S3M_INSTRUMENT_COUNT_AT, 256, false},
        {S3M_PATTERN_COUNT_AT, 256, true},
        {S3M_PATTERN_COUNT_AT, 257, false},
    };
    Bytes base = write_s3m(small_s3m({0}, 1));
    for (const Case& c : cases) {
        Bytes bytes = base;
        put_u16le(bytes, c.at, c.value);
        EXPECT_EQ(refused(bytes), !c.accepted) << "offset " << c.at << " value " << c.value;
    }
}

// Settings 0 to 15 name channels and higher values add none. A value that occurs twice is one
// channel: 15, 16, 3, 15 gives the two channels 15 and 3.
TEST(S3mSizing, CountsEachChannelSettingOnce)
{
    struct Case {
        std::vector<uint8_t> settings;
        int channels;
    };
    const Case cases[] = {
        {{0, 8, 1, 9}, 4},
        {{0, 0, 8, 8}, 2},
        {{16, 200, 255}, 0},
        {{15, 16, 3, 15}, 2},
    };
    for (const Case& c : cases) {
        S3mModule song = small_s3m({0}, 1);
        song.channel_settings = c.settings;
        EXPECT_EQ(sized(write_s3m(song)).channel_count, c.channels);
    }
}

// The rules match those for XM, but the header stores a loop end instead of a loop length. Flag 1
// turns the loop on and flag 4 marks 16-bit data, whose lengths are given in bytes here and
// halved.
TEST(S3mSizing, CountsSampleFramesLikeTheLoader)
{
    struct Case {
        uint32_t length, loop_begin, loop_end;
        uint8_t flags;
        uint32_t frames;
    };
    // The row 4, 5, 2 halves to length 2, begin 2, end 1. The begin is not past the length, so the
    // sample stops at its loop end, 1. Compared as bytes, 5 would be past 4 and the whole sample
    // of 2 frames would count.
    const Case cases[] = {
        {100, 10, 50, 0, 100},
        {100, 10, 50, 1, 50},
        {100, 10, 150, 1, 10},
        {100, 150, 200, 1, 100},
        {200, 20, 100, 5, 50},
        {101, 0, 0, 4, 50},
        {4, 5, 2, 5, 1}, // odd byte values: halved before they are compared
        {0xFFFFF, 0, 0, 0, 0xFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.loop_begin << " " << c.loop_end
                                        << " flags " << int{c.flags});
        S3mModule song = small_s3m({0}, 1);
        song.instruments = {{.length = c.length,
                             .loop_begin = c.loop_begin,
                             .loop_end = c.loop_end,
                             .flags = c.flags}};
        EXPECT_EQ(sized(write_s3m(song)).total_frames, c.frames);
    }
}

TEST(S3mSizing, RefusesSamplesLongerThan0xFFFFFFrames)
{
    S3mModule song = small_s3m({0}, 1);
    song.instruments = {{.length = 0x100000}};
    EXPECT_TRUE(refused(write_s3m(song)));
    // As 16-bit data 0x1FFFFF bytes are 0xFFFFF frames, just within the limit, although the byte
    // length is larger than the one refused above.
    song.instruments = {{.length = 0x1FFFFF, .flags = 4}};
    EXPECT_FALSE(refused(write_s3m(song)));
}

// Instruments of another type add no frames but still take a sample slot, so sample_count stays
// equal to instrument_count and an instrument's index also fits its sample.
TEST(S3mSizing, IgnoresInstrumentsThatHoldNoSample)
{
    S3mModule song = small_s3m({0}, 1);
    song.instruments = {{.type = 2, .length = 100}, {.type = 0, .length = 100}, {.length = 7}};
    Bytes bytes = write_s3m(song);
    ModuleSize size = sized(bytes);
    EXPECT_EQ(size.total_frames, 7u);
    EXPECT_EQ(size.sample_count, 3);
    EXPECT_EQ(size.instrument_count, 3);

    // A header pointer past the end of the data counts nothing either.
    put_u16le(bytes, S3M_ORDERS_AT + 1 + 4, 0xFFFF);
    // The overwritten pointer follows one order byte and two 2-byte pointers, so it belongs to the
    // third instrument, the only one that had frames.
    EXPECT_EQ(sized(bytes).total_frames, 0u);
}

// ---- MOD sizing ----

TEST(ModSizing, CountsPatternsFromTheHighestOfAll128Orders)
{
    struct Case {
        const char* signature;
        std::vector<std::pair<int, uint8_t>> orders;
        int patterns;
    };
    // FLT8 orders count in halves of an 8-channel pattern, so the highest is divided by two,
    // rounding down, before one is added: 3 gives 2 patterns and 4 gives 3. An order table of
    // zeros still means one pattern.
    const Case cases[] = {
        {"M.K.", {}, 1},         {"M.K.", {{0, 3}, {1, 1}}, 4},
        {"M.K.", {{127, 5}}, 6}, // past the song length, still counted
        {"FLT8", {}, 1},         {"FLT8", {{0, 3}}, 2},
        {"FLT8", {{0, 4}}, 3},
    };
    for (const Case& c : cases) {
        ModModule song;
        song.signature = c.signature;
        for (auto [at, value] : c.orders)
            song.orders[at] = value;
        ModuleSize size = sized(write_mod(song));
        EXPECT_EQ(size.pattern_count, c.patterns) << c.signature;
        EXPECT_EQ(size.total_rows, 64u * c.patterns);
        EXPECT_EQ(size.sample_count, 31);
        EXPECT_EQ(size.instrument_count, 31);
    }
}

// 200 is beyond the 128 entries of the MOD order table, yet sizing reports it unchanged. Code that
// walks the orders has to expect a song length larger than the table.
TEST(ModSizing, KeepsTheSongLengthByteAsStored)
{
    ModModule song;
    song.song_length = 200;
    EXPECT_EQ(sized(write_mod(song)).song_length, 200);
}

// The orders still imply one pattern, whose data is not there, but that is tolerated. What has to
// fit between the header and the end of the data is the sample data, to the byte.
TEST(ModSizing, RefusesSampleDataLongerThanTheFile)
{
    ModModule song;
    song.samples[0].length_words = 50; // 100 bytes
    Bytes bytes = write_mod(song);     // no pattern data: the header, then the 100 bytes
    bytes.resize(MOD_PATTERNS_AT + 100);
    EXPECT_FALSE(refused(bytes));
    bytes.resize(MOD_PATTERNS_AT + 99);
    EXPECT_TRUE(refused(bytes));
}

// MOD headers give lengths in words of two 8-bit frames, so the expected frames are twice the
// words that remain after loop handling.
TEST(ModSizing, CountsLoopedSampleFrames)
{
    struct Case {
        uint16_t length, loop_start, loop_length; // words
        uint32_t frames;
    };
    // A loop length of 0 or 1 word means no loop, which leaves 50 words at 100 frames. 450 + 100
    // runs past 500, so the first row keeps the 450 words before the loop, while 10 + 15 ends
    // inside the sample and gives 25 words.
    const Case cases[] = {
        {500, 450, 100, 900}, {50, 0, 1, 100},   {50, 10, 0, 100}, {50, 100, 20, 100},
        {50, 10, 15, 50},     {50, 20, 30, 100}, {50, 40, 20, 80},
    };
    for (const Case& c : cases) {
        ModModule song;
        song.samples[3] = {.length_words = c.length,
                           .loop_start_words = c.loop_start,
                           .loop_length_words = c.loop_length};
        EXPECT_EQ(sized(write_mod(song)).total_frames, c.frames)
            << c.length << " " << c.loop_start << " " << c.loop_length;
    }
}

// ---- the block ----

TEST(BlockSize, RefusesBlocksAbove128MiB)
{
    auto song_with = [](int samples) {
        XmModule song = one_pattern_xm();
        XmInstrument instrument;
        instrument.samples.assign(samples, XmSample{.length = 0xFFFFF, .data_missing = true});
        song.instruments = {instrument};
        return write_xm(song);
    };
    {
        LoadedModule loaded = load_bytes(song_with(63)); // 63 * 2 MiB of frames
        ASSERT_NE(loaded.player, nullptr) << loaded.reason;
        EXPECT_LE(loaded.size.block_size, MAX_PLAYER_BYTES);
        // The frames take two bytes each in the block, whatever the width of the stored data, so
        // 63 samples need at least 132120450 bytes.
        EXPECT_GE(loaded.size.block_size, 63u * 0xFFFFF * 2);
    }
    // The frames of 64 samples come to 134217600 bytes, only 128 below the limit. The refusal
    // therefore depends on counting the player, the sample records and the other arrays too, not
    // just the frames.
    LoadedModule loaded = load_bytes(song_with(64));
    EXPECT_EQ(loaded.player, nullptr);
    EXPECT_NE(loaded.reason, nullptr);
}

// Ties the size computed in advance to the arrays that share the block. An array added to the
// model needs a term here as well as in the sizing, or the upper bound fails.
TEST(BlockSize, HoldsEveryArrayOfTheModel)
{
    Bytes bytes = small_xm_song();
    LoadedModule loaded = load_bytes(bytes);
    ASSERT_NE(loaded.player, nullptr);
    const ModuleSize& size = loaded.size;
    // Per row and channel there are 5 bytes of pattern data, per frame 2 bytes, and per song
    // position 256 bytes of row visits, one for each row the longest allowed pattern can have. The
    // 64-bit operands keep the large products from wrapping.
    uint64_t arrays =
        sizeof(Player) + size.channel_count * sizeof(Channel) +
        size.instrument_count * sizeof(Instrument) + size.sample_count * sizeof(Sample) +
        size.pattern_count * sizeof(Pattern) + 2 * uint64_t{size.total_frames} +
        5 * uint64_t{size.total_rows} * size.channel_count + 256 * uint64_t{size.song_length};
    EXPECT_GE(size.block_size, arrays);
    EXPECT_LT(size.block_size, arrays + 64); // room for alignment, nothing more

    const auto* begin = reinterpret_cast<const uint8_t*>(loaded.player);
    const auto* end = begin + size.block_size;
    // The visit table must end inside the block, and the channels must start behind the Player at
    // its front, so that neither writes over foreign memory.
    const auto* visits_end = loaded.player->row_visits + 256 * size.song_length;
    EXPECT_LE(visits_end, end);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(loaded.player->channels), begin + sizeof(Player));
}

} // namespace

// ---- the length the headers describe ----

TEST(DescribedLength, IsTheWholeFileAndMoreThanAnyCutOfIt)
{
    const struct {
        const char* name;
        Bytes song;
    } songs[] = {{"XM", small_xm_song()},
                 {"MOD", small_mod_song()},
                 {"FLT8", small_flt8_song()},
                 {"S3M", small_s3m_song()}};
    for (const auto& s : songs) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(described_length(s.song.data(), s.song.size()), s.song.size());
        // Cut anywhere, the module is refused or says it is longer than what is left; the
        // loaders would take it, reading the missing bytes as 0.
        size_t unnoticed = 0;
        // Tries each shorter length, from 0 up to one byte less than the song, so a cut inside a
        // header, a pattern or the sample data is covered.
        for (size_t length = 0; length < s.song.size(); length++) {
            ModuleSize size{};
            // described_length is consulted only for cuts that size_module accepts. A cut goes
            // unnoticed when it is accepted and the described length still fits in what is left;
            // counting these gives one failure per song instead of one per byte.
            bool sized = size_module(s.song.data(), length, size) == nullptr;
            unnoticed += sized && described_length(s.song.data(), length) <= length ? 1 : 0;
        }
        EXPECT_EQ(unnoticed, 0u);
    }
}
