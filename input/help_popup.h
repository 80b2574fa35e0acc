// The F1 help pop-up: black on cyan at columns 17-65, rows 4-21, over whatever
// is on screen; one key closes it and the cells under it come back.
#pragma once

// Shows the text of a help context (HELP_WELCOME or HELP_READER; any other
// context shows no text), waits for one key and restores the screen.
void showHelpPopup(int context);

// The same with the save buffer already obtained: 1,764 bytes, or nullptr when
// none could be had, in which case the pop-up is shown and waited on but
// nothing is saved or restored.
void showHelpPopupWith(int context, unsigned char* saveBuffer);

// Bytes the save buffer holds: 49 columns by 18 rows, 2 bytes a cell.
constexpr int HELP_SAVE_BYTES = 49 * 18 * 2;
