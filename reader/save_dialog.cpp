#include "reader/save_dialog.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "screen/cp437.h"
#include "screen/key_codes.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/dialog_box.h"
#include "reader/save_destination.h"
#include "reader/save_path.h"

namespace {

// The "Saving this article" line blinks in red on the box.
constexpr int SAVE_BUSY_TEXT = COLOR_BLINK + COLOR_RED;

// The failure inside the dialog box: its words, the name after them as data,
// and what follows the name.
void sayInBox(const SaveDialog& save, Saved failure) {
    const char* text = saveFailedText;
    const char* after = "";
    switch (failure) {
        case Saved::done:
        case Saved::cannotOpen:
            break;
        case Saved::nameTaken:
            text = saveNameTakenText;
            break;
        case Saved::oldContentsLost:
            after = saveOldLostText;
            [[fallthrough]];
        case Saved::notWritten:
            text = saveWriteFailedText;
            break;
        case Saved::notSent:
            text = saveSendFailedText;
            break;
    }
    windowWrite(text);
    windowWrite(reinterpret_cast<const char*>(save.typedName));
    windowWrite(after);
    plainKeyWait();  // the article's loop asks after it whether the reading ended
}

void drawSaveDialog() {
    drawDialogBox();
    windowWrite(saveAskText);
    windowWrite(saveHintText);
    windowWrite(saveNameText);
}

// Where saveNameText leaves the cursor: the name's first cell in the box.
constexpr int NAME_ROW = DIALOG_BOX_RECT.top + 5;
constexpr int NAME_COLUMN = DIALOG_BOX_RECT.left + 7;

// Blanks the cell of the name's character at index, which Backspace removed,
// and leaves the cursor on it. The echo of the Backspace has stepped back
// onto it, except where the name had wrapped and it stood at the end of the
// row above: there the cursor is taken to it.
void eraseNameCharacter(size_t index) {
    const int offset = NAME_COLUMN - DIALOG_BOX_RECT.left + static_cast<int>(index);
    const int row = NAME_ROW + offset / DIALOG_BOX_RECT.columns();
    const int column = DIALOG_BOX_RECT.left + offset % DIALOG_BOX_RECT.columns();
    if (column != DIALOG_BOX_RECT.right) {
        windowWrite(" \b");
        return;
    }
    char move[16];
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", row, column);
    putText(move);
    windowWrite(" ");
    putText(move);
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

int openSaveFile(SaveDialog& save) {
    drawSaveDialog();
    size_t length = 0;
    unsigned char* typedName = save.typedName;
    for (;;) {
        int key;
        if (length < SAVE_NAME_MAX) {
            key = nextKeyEcho();
        } else {
            // The name is full: what would be added is neither stored nor shown.
            key = nextKey();
            if (key == KEY_ESC || key == KEY_BACKSPACE || key == KEY_ENTER) echoByte(key);
        }
        if (key == KEY_ESC || key == KEY_END) return 1;
        if (key == KEY_BACKSPACE) {
            if (length > 0) eraseNameCharacter(--length);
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
    if (const Saved opened = save.to.open(save.stream, path); opened != Saved::done) {
        sayInBox(save, opened);
        return 1;
    }
    setTextColor(SAVE_BUSY_TEXT);
    windowWrite(saveBusyText);
    setWindow(FULL_SCREEN);
    flushScreen();  // the saving line is seen while the pages are written
    save.stream.write(saveBannerText, std::strlen(saveBannerText));
    return 0;
}

// Back into the box, as it stood when the name was entered, and the failure
// under the name; the blinking colour of the saving line goes.
static void sayAfterName(const SaveDialog& save, Saved failure) {
    setTextColor(DIALOG_TEXT);
    drawSaveDialog();
    windowWrite(reinterpret_cast<const char*>(save.typedName));
    windowWrite("\r");
    sayInBox(save, failure);
}

void abandonSave(SaveDialog& save) {
    save.stream.abandon();
    save.to.discard();
}

Saved closeSaveFile(SaveDialog& save) {
    if (const Saved closed = save.stream.close(); closed != Saved::done) {
        save.to.discard();
        sayAfterName(save, closed);
        return closed;
    }
    // An article that did not reach the caller is said, and reading goes on;
    // a caller who hung up meanwhile is told nothing.
    const Saved delivered = save.to.deliver();
    if (delivered != Saved::done && readingEnded() == KeyEvent::key) sayAfterName(save, delivered);
    return delivered;
}
