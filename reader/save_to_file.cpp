// The local reader's save: the file under the name as typed.
#include "reader/save_destination.h"
#include "reader/save_stream.h"

namespace {

bool openTyped(const char* name) {
    return saveStreamOpen(name);
}

bool keep() {
    return true;
}

void nothing() {}

}  // namespace

const SaveDestination& saveToFile() {
    static constexpr SaveDestination file{openTyped, keep, nothing};
    return file;
}
