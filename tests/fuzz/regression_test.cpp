// Every input the fuzzer ever found at fault stays a test: it must load or be refused
// cleanly and play inside the Player block.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "exercise.h"

TEST(FuzzRegression, EveryFindingPlaysWithinTheBlock)
{
    std::filesystem::path folder = INTRO_FUZZ_REGRESSIONS;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        const char* failure = exercise_module(bytes.data(), bytes.size());
        EXPECT_EQ(failure, nullptr) << entry.path() << ": " << failure;
    }
}
