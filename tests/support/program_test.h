// A test of the program's loops in this process: each starts in normal mode
// with no key-read hook, whatever the test before it left; options are the
// reader's, passed to the loops as the program passes them.
#pragma once

#include <gtest/gtest.h>

#include "console/console_setup.h"
#include "console/memory_console.h"
#include "input/keys.h"

class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override { setKeyReadHook(nullptr); }
    ReaderOptions options;
};
