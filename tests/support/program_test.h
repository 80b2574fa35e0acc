// A test of the program's loops in this process: each starts and ends in
// normal mode with no key-read hook, whatever the test before it left.
#pragma once

#include <gtest/gtest.h>

#include "console/console_setup.h"
#include "input/keys.h"

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { bareMode = false; }
    void TearDown() override {
        bareMode = false;
        setKeyReadHook(nullptr);
    }
};
