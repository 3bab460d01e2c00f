// The terminal a program runs on, and standard error as a terminal whose
// progress line is redrawn in place.
// Kept apart from the rest of the program because on Windows it needs the
// system's own header, whose type names clash with the platform layer's.
#pragma once

// True when the terminal on standard error erases to the end of the line on
// "\x1b[K". A POSIX terminal does; a Windows console does once it has been
// asked to process such sequences (Windows 10 and later), which this asks
// on the first call. When false, the caller pads with spaces instead.
bool StandardErrorTakesEscapes();

// The width in columns of the terminal (or console window) on standard
// error, asked afresh on every call; 0 when it is not one or cannot tell.
int StandardErrorColumns();

// True when descriptor fd is a terminal (on Windows a console, not any
// other character device such as NUL).
bool IsTerminal(int fd);
