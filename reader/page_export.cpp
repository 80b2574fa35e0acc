#include "reader/page_export.h"

void exportPage(SaveStream& stream, Screen page) {
    const auto* p = reinterpret_cast<const unsigned char*>(page);
    int column = 0;
    while (*p) {
        if (*p == 0x1B) {
            // The sequence goes whole, up to and including its final letter;
            // one left open at the end of the page stops there.
            ++p;
            while (*p && !((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) ++p;
            if (*p) ++p;
            continue;
        }
        if (column >= 80 || *p == '\n') {
            stream.write("\r", 1);
            column = 0;
        }
        stream.write(reinterpret_cast<const char*>(p), 1);
        ++column;
        ++p;
    }
}
