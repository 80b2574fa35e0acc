// Everything the issue holds, by the names the reader's loops use. The
// definitions are generated at build time from the sources under issue/.
#pragma once

#include "issue/content.h"

// main unit
extern const Screen introArtScreen;
extern const Screen mastheadScreen;
extern const Screen pageOneScreen;
extern const char* const welcomeHelpText;  // 833 characters, no line ends
extern const char* const readerHelpText;   // 833 characters, no line ends
extern const char* const navPromptText;    // the page navigator's prompt line
extern const char* const saveBannerText;   // the saved file's 70-byte banner
extern const char* const saveAskText;      // the save dialog's three texts
extern const char* const saveHintText;
extern const char* const saveNameText;
extern const char* const saveFailedText;  // printf-free: the name follows it
extern const char* const saveWriteFailedText;
extern const char* const saveOldLostText;  // after the name, when a rewrite in place failed
extern const char* const saveBusyText;
extern const char* const saveNameTakenText;  // a board's save directory has the name: the name follows it
extern const char* const noticeRefusalText;
extern const char* const saveSendFailedText;  // a caller's F2: the name follows it
extern const char* const doorTimeUpText;      // the caller's time has run out
extern const char* const doorIdleText;        // no key for the idle limit
extern const char* const doorNeedsAnsiText;   // one plain line for a caller without ANSI

// the eight Sections and the Fillers sub-menu
extern const Section sectionEditors;
extern const Section sectionViews;
extern const Section sectionFillers;
extern const Section sectionGallery;
extern const Section sectionReviews;
extern const Section sectionAds;
extern const Section sectionHumor;
extern const Section sectionRoundabout;
extern const Section sectionWriters;

// the two notice runs, of fixed lengths; the compiled tables are held to them
constexpr int KETTLEBAY_NEWS_PAGES = 4;
constexpr int ANNOUNCEMENT_PAGES = 5;
extern const Screen kettlebayNewsPages[KETTLEBAY_NEWS_PAGES];
extern const Screen announcementPages[ANNOUNCEMENT_PAGES];

// PageOne's entries, in the order PageOne lists them
constexpr int PAGE_ONE_ENTRIES = 10;
extern const PageOneEntry pageOneEntries[PAGE_ONE_ENTRIES];

// closing unit
extern const Screen closingQuoteScreen;
extern const Screen closingBoardScreen;
extern const Screen farewellScreen;
