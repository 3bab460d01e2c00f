// What a program's resources look like to the framework: dialog templates
// and icon groups. The framework declares the lookups and the program's
// resource library defines them, linked into each executable the way a
// Windows program carries its resources in its own image; the framework
// library itself links no resources. Plain data, so the resource library
// needs nothing of the framework but this header. Both back ends build
// their dialogs from these templates: one layout for every platform.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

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
#ifndef _WIN32
// Off Windows, where a program file carries no icon resources, an icon
// group is a list of images compiled into the program: their names in the
// back end's image store, largest first; count receives their number. Null
// (and a count of 0) when the program has no icon group of that id. On
// Windows the group is the program's own RT_GROUP_ICON resource.
const char* const* FindIconImages(UINT id, std::size_t* count);
#endif
