#include "reader/save_dialog.h"

#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "console/key_codes.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/dialog_box.h"
#include "reader/save_destination.h"
#include "reader/save_path.h"
#include "reader/save_stream.h"

namespace {

// The "Saving this article" line blinks in red on the box.
constexpr int SAVE_BUSY_TEXT = COLOR_BLINK + COLOR_RED;

// The name as typed (code-page-437 bytes), kept for the failure messages.
unsigned char typedName[SAVE_NAME_MAX + 1];

// The failure message inside the dialog box, the name after it as data.
void sayInBox(const char* text) {
    windowWrite(text);
    windowWrite(reinterpret_cast<const char*>(typedName));
    plainKeyWait();
}

void drawSaveDialog() {
    drawDialogBox();
    windowWrite(saveAskText);
    windowWrite(saveHintText);
    windowWrite(saveNameText);
}

// Echoes a byte read without echo the way readKeyEcho would have.
void echoByte(int key) {
    const char text[2] = {static_cast<char>(key), '\0'};
    windowWrite(text);
}

}  // namespace

void cp437NameToUtf8(const unsigned char* name, size_t length, char* out) {
    for (size_t i = 0; i < length; ++i) out += appendUtf8(cp437ToUnicode(name[i]), out);
    *out = '\0';
}

int openSaveFile() {
    drawSaveDialog();
    size_t length = 0;
    for (;;) {
        int key;
        if (length < SAVE_NAME_MAX) {
            key = readKeyEcho();
        } else {
            // The name is full: what would be added is neither stored nor shown.
            key = readKeyNoEcho();
            if (key == KEY_ESC || key == KEY_BACKSPACE || key == KEY_ENTER) echoByte(key);
        }
        if (key == KEY_ESC) return 1;
        if (key == KEY_BACKSPACE) {
            if (length > 0) {
                --length;
                windowWrite(" \b");
            }
            continue;
        }
        if (key == KEY_ENTER) {
            if (length > 0) break;
            continue;
        }
        if (key == KEY_EXTENDED) continue;
        if (length < SAVE_NAME_MAX) typedName[length++] = static_cast<unsigned char>(key);
    }
    typedName[length] = '\0';
    windowWrite("\r");

    char path[SAVE_NAME_MAX * 3 + 1];
    cp437NameToUtf8(typedName, length, path);
    adjustSavePath(path);
    if (!saveDestination().open(path)) {
        sayInBox(saveFailedText);
        return 1;
    }
    setTextColor(SAVE_BUSY_TEXT);
    windowWrite(saveBusyText);
    setWindow(FULL_SCREEN);
    saveStreamWrite(saveBannerText, std::strlen(saveBannerText));
    return 0;
}

// Back into the box, as it stood when the name was entered, and the failure
// under the name; the blinking colour of the saving line goes.
static void sayAfterName(const char* text) {
    setTextColor(DIALOG_TEXT);
    drawSaveDialog();
    windowWrite(reinterpret_cast<const char*>(typedName));
    windowWrite("\r");
    sayInBox(text);
}

int closeSaveFile() {
    if (!saveStreamClose()) {
        saveDestination().discard();
        sayAfterName(saveWriteFailedText);
        return 1;
    }
    // An article that did not reach the caller is said, and reading goes on.
    if (!saveDestination().deliver()) sayAfterName(saveSendFailedText);
    return 0;
}
