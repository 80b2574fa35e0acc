// The first article of the issue, and the PageOne key and item letter that
// open it, for the tests that save one.
#pragma once

#include "issue/catalogue.h"

struct ArticlePlace {
    char key = 0;
    char letter = 0;
    const Article* article = nullptr;
    const Section* section = nullptr;
};

inline ArticlePlace firstArticle() {
    const struct {
        char key;
        const Section* section;
    } sections[] = {{'W', &sectionWriters},   {'E', &sectionEditors}, {'V', &sectionViews},
                    {'F', &sectionFillers},   {'S', &sectionReviews}, {'H', &sectionHumor},
                    {'R', &sectionRoundabout}};
    for (const auto& s : sections)
        for (int i = 0; i < s.section->itemCount; ++i)
            if (s.section->items[i].kind == ItemKind::article)
                return {s.key, s.section->items[i].letter, s.section->items[i].article, s.section};
    return {};
}
