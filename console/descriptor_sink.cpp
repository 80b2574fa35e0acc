/*
 * Sends bytes to a descriptor through terminal::writeAll, on a telnet line from an escaped copy.
 */
#include "console/descriptor_sink.h"

#include "console/telnet_codec.h"
#include "console/terminal.h"

namespace {
constexpr size_t TELNET_BUFFER_RESERVE = 128 * 1024;
}

DescriptorSink::DescriptorSink(int fd, const CallerLimits* limits, bool telnet)
    : fd_(fd), limits_(limits), telnet_(telnet) {
    if (telnet_) escaped_.reserve(TELNET_BUFFER_RESERVE);
}

Delivered DescriptorSink::write(const char* bytes, size_t count) {
    if (telnet_) {
        escaped_.clear();
        telnet::escape(bytes, count, escaped_);
        // The copy lives in a member that the next write overwrites.
        bytes = escaped_.data();
        count = escaped_.size();
    }
    if (!limits_) return terminal::writeAll(fd_, bytes, count, -1);
    // Asked anew each time: the limits are shared, and DoorKeys moves lastKeyMs between writes.
    return terminal::writeAll(fd_, bytes, count, limits_->nextLimitAt(), limits_->stallMs);
}
