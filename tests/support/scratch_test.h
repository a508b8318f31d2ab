// A test with a folder of its own under GoogleTest's temporary folder, made before each test
// and removed with everything in it after.
#pragma once

#include <gtest/gtest.h>

#include <string>

class ScratchTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // NAME inside the test's folder.
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};
