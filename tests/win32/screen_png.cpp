// Saves the whole screen as a PNG: what the end-to-end test shows when it
// fails, for a person to look at.
#include <cstdio>

#include "screenshot.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_png FILE.png\n");
        return 2;
    }
    return SaveWindowPng(GetDesktopWindow(), argv[1]) ? 0 : 1;
}
