// Writes the music of the second release (tests/release/second/song.s3m): an S3M module of 14
// order positions, one pattern each, at a tempo of 150 and 4 ticks a row, so that a position
// lasts 64 * 4 * 2.5 / 150 = 4.27 s; but the first one, as many a game's song begins, plays at
// 8 ticks a row for 8.53 s, longer than the committed song's first two together. A bass on the
// first channel and a lead on the second play looped square and triangle waves; the chords change
// every position.
//   write-second-song OUT.s3m
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "release_fixture.h"

namespace {

constexpr int POSITIONS = 14;
constexpr uint8_t FIRST_SPEED = 8;
constexpr uint8_t SPEED = 4;
constexpr uint8_t SET_SPEED = s3m_command('A');

// A note as S3M stores it: the octave in the high nibble, the semitone in the low one.
constexpr uint8_t note(int octave, int semitone)
{
    return static_cast<uint8_t>(octave << 4 | semitone);
}

Bytes second_song()
{
    S3mModule song;
    song.sample_format = 1; // signed
    song.speed = FIRST_SPEED;
    song.tempo = 150;
    song.channel_settings = {0, 8, 1, 9}; // left, right, left, right
    S3mSample square{.length = 32, .loop_begin = 0, .loop_end = 32, .volume = 48, .flags = 1};
    for (int i = 0; i < 32; i++)
        square.data.push_back(static_cast<uint8_t>(i < 16 ? 48 : -48));
    S3mSample triangle{.length = 32, .loop_begin = 0, .loop_end = 32, .volume = 40, .flags = 1};
    for (int i = 0; i < 32; i++) {
        int level = i < 16 ? -64 + 8 * i : 64 - 8 * (i - 16);
        triangle.data.push_back(static_cast<uint8_t>(level));
    }
    song.instruments = {square, triangle};
    // The roots of the chords, a semitone each from A: A minor, F, C, G, and round again.
    const int ROOTS[4] = {9, 5, 0, 7};
    const int LEAD[8] = {0, 3, 7, 12, 7, 3, 10, 7};
    for (int position = 0; position < POSITIONS; position++) {
        int root = ROOTS[position % 4];
        // Every pass plays the first position slowly and the rest at the song's speed.
        std::vector<S3mEvent> events = {{.row = 0,
                                         .channel = 2,
                                         .what = S3M_COMMAND,
                                         .command = SET_SPEED,
                                         .param = position == 0 ? FIRST_SPEED : SPEED}};
        for (int row = 0; row < 64; row++) {
            if (row % 8 == 0)
                events.push_back({static_cast<uint8_t>(row), 0, S3M_NOTE, note(3, root), 1});
            if (row % 4 == 2) {
                int step = LEAD[(row / 4 + position) % 8] + root;
                events.push_back(
                    {static_cast<uint8_t>(row), 1, S3M_NOTE, note(5 + step / 12, step % 12), 2});
            }
        }
        song.patterns.push_back(s3m_pack(events));
        song.orders.push_back(static_cast<uint8_t>(position));
    }
    return write_s3m(song);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-second-song OUT.s3m\n");
        return 2;
    }
    if (!write_bytes(argv[1], second_song())) {
        std::fprintf(stderr, "write-second-song: cannot write %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
