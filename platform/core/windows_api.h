// The Windows API as this program includes it: <windows.h> without its
// min/max macros and rarely used parts. Included only when building for
// Windows.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// Empty leftovers of 16-bit pointers; the program uses the words as names.
#undef far
#undef near
// A user's disk quota used up; missing from MinGW's headers.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
