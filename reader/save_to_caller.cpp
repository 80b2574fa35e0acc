// A caller's F2: the article goes to the caller's own machine by ZMODEM, as
// boards send files. It is written to a private temporary directory under the
// last part of the typed name, sent by the system's sz on the caller's
// connection (the caller's terminal starts the download by itself), and the
// file and directory are removed afterwards, whatever became of the transfer.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "reader/caller_file_name.h"
#include "reader/save_destination.h"

namespace {

class SaveToCaller : public SaveDestination {
public:
    ~SaveToCaller() override { discard(); }

    Saved open(SaveStream& stream, const char* name) override {
        char base[NAME_MAX + 1];
        callerFileName(name, base, sizeof base);
        const char* tmp = std::getenv("TMPDIR");
        if (!tmp || tmp[0] != '/') tmp = "/tmp";
        const int n = std::snprintf(privateDir_, sizeof privateDir_, "%s/quillwire-XXXXXX", tmp);
        if (n < 0 || static_cast<size_t>(n) >= sizeof privateDir_ || !::mkdtemp(privateDir_)) {  // mode 0700
            privateDir_[0] = '\0';
            return Saved::cannotOpen;
        }
        const int m = std::snprintf(savedFile_, sizeof savedFile_, "%s/%s", privateDir_, base);
        if (m < 0 || static_cast<size_t>(m) >= sizeof savedFile_ || !stream.open(savedFile_)) {
            savedFile_[0] = '\0';
            discard();
            return Saved::cannotOpen;
        }
        return Saved::done;
    }

    Saved deliver() override {
        // Binary, every control character escaped: a telnet path or a terminal
        // may act on them otherwise.
        const char* const argv[] = {"sz", "-b", "-e", "-q", "--", savedFile_, nullptr};
        // A signal now would leave the file behind: it waits until it is gone.
        sigset_t ending, old;
        sigemptyset(&ending);
        for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&ending, s);
        ::sigprocmask(SIG_BLOCK, &ending, &old);
        const RelayResult result = lendConnection(argv);
        discard();
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        if (result == RelayResult::hungUp) return Saved::notSent;  // the reading has ended: nobody to tell
        // The transfer's bytes have passed over the caller's screen: plain colours
        // again, and the page that follows draws everything afresh.
        putText("\x1b[0m");
        return result == RelayResult::done ? Saved::done : Saved::notSent;
    }

    void discard() override {
        if (savedFile_[0]) ::unlink(savedFile_);
        if (privateDir_[0]) ::rmdir(privateDir_);
        savedFile_[0] = privateDir_[0] = '\0';
    }

private:
    char privateDir_[PATH_MAX] = "";
    char savedFile_[PATH_MAX] = "";
};

}  // namespace

std::unique_ptr<SaveDestination> saveToCaller() {
    return std::make_unique<SaveToCaller>();
}
