// Malformed input: every format's file cut at every length, with bytes overwritten, and
// with its count and size fields at their limits and past them. Each one either loads
// into a consistent model or is refused with a reason; the sanitizer builds run these too.
#include <gtest/gtest.h>

#include <functional>

#include "support/module_writer.h"

namespace {

// One complete, loadable file per format. The name only labels failure traces; the tests damage
// copies of the bytes, so the fixture itself stays whole for the next cut or overwrite.
struct Fixture {
    const char* name;
    Bytes bytes;
};

std::vector<Fixture> fixtures()
{
    return {{"XM", small_xm_song()},
            {"MOD", small_mod_song()},
            {"FLT8", small_flt8_song()},
            {"S3M", small_s3m_song()}};
}

// Loads the data; a refusal must name its reason, a model must keep its promises.
void expect_loads_or_is_refused(const Bytes& bytes)
{
    LoadedModule loaded = load_bytes(bytes);
    if (loaded.player == nullptr) {
        EXPECT_NE(loaded.reason, nullptr);
        return;
    }
    expect_model_invariants(loaded);
}

// The baseline for the two tests below: they accept a refusal, so a loader that refused everything
// would pass them. Here the undamaged files have to load, with some sample data and a song length
// above zero.
TEST(Malformed, EveryFixtureLoadsWhole)
{
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        LoadedModule loaded = load_bytes(f.bytes);
        ASSERT_NE(loaded.player, nullptr) << loaded.reason;
        expect_model_invariants(loaded);
        EXPECT_GT(loaded.player->sample_data_length, 0u);
        EXPECT_GT(loaded.player->song_length, 0);
    }
}

TEST(Malformed, FilesCutAtEveryLength)
{
    for (const Fixture& f : fixtures()) {
        // Starts at 0, the empty file, and stops one byte short of the full size, which the test
        // above covers.
        for (size_t length = 0; length < f.bytes.size(); length++) {
            SCOPED_TRACE(testing::Message() << f.name << " cut to " << length << " bytes");
            // A copy of just the kept bytes, so a read past the cut leaves the buffer instead of
            // quietly finding the rest of the fixture.
            expect_loads_or_is_refused(Bytes(f.bytes.begin(), f.bytes.begin() + length));
            // The helper's checks are non-fatal and report nothing back, so the test's own state
            // is asked. Stopping at the first bad length avoids repeating one mistake for each
            // longer cut.
            if (HasFailure()) return;
        }
    }
}

TEST(Malformed, FilesWithAnyByteOverwritten)
{
    for (const Fixture& f : fixtures()) {
        // The lowest and the highest byte, and the two values on either side of the sign change:
        // as signed bytes these are 0, 127, -128 and -1.
        for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
            for (size_t at = 0; at < f.bytes.size(); at++) {
                SCOPED_TRACE(testing::Message()
                             << f.name << " byte " << at << " set to " << int{value});
                Bytes bytes = f.bytes;
                bytes[at] = value;
                expect_loads_or_is_refused(bytes);
                if (HasFailure()) return;
            }
        }
    }
}

// EITHER is for patches whose result depends on what the shifted or reinterpreted bytes happen to
// hold. The outcome is left open, but a model must still be consistent and a refusal must still
// give a reason.
enum Outcome { LOADS, REFUSED, EITHER };

// A named change to a good file. std::function lets one table mix the lambdas made by the helpers
// below with ones written in place.
struct Patch {
    const char* name;
    std::function<void(Bytes&)> apply;
    Outcome outcome;
};

// Applies each patch alone to a fresh copy of the base file, loads the result and compares it with
// the expected outcome. The checks are non-fatal, so one wrong patch does not hide the results of
// those after it.
void run_patches(const Bytes& base, const std::vector<Patch>& patches)
{
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.name);
        Bytes bytes = base;
        patch.apply(bytes);
        LoadedModule loaded = load_bytes(bytes);
        if (patch.outcome == LOADS) {
            EXPECT_NE(loaded.player, nullptr) << loaded.reason;
        }
        if (patch.outcome == REFUSED) {
            EXPECT_EQ(loaded.player, nullptr);
        }
        // Reached with EITHER, with REFUSED, and after a failed LOADS. Skipping the rest keeps the
        // invariant check from getting a null player.
        if (loaded.player == nullptr) {
            EXPECT_NE(loaded.reason, nullptr);
            continue;
        }
        expect_model_invariants(loaded);
    }
}

// Returns the patch instead of applying it. Offset and value are captured by copy because the
// lambda runs later, inside run_patches, when these parameters are gone.
auto u16le(size_t at, uint16_t value)
{
    return [=](Bytes& b) { put_u16le(b, at, value); };
}

auto u32le(size_t at, uint32_t value)
{
    return [=](Bytes& b) { put_u32le(b, at, value); };
}

