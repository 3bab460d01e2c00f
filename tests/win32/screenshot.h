// Pictures of Win32 windows as PNG files, taken from the screen the way a
// person sees them, for the test folders.
#pragma once

#include <string>

#include "platform/wintypes.h"

// Saves what the screen shows of window (frame included) as a PNG file;
// false when it could not be taken or written.
bool SaveWindowPng(HWND window, const std::string& path);
