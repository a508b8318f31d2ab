// The C library's rand as the desktop builds' C library has it, since the stars are placed by
// its unseeded sequence: an additive generator over the last 34 outputs, r[i] = r[i - 31] +
// r[i - 3], started from seed 1 through 16807 times the previous value modulo 2^31 - 1, its
// first 310 values dropped, each output the sum shifted right by one. The browser's own C
// library has another generator, which would fill another sky.
#include <cstdint>

namespace {

constexpr int RING = 34;

struct Generator {
    bool started;
    uint32_t ring[RING];
    uint32_t next; // index of the value to make, counting from 0
};

Generator generator;

uint32_t step(Generator& g)
{
    const uint32_t value = g.ring[(g.next - 31) % RING] + g.ring[(g.next - 3) % RING];
    g.ring[g.next % RING] = value;
    g.next++;
    return value;
}

void start(Generator& g)
{
    int64_t value = 1;
    g.ring[0] = 1;
    for (int i = 1; i < 31; i++) {
        value = 16807 * value % 2147483647;
        g.ring[i] = static_cast<uint32_t>(value);
    }
    for (int i = 31; i < RING; i++)
        g.ring[i] = g.ring[i - 31];
    g.next = RING;
    for (int i = 0; i < 310; i++)
        step(g);
    g.started = true;
}

} // namespace

extern "C" int rand(void)
{
    if (!generator.started) start(generator);
    return static_cast<int>(step(generator) >> 1);
}