// MOD stores its words high byte first, so its table needs this variant; the XM and S3M tables use
// the little-endian ones.
auto u16be(size_t at, uint16_t value)
{
    return [=](Bytes& b) { put_u16be(b, at, value); };
}

TEST(Malformed, XmCountsAtTheirLimitsAndPast)
{
    XmLayout layout;
    Bytes base = small_xm_song(&layout);
    size_t pattern = layout.pattern_at[0];
    size_t instrument = layout.instrument_at[0];
    size_t last_instrument = layout.instrument_at.back();
    size_t sample = instrument + XM_INSTRUMENT_HEADER_SIZE;
    size_t last_sample = last_instrument + XM_INSTRUMENT_HEADER_SIZE;
    // Where a count has a limit, one patch sits on it and one just past it: 255 and 256 channels,
    // 256 and 257 rows. The sample count includes the earlier instruments: 2 + 65533 = 65535 may
    // load, 2 + 65534 = 65536 may not. A huge length is accepted for the looped first sample but
    // not for the last one, whose data would have to reach that far.
    run_patches(
        base,
        {
            {"255 channels", u16le(XM_CHANNELS_AT, 255), LOADS},
            {"256 channels", u16le(XM_CHANNELS_AT, 256), REFUSED},
            {"0 channels", u16le(XM_CHANNELS_AT, 0), EITHER},
            {"256 patterns", u16le(XM_PATTERNS_AT, 256), EITHER}, // instruments read as patterns
            {"257 patterns", u16le(XM_PATTERNS_AT, 257), REFUSED},
            {"255 instruments", u16le(XM_INSTRUMENTS_AT, 255), LOADS},
            {"256 instruments", u16le(XM_INSTRUMENTS_AT, 256), REFUSED},
            {"song length 256", u16le(XM_SONG_LENGTH_AT, 256), LOADS},
            {"song length 257", u16le(XM_SONG_LENGTH_AT, 257), LOADS},
            {"song length 0xFFFF", u16le(XM_SONG_LENGTH_AT, 0xFFFF), LOADS},
            {"restart 0xFFFF", u16le(XM_RESTART_AT, 0xFFFF), LOADS},
            {"header size 0", u32le(XM_HEADER_SIZE_AT, 0), EITHER},
            {"header size 0xFFFFFFFF", u32le(XM_HEADER_SIZE_AT, 0xFFFFFFFF), LOADS},
            {"256 rows", u16le(pattern + 5, 256), LOADS},
            {"257 rows", u16le(pattern + 5, 257), REFUSED},
            {"0 rows", u16le(pattern + 5, 0), LOADS},
            {"packed size 0xFFFF", u16le(pattern + 7, 0xFFFF), EITHER},
            {"pattern header length 0", u32le(pattern, 0), EITHER},
            {"pattern header length 0xFFFFFFFF", u32le(pattern, 0xFFFFFFFF), EITHER},
            {"instrument header size 0", u32le(instrument, 0), EITHER},
            {"instrument header size 0xFFFFFFFF", u32le(instrument, 0xFFFFFFFF), EITHER},
            // The song has two more samples before the last instrument; the extra headers
            // are read from its sample data.
            {"65535 samples in all", u16le(last_instrument + 27, 0xFFFF - 2), EITHER},
            {"65536 samples in all", u16le(last_instrument + 27, 0xFFFF - 1), REFUSED},
            {"looped sample length 0xFFFFFFFF", u32le(sample, 0xFFFFFFFF), LOADS},
            {"sample length 0xFFFFFFFF", u32le(last_sample, 0xFFFFFFFF), REFUSED},
            {"loop start 0xFFFFFFFF", u32le(sample + 4, 0xFFFFFFFF), LOADS},
            {"loop length 0xFFFFFFFF", u32le(sample + 8, 0xFFFFFFFF), LOADS},
            {"13 volume points", [=](Bytes& b) { b[instrument + 225] = 13; }, LOADS},
            {"255 volume points", [=](Bytes& b) { b[instrument + 225] = 255; }, LOADS},
            {"loop end 255", [=](Bytes& b) { b[instrument + 229] = 255; }, LOADS},
            {"sustain 255", [=](Bytes& b) { b[instrument + 227] = 255; }, LOADS},
        });
}

