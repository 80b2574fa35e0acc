// The article reading loop: pages through one Article from page 0 and carries
// out the F2 save of the whole article.
#pragma once

#include "input/keys.h"
#include "issue/content.h"

// Returns when the reader leaves the article (ESC, paging past the last page,
// an abandoned or failed save): Flow::back; the screen keeps what was written
// last. Flow::quit when the reading has ended.
Flow readArticle(const Article& article, const ReaderOptions& options);
