// The box the save dialog and the notice runs' refusal draw over a page: a
// frame one cell wide around the box the text is written in.
#pragma once

#include "input/text_window.h"

constexpr TextRect DIALOG_FRAME_RECT = {12, 5, 55, 15};
constexpr int DIALOG_FRAME_COLOR = COLOR_RED;
constexpr TextRect DIALOG_BOX_RECT = {13, 6, 54, 14};
constexpr int DIALOG_TEXT = COLOR_BLACK;
constexpr int DIALOG_BACKGROUND = COLOR_LIGHT_GREY;

// Draws the box and leaves the text window on its inside, cursor top-left.
void drawDialogBox();
