// The intro picture is not written line by line: every cell is placed on its own,
// in a fixed shuffled order, so that on a console it builds up as scattered dots.
#pragma once

#include <string>

#include "tools/page_file.h"

// Reads a picture source (a glyph block and a colour block, see issue/README.md)
// and returns the Screen that draws it cell by cell.
SourcePage scatterPictureFile(const std::string& path, Problems& problems);
