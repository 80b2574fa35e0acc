// The screen a Screen's bytes leave on a blank console: as putScreen writes
// them (the text, then one LF), or as they are.
#pragma once

#include <cstring>
#include <string>

#include "screen/frame.h"
#include "screen/screen_model.h"

inline Frame frameOf(const char* screen) {
    ScreenModel model;
    model.feed(screen, std::strlen(screen));
    model.feed("\n", 1);
    return model.frame();
}

inline ScreenModel modelOf(const std::string& bytes) {
    ScreenModel model;
    model.feed(bytes.data(), bytes.size());
    return model;
}
