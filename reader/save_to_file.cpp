// The local reader's save: the file under the name as typed.
#include "reader/save_destination.h"

namespace {

class SaveToFile : public SaveDestination {
public:
    Saved open(SaveStream& stream, const char* name) override {
        return stream.open(name) ? Saved::done : Saved::cannotOpen;
    }
};

}  // namespace

SaveDestination& saveToTypedName() {
    static SaveToFile file;
    return file;
}
