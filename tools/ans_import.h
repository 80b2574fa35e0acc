// ANSI art files (.ans) as the Screens: an artist's file is taken byte
// for byte up to its end-of-file byte and checked like any page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_model.h"
#include "tools/page_file.h"
#include "tools/sauce.h"

// Art files larger than this are refused unread: a full screen, even with a
// colour change at every cell, takes a tenth of it.
constexpr size_t MAX_ART_FILE = 256 * 1024;

// Reads one .ans file as a one-page Screen; warns where its SAUCE record asks for
// what the console doesn't show (a width other than 80, iCE colours).
SourcePage readArtFile(const std::string& path, Problems& problems);

// The same for a file's bytes already read, at most MAX_ART_FILE of them.
SourcePage artPage(const std::string& path, std::string_view file, Problems& problems);

// The SAUCE record of an art file, if it has one.
std::optional<Sauce> readArtSauce(const std::string& path);

// An editor's habits that no Screen has, undone where that changes nothing the
// console shows: CR before LF dropped (LF starts a line at column 1 here), and
// ␛[2J put first when the art doesn't begin with it.
std::string tidyArt(std::string_view art);

// A page file (.qw) or an art file (.ans), by its name.
std::vector<SourcePage> readScreenFile(const std::string& path, Problems& problems);

// The page-file form of an art page, with its SAUCE credits as credit lines.
std::string artToSource(const SourcePage& page);

// Names a place in an art page: "FILE: byte N, row R, column C", the cursor's
// position on screen when that byte comes. Feeds the page forward as it is asked
// for later bytes, so naming every fault costs one pass.
class ArtPlaces {
public:
    explicit ArtPlaces(const SourcePage& page) : page_(page) {}
    std::string at(size_t offset);

private:
    const SourcePage& page_;
    ScreenModel model_;
    size_t fed_ = 0;
};
