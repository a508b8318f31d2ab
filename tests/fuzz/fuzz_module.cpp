// libFuzzer entry: any bytes, loaded and played under the engine's checks.
#include <cstdio>
#include <cstdlib>

#include "exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const char* failure = exercise_module(data, size)) {
        std::fprintf(stderr, "engine check failed: %s\n", failure);
        std::abort();
    }
    return 0;
}
