// quillwire --web on two pipes, as the web server runs it for each visitor:
// the reader ends with status 0 as soon as its visitor goes, whether its keys
// end (a closed tab, a reload) or its screen is no longer read (a lost
// connection); it paints in the sixteen colours the page's theme maps to the
// PC's, takes DOS key bytes, and paints the whole screen again for a page that
// has come back (SIGWINCH).
#include <gtest/gtest.h>

#include "tests/shell/stream_session.h"

namespace {

TEST(WebMode, EndsWithStatusZeroWhenItsVisitorGoes) {
    {
        StreamSession s({"--web"});
        EXPECT_EQ(s.output().find("\x1b[38;2;"), std::string::npos);  // no 24-bit colour codes
        EXPECT_NE(s.output().find("\x1b[0;"), std::string::npos);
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

TEST(WebMode, PaintsTheWholeScreenAgainForAPageThatCameBack) {
    StreamSession s({"--web"});
    s.send("x");
    s.send("x");  // PageOne
    const size_t painted = s.output().size();
    const size_t mark = s.mark();
    s.signal(SIGWINCH);
    const std::string again = s.since(mark);
    EXPECT_NE(again.find("\x1b[2J"), std::string::npos) << "the screen cleared and painted from the top";
    EXPECT_GT(again.size(), painted / 4) << "a whole screen, not a few cells";
}

}  // namespace
