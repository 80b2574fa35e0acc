// The article reading loop: pages through one Article from page 0 and carries
// out the F2 save of the whole article.
#pragma once

#include "issue/content.h"

// Returns when the reader leaves the article (ESC, paging past the last page,
// an abandoned or failed save); the screen keeps what was written last.
void readArticle(const Article& article);
