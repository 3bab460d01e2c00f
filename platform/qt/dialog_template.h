// What a program's resources look like to the framework: dialog templates
// and icon groups. The framework declares the lookups and the program's
// resource library defines them, linked into each executable the way a
// Windows program carries its resources in its own image; the framework
// library itself links no resources. Plain data, no Qt, so the resource
// library needs nothing of the framework but this header.
#pragma once

#include <cstddef>

#include "platform/qt/wintypes.h"

// One control of a dialog template. windowClass is "EDIT", "BUTTON",
// "STATIC" or "msctls_progress32"; text is UTF-8 and may hold "\n".
struct DialogItemTemplate {
    int id;
    const char* windowClass;
    const char* text;
    short x, y, cx, cy; // dialog units
    DWORD style;
    DWORD exStyle;
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
    const char* caption;
    const char* fontFace;
    int pointSize;
    int weight;
    bool italic;
    int charset;
    const DialogItemTemplate* items;
    std::size_t itemCount;
};

// The template of that id, or null when the program has none.
const DialogTemplate* FindDialogTemplate(UINT id);
// Paths, in Qt's resource system, of the images of an icon group, largest
// first; count receives their number. Null (and a count of 0) when the
// program has no icon group of that id.
const char* const* FindIconImages(UINT id, std::size_t* count);
