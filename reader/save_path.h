// The path a typed save name is opened under.
#pragma once

// The program leaves the UTF-8 path as typed. This is a link seam: the program
// fuzzer links its own definition in place of this one, which keeps every save
// inside its directory by rewriting the path in place (never making it longer).
void adjustSavePath(char* path);
