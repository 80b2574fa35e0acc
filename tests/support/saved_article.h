// What a saved article's file must hold, worked out here on its own rather
// than by the reader's export: the banner, then every page with its escape
// sequences gone, a CR before every line feed and before the character that
// passes column 80, and every LF as CR LF. And a disk that fills up.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "issue/catalogue.h"

inline std::string expectedSavedFile(const Article& article) {
    std::string plain = saveBannerText;
    for (int i = 0; i < article.pageCount; ++i) {
        int column = 0;
        for (const char* p = article.pages[i]; *p; ++p) {
            if (*p == '\x1b') {
                while (p[1] && !((p[1] >= 'A' && p[1] <= 'Z') || (p[1] >= 'a' && p[1] <= 'z'))) ++p;
                if (p[1]) ++p;
                continue;
            }
            if (column >= 80 || *p == '\n') {
                plain += '\r';
                column = 0;
            }
            plain += *p;
            ++column;
        }
    }
    std::string file;
    for (char c : plain) {
        if (c == '\n') file += '\r';
        file += c;
    }
    return file;
}

// A file-size limit stops writes past this many bytes, as a full disk does;
// set while the program starts, it is inherited.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_;
    void (*oldHandler_)(int);
};
