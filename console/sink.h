// Where an output's bytes go: a descriptor (a terminal, a pipe, a socket, a
// file), a caller's telnet connection, memory. A write never blocks past the
// sink's deadline, so no far end can hold the reader.
#pragma once

#include <cstddef>

#include "console/delivered.h"

class Sink {
public:
    virtual ~Sink() = default;
    virtual Delivered write(const char* bytes, size_t count) = 0;
};
