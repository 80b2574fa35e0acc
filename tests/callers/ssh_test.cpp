// A caller with the ssh client, through a real sshd on a loopback port whose
// account's only command is the reader: the reader runs on the pseudo-terminal
// sshd gives it, and a dropped connection leaves no reader behind.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/callers/remote_caller.h"
#include "tests/support/first_article.h"
#include "tests/support/scratch_files.h"

namespace {

constexpr const char* SSHD = "/usr/sbin/sshd";
constexpr const char* SSH = "/usr/bin/ssh";
constexpr const char* SSH_KEYGEN = "/usr/bin/ssh-keygen";

// Listening on the loopback port, as /proc/net/tcp shows it.
bool listening(int port) {
    std::ifstream in("/proc/net/tcp");
    char want[16];
    std::snprintf(want, sizeof want, ":%04X", port);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string slot, local, remote, state;
        words >> slot >> local >> remote >> state;
        if (local.size() > 5 && local.substr(local.size() - 5) == want && state == "0A") return true;
    }
    return false;
}

class Ssh : public ::testing::Test {
protected:
    static void SetUpTestSuite() { becomeSubreaper(); }
    void TearDown() override {
        if (sshd_ > 0) {
            ::kill(sshd_, SIGTERM);
            ::waitpid(sshd_, nullptr, 0);
        }
    }
    // sshd on a free loopback port whose account's only command is
    // forceCommand, and the ssh client's command line for a caller, with
    // the key it logs in with in dir. Empty when it could not start.
    std::vector<std::string> startSshd(ScratchDir& dir, const std::string& forceCommand) {
        const std::string host = dir.file("host_key"), user = dir.file("user_key");
        int status = 0;
        runProgram({SSH_KEYGEN, "-q", "-t", "ed25519", "-N", "", "-f", host}, &status);
        if (status != 0) return {};
        runProgram({SSH_KEYGEN, "-q", "-t", "ed25519", "-N", "", "-f", user}, &status);
        if (status != 0) return {};
        writeFile(dir.file("authorized_keys"), readFile(user + ".pub"));
        const int port = freeLoopbackPort();
        writeFile(
            dir.file("sshd_config"),
            "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + host + "\nPidFile " +
                dir.file("sshd.pid") + "\nAuthorizedKeysFile " + dir.file("authorized_keys") +
                "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                "PermitRootLogin prohibit-password\nPermitTTY yes\nForceCommand " +
                forceCommand + "\n");
        // sshd's own directory for its unprivileged half.
        ::mkdir("/run/sshd", 0755);
        sshd_ = ::fork();
        if (sshd_ == 0) {
            ::execl(SSHD, SSHD, "-D", "-E", dir.file("sshd.log").c_str(), "-f",
                    dir.file("sshd_config").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!listening(port)) {
            if (processGone(sshd_) || Clock::now() > deadline)
                return {};  // did not start, or does not listen
            ::poll(nullptr, 0, 10);
        }
        const passwd* me = ::getpwuid(::getuid());
        if (!me) return {};
        return {SSH,
                "-tt",
                "-F",
                "/dev/null",
                "-i",
                user,
                "-o",
                "StrictHostKeyChecking=no",
                "-o",
                "UserKnownHostsFile=/dev/null",
                "-o",
                "BatchMode=yes",
                "-o",
                "LogLevel=ERROR",
                "-p",
                std::to_string(port),
                std::string(me->pw_name) + "@127.0.0.1"};
    }
    pid_t sshd_ = -1;
};

#define REQUIRE_SSH_TOOLS()                                                            \
    do {                                                                               \
        REQUIRE_TOOL(SSHD);                                                            \
        REQUIRE_TOOL(SSH);                                                             \
        REQUIRE_TOOL(SSH_KEYGEN);                                                      \
        REQUIRE_TOOL("/usr/bin/tmux");                                                 \
        /* sshd's unprivileged half needs root to set up; CI runs as root. */          \
        if (::geteuid() != 0 && !std::getenv("CI")) GTEST_SKIP() << "sshd needs root"; \
    } while (0)

TEST_F(Ssh, ACallerReadsAnArticleAndHangsUp) {
    REQUIRE_SSH_TOOLS();
    ScratchDir dir;
    const std::vector<std::string> client = startSshd(dir, QW_QUILLWIRE);
    ASSERT_FALSE(client.empty()) << "sshd did not start";
    RemoteCaller caller(client, sshd_);
    ScreenModel model;
    feed(model, screenOut(introArtScreen));
    ASSERT_TRUE(caller.connect(modelRows(model))) << rowDiff(caller.lastRows(), modelRows(model));
    const std::vector<TourStep> tour = callerTour();
    // Through PageOne into the first article, and a page further.
    size_t step = 0;
    for (; step < tour.size(); ++step) {
        for (const std::string& w : tour[step].writes) feed(model, w);
        ASSERT_TRUE(caller.press(tour[step].keys, modelRows(model)))
            << rowDiff(caller.lastRows(), modelRows(model));
        if (tour[step].keys[0] == "PageDown") break;
    }
    caller.terminal().kill();
    EXPECT_TRUE(caller.waitForReaderGone());
}

// The sshd example's command: a caller, who ends by the idle limit.
TEST_F(Ssh, ASilentCallerEndsByTheIdleLimit) {
    REQUIRE_SSH_TOOLS();
    ScratchDir dir;
    const std::vector<std::string> client =
        startSshd(dir, std::string(QW_QUILLWIRE) + " --caller --zmodem --idle 0.05");
    ASSERT_FALSE(client.empty()) << "sshd did not start";
    RemoteCaller caller(client, sshd_);
    expectGoneByTheIdleLimit(caller);
}

}  // namespace
