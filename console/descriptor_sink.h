// A descriptor as a sink (stdout: a terminal, a pipe, a socket, a file). A
// local terminal that is merely slow is waited for; a caller's connection
// waits at most until the caller's nearest limit or the stall limit.
#pragma once

#include <memory>
#include <string>

#include "console/caller_limits.h"
#include "console/sink.h"

class DescriptorSink : public Sink {
public:
    // limits: a caller's, which bound every write (nullptr: none). telnet:
    // every 0xFF is doubled on the way, as a raw telnet connection needs.
    explicit DescriptorSink(int fd, const CallerLimits* limits = nullptr, bool telnet = false);
    Delivered write(const char* bytes, size_t count) override;

private:
    int fd_;
    const CallerLimits* limits_;
    bool telnet_;
    std::string escaped_;
};
