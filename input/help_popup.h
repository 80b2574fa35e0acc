// The F1 help pop-up over whatever is on screen; one key closes it and the
// cells under it come back.
#pragma once

#include "input/text_window.h"

constexpr TextRect HELP_POPUP_RECT = {17, 4, 65, 21};
constexpr int HELP_POPUP_TEXT = COLOR_BLACK;
constexpr int HELP_POPUP_BACKGROUND = COLOR_CYAN;

// Bytes the save buffer holds: the pop-up's cells, 2 bytes a cell.
constexpr int HELP_SAVE_BYTES = HELP_POPUP_RECT.columns() * HELP_POPUP_RECT.rows() * 2;

// Shows the text of a help context (HELP_WELCOME or HELP_READER; any other
// context shows no text), waits for one key and restores the screen. False
// when the reading ended instead of a key.
bool showHelpPopup(int context);

// The same with the save buffer already obtained (HELP_SAVE_BYTES), or nullptr
// when none could be had, in which case the pop-up is shown and waited on but
// nothing is saved or restored.
bool showHelpPopupWith(int context, unsigned char* saveBuffer);
