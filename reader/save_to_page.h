// F2 for a browser's page (quillwire --web): the saved file's bytes gathered
// in memory and sent to the page in one OSC 1337 File sequence, which the page
// takes out of the stream and offers as a download. Nothing is written here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "reader/save_destination.h"

// The most bytes an article sent this way may have; a longer one is not sent.
constexpr size_t PAGE_DOWNLOAD_MAX = 1 << 20;

std::unique_ptr<SaveDestination> saveToPage();

// ESC ] 1337 ; File=name=NAME;size=N;inline=0 : DATA BEL, with the name (as
// reader/caller_file_name.h makes it) and the bytes in base64.
std::string pageDownloadSequence(const char* typedName, std::string_view bytes);
