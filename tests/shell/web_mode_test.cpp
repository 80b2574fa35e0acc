// quillwire --web on two pipes, as websocketd runs it for each visitor: the
// reader ends with status 0 as soon as its visitor goes, whether its keys end
// (a closed tab, a reload) or its screen is no longer read (a lost connection).
#include <gtest/gtest.h>

#include "tests/shell/stream_session.h"

namespace {

TEST(WebMode, EndsWithStatusZeroWhenItsVisitorGoes) {
    {
        StreamSession s({"--web"});
        EXPECT_NE(s.output().find("\x1b[38;2;"), std::string::npos);  // painted in the PC's own colours
        s.endKeys();
        EXPECT_FALSE(s.running());
        EXPECT_EQ(s.exitStatus(), 0);
    }
    {
        StreamSession s({"--web"});
        s.stopReading();
        EXPECT_FALSE(s.send("x"));  // the masthead's paint meets a closed pipe
        EXPECT_EQ(s.exitStatus(), 0);
    }
}

}  // namespace
