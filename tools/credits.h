// Who drew a picture, and what it is called: the credits an exported .ans
// carries in its SAUCE record and an art pack lists.
#pragma once

#include <string>

#include "tools/content_source.h"

// UTF-8 text.
struct Credits {
    std::string title, author, group;
    std::string date;  // CCYYMMDD
};

// The issue's own: its art editor signs what no artist signed.
extern const Credits ISSUE_CREDITS;
extern const char* const ISSUE_NAME;

// A page file's credit lines, in its heading comment ("art: Frostbyte"; also
// title:, group:, date:), or an art file's SAUCE record; the page's own comment
// line names it where no title is given, and the issue's credits fill the rest.
Credits readCredits(const SourcePage& page);
