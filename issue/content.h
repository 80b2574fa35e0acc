// The content types: everything the reader shows is static data of these
// shapes, compiled from the sources under issue/ and never copied at run time.
#pragma once

#include <cstdint>

// One text in code page 437, NUL-terminated, written whole with putScreen.
using Screen = const char*;

// A paged, saveable text; pageCount is generated from the table itself.
struct Article {
    const Screen* pages;
    int16_t pageCount;
};

enum class ItemKind { article, screen, subMenu };

struct Section;

// One lettered choice on a menu; exactly one payload is set, as kind says.
struct SectionItem {
    char letter;  // upper case; its lower case selects it too
    ItemKind kind;
    const Article* article;
    Screen screen;
    const Section* subMenu;
};

// One of PageOne's entries: its letter (upper case; its lower case selects it
// too) opens a Section's menu, or a notice run of noticeCount pages.
struct PageOneEntry {
    char letter;
    const Section* section;
    const Screen* notices;
    int noticeCount;
};

// A section with a menu: its PageOne label, its menu Screen and its items.
struct Section {
    const char* name;
    Screen menu;
    const SectionItem* items;
    int itemCount;
};
