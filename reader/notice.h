// The notice runs of PageOne (Kettlebay News, Announcements): full-screen pages
// paged like an article that cannot be saved.
#pragma once

#include "issue/content.h"

// Pages through a run of count pages from page 0 until the reader leaves it;
// F2 shows the refusal box and starts the run again at page 0.
void showNoticePages(const Screen* pages, int count);

// The refusal box over the page: "cannot be saved", one key.
void refuseSave();
