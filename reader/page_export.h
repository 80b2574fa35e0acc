// A page of an article as plain text, for the saved file.
#pragma once

#include "issue/content.h"
#include "reader/save_stream.h"

// Writes one page to the save stream: escape sequences dropped, a CR before
// every line feed and before the character that passes column 80.
void exportPage(SaveStream& stream, Screen page);
