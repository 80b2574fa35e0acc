// The frame a Screen leaves on a blank console, written as putScreen writes
// it: the text, then one LF.
#pragma once

#include <cstring>

#include "screen/frame.h"
#include "screen/screen_model.h"

inline Frame frameOf(const char* screen) {
    ScreenModel model;
    model.feed(screen, std::strlen(screen));
    model.feed("\n", 1);
    return model.frame();
}
