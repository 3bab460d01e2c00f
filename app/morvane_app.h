// The application object: it runs the main dialog modally and, once the
// dialog has ended, lets the program end. It keeps no state of its own.
#pragma once

#include "platform/framework.h"

class CMorvaneApp : public CWinApp {
public:
    // The program's name, the caption of a box that names none: the
    // program's own, whatever its file is called.
    CMorvaneApp() : CWinApp("morvane") {}
    ~CMorvaneApp() override = default;

    // Runs the main dialog until it ends; always returns FALSE, so the
    // framework ends the program instead of entering a message loop.
    BOOL InitInstance() override;
};

// The one application object.
extern CMorvaneApp theApp;
