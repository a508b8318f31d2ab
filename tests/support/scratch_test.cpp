// The scratch folder of a test; see scratch_test.h.
#include "scratch_test.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

// Gives each test a new folder, and removes it afterwards if it was made.
void ScratchTest::SetUp()
{
    const std::string pattern = testing::TempDir() + "intro-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name.data();
}

void ScratchTest::TearDown()
{
    if (dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