TEST(Malformed, ModCountsAtTheirLimitsAndPast)
{
    Bytes base = small_mod_song();
    // Sample headers are 30 bytes apart. The first sample is looped, the second is not, so 0xFFFF
    // words, 131070 bytes, loads for the first and is refused for the second.
    size_t sample = MOD_SAMPLES_AT;
    run_patches(base,
                {
                    {"song length 128", [](Bytes& b) { b[MOD_SONG_LENGTH_AT] = 128; }, LOADS},
                    {"song length 129", [](Bytes& b) { b[MOD_SONG_LENGTH_AT] = 129; }, LOADS},
                    {"song length 255", [](Bytes& b) { b[MOD_SONG_LENGTH_AT] = 255; }, LOADS},
                    {"restart 255", [](Bytes& b) { b[MOD_SONG_LENGTH_AT + 1] = 255; }, LOADS},
                    {"every order 127",
                     [](Bytes& b) {
                         // Fills the whole table, since entries past the song length also count
                         // towards the number of patterns.
                         for (int i = 0; i < 128; i++)
                             b[MOD_ORDERS_AT + i] = 127;
                     },
                     LOADS},
                    {"every order 255",
                     [](Bytes& b) {
                         for (int i = 0; i < 128; i++)
                             b[MOD_ORDERS_AT + i] = 255;
                     },
                     LOADS},
                    {"looped sample length 0xFFFF words", u16be(sample + 22, 0xFFFF), LOADS},
                    {"sample length 0xFFFF words", u16be(sample + 30 + 22, 0xFFFF), REFUSED},
                    {"loop start 0xFFFF words", u16be(sample + 26, 0xFFFF), LOADS},
                    {"loop length 0xFFFF words", u16be(sample + 28, 0xFFFF), LOADS},
                    {"99 channels", [](Bytes& b) { put_text(b, MOD_SIGNATURE_AT, "99CH"); }, LOADS},
                });
    // FLT8 orders count four-channel halves. An entry of 3 names the second half of joined pattern
    // 1, so stored patterns 2 and 3 belong together even when 3 is the highest order.
    Bytes flt8 = small_flt8_song();
    run_patches(flt8, {
                          {"every order 255",
                           [](Bytes& b) {
                               for (int i = 0; i < 128; i++)
                                   b[MOD_ORDERS_AT + i] = 255;
                           },
                           LOADS},
                          {"odd highest order", [](Bytes& b) { b[MOD_ORDERS_AT + 1] = 3; }, LOADS},
                      });
}

TEST(Malformed, S3mCountsAtTheirLimitsAndPast)
{
    S3mLayout layout;
    Bytes base = small_s3m_song(&layout);
    size_t instrument = layout.instrument_at[0];
    size_t pattern = layout.pattern_at[0];
    // Two-byte pointers follow the orders: three for the instruments, then those of the patterns,
    // hence the 2 * 3 below.
    size_t pointers = S3M_ORDERS_AT + 6; // after the six order entries
    // A bad pointer costs only the one instrument or pattern, so those patches load; an instrument
    // or pattern count above its limit refuses the whole file.
    run_patches(
        base,
        {
            {"order count 0", u16le(S3M_ORDER_COUNT_AT, 0), LOADS},
            {"order count 0xFFFF", u16le(S3M_ORDER_COUNT_AT, 0xFFFF), EITHER},
            {"255 instruments", u16le(S3M_INSTRUMENT_COUNT_AT, 255), LOADS},
            {"256 instruments", u16le(S3M_INSTRUMENT_COUNT_AT, 256), REFUSED},
            {"256 patterns", u16le(S3M_PATTERN_COUNT_AT, 256), LOADS},
            {"257 patterns", u16le(S3M_PATTERN_COUNT_AT, 257), REFUSED},
            {"every channel played",
             [](Bytes& b) {
                 // Maps the 32 stored channels onto settings 0 to 15, each used twice: channels 0
                 // and 16 share setting 0.
                 for (int i = 0; i < 32; i++)
                     b[64 + i] = static_cast<uint8_t>(i % 16);
             },
             LOADS},
            {"instrument pointer 0xFFFF", u16le(pointers, 0xFFFF), LOADS},
            {"instrument pointer 0", u16le(pointers, 0), LOADS},
            {"pattern pointer 0xFFFF", u16le(pointers + 2 * 3, 0xFFFF), LOADS},
            {"pattern pointer 0", u16le(pointers + 2 * 3, 0), LOADS},
            {"pattern length 0", u16le(pattern, 0), LOADS},
            {"pattern length 1", u16le(pattern, 1), LOADS},
            {"pattern length 0xFFFF", u16le(pattern, 0xFFFF), LOADS},
            {"looped sample length 0xFFFFFFFF", u32le(instrument + 16, 0xFFFFFFFF), LOADS},
            {"sample length 0xFFFFFFFF", u32le(layout.instrument_at[1] + 16, 0xFFFFFFFF), REFUSED},
            {"sample length 0xFFFFF", u32le(instrument + 16, 0xFFFFF), LOADS},
            {"loop begin 0xFFFFFFFF", u32le(instrument + 20, 0xFFFFFFFF), LOADS},
            {"loop end 0xFFFFFFFF", u32le(instrument + 24, 0xFFFFFFFF), LOADS},
            {"data pointer past the end", [=](Bytes& b) { b[instrument + 13] = 0xFF; }, LOADS},
            {"C2 speed 0xFFFFFFFF", u32le(instrument + 32, 0xFFFFFFFF), LOADS},
            {"C2 speed 1", u32le(instrument + 32, 1), LOADS},
        });
}

} // namespace
