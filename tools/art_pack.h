// The pictures as an art pack: one .ans with SAUCE a picture, the
// FILE_ID.DIZ that boards show for the pack, and a plain-text index.
#pragma once

#include <string>
#include <vector>

#include "tools/content_source.h"
#include "tools/credits.h"

struct PackEntry {
    std::string name;  // file name in the pack
    const SourcePage* page;
    Credits credits;
    std::string source;  // unit, file and page, for the index
};

// Every full-screen picture of the units, each once, in manifest order.
std::vector<PackEntry> packEntries(const std::vector<Unit>& units);

// FILE_ID.DIZ: at most 10 lines of at most 45 characters, CR LF ended.
std::string packDescription(const std::vector<PackEntry>& entries);

// Writes the pack into dir, made if need be; writes nothing outside it.
bool writeArtPack(const std::string& dir, const std::vector<PackEntry>& entries, Problems& problems);
