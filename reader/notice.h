// The notice runs of PageOne (Kettlebay News, Announcements): full-screen pages
// paged like an article that cannot be saved.
#pragma once

#include "input/keys.h"
#include "issue/content.h"

// Pages through a run of count pages from page 0 until the reader leaves it
// (Flow::back) or the reading ends (Flow::quit); F2 shows the refusal box and
// starts the run again at page 0.
Flow showNoticePages(const Screen* pages, int count, const ReaderOptions& options);

// The refusal box over the page: "cannot be saved", one key; false when the
// reading ended instead.
bool refuseSave();
