// The Win32 windows behind the framework's objects, for tests and for code
// that must talk to Win32 directly. The program's own code does not use
// this header.
#pragma once

#include <vector>

#include "platform/framework.h"

struct DialogTemplate;

// The window of an object, or null when it has none.
HWND WindowOf(const CWnd* window);
// The dialog's control of that id, or null.
HWND ControlWindow(const CDialog* dialog, int id);

// The in-memory DLGTEMPLATEEX of a template, as a resource compiler would
// lay it out: a header, the font, then each item on a DWORD boundary.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialogTemplate);

// EndDialog's result once the dialog has ended, 0 before.
int EndResultForTesting(const CDialog* dialog);
