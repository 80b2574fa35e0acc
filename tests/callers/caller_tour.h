// The whole issue as a caller reads it through a real client: the keys a
// terminal sends (as tmux names them) and, for each, what the reader writes,
// so the screen the caller should see can be worked out on a screen model.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "reader/notice.h"

struct TourStep {
    std::vector<std::string> keys;    // tmux key names, pressed in one go
    std::vector<std::string> writes;  // the reader's output for them, in order
};

inline std::string screenOut(const char* s) {
    return std::string(s) + "\n";
}

inline void tourMenu(std::vector<TourStep>& t, const Section& s, bool& keysShown) {
    for (int i = 0; i < s.itemCount; ++i) {
        const SectionItem& item = s.items[i];
        const std::string letter(1, static_cast<char>(item.letter + ('a' - 'A')));  // lower case works too
        switch (item.kind) {
            case ItemKind::article: {
                const Article& a = *item.article;
                auto page = [&](int p) {
                    return std::vector<std::string>{screenOut(a.pages[p]), navPromptText};
                };
                std::vector<std::string> first = {"\x1b[2J"};
                for (const std::string& w : page(0)) first.push_back(w);
                t.push_back({{letter}, first});
                if (!keysShown && a.pageCount > 2) {
                    // Every paging key once: End, Home, PageUp at the first page, and Escape.
                    keysShown = true;
                    t.push_back({{"End"}, page(a.pageCount - 1)});
                    t.push_back({{"Home"}, page(0)});
                    t.push_back({{"PageUp"}, page(0)});
                    t.push_back({{"Escape"}, {screenOut(s.menu)}});
                    t.push_back({{letter}, first});
                }
                for (int p = 1; p < a.pageCount; ++p) t.push_back({{"PageDown"}, page(p)});
                t.push_back({{"PageDown"}, {screenOut(s.menu)}});  // past the last page
                break;
            }
            case ItemKind::screen:
                t.push_back({{letter}, {screenOut(item.screen)}});
                t.push_back({{"Space"}, {screenOut(s.menu)}});
                break;
            case ItemKind::subMenu:
                t.push_back({{letter}, {screenOut(item.subMenu->menu)}});
                tourMenu(t, *item.subMenu, keysShown);
                t.push_back({{"r"}, {screenOut(s.menu)}});
                break;
        }
    }
}

// From the first intro Screen to the farewell.
inline std::vector<TourStep> callerTour() {
    std::vector<TourStep> t;
    t.push_back({{"x"}, {screenOut(mastheadScreen)}});
    t.push_back({{"x"}, {screenOut(pageOneScreen)}});
    bool keysShown = false;
    const struct {
        const char* key;
        const Section* section;
    } sections[] = {{"e", &sectionEditors},    {"v", &sectionViews},  {"f", &sectionFillers},
                    {"s", &sectionReviews},    {"b", &sectionAds},    {"h", &sectionHumor},
                    {"r", &sectionRoundabout}, {"w", &sectionWriters}};
    for (const auto& s : sections) {
        t.push_back({{s.key}, {screenOut(s.section->menu)}});
        tourMenu(t, *s.section, keysShown);
        t.push_back({{"Escape"}, {screenOut(pageOneScreen)}});
    }
    const struct {
        const char* key;
        const Screen* pages;
        int count;
    } runs[] = {{"n", kettlebayNewsPages, KETTLEBAY_NEWS_PAGES},
                {"a", announcementPages, ANNOUNCEMENT_PAGES}};
    for (const auto& run : runs) {
        t.push_back({{run.key}, {screenOut(run.pages[0]), navPromptText}});
        for (int p = 1; p < run.count; ++p)
            t.push_back({{"PageDown"}, {screenOut(run.pages[p]), navPromptText}});
        t.push_back({{"PageDown"}, {screenOut(pageOneScreen)}});
    }
    return t;
}

// The rows a screen model shows, as UTF-8 text without trailing blanks.
inline std::vector<std::string> modelRows(const ScreenModel& model) {
    std::vector<std::string> rows;
    const Frame f = model.frame();
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        std::string row;
        for (int c = 0; c < SCREEN_COLS; ++c) {
            char buffer[4];
            row.append(buffer, static_cast<size_t>(appendUtf8(cp437ToUnicode(f.at(r, c).ch), buffer)));
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

inline void feed(ScreenModel& model, const std::string& bytes) {
    model.feed(bytes.data(), bytes.size());
}

// What the reader writes from a section's menu to the second page of one of
// its articles, the menu's screen included.
inline void feedToSecondPage(ScreenModel& model, const Section& section, const Article& article) {
    feed(model, screenOut(section.menu));
    feed(model, "\x1b[2J");
    feed(model, screenOut(article.pages[0]));
    feed(model, navPromptText);
    feed(model, screenOut(article.pages[1]));
    feed(model, navPromptText);
}
