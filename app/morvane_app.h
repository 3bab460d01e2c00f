// The application object: it runs the main dialog modally and, once the
// dialog has ended, lets the program end. It keeps no state of its own.
#pragma once

#include "platform/framework.h"

class CMorvaneApp : public CWinApp {
public:
    CMorvaneApp() = default;
    ~CMorvaneApp() override = default;

    // Runs the main dialog until it ends; always returns FALSE, so the
    // framework ends the program instead of entering a message loop.
    BOOL InitInstance() override;
};

// The one application object.
extern CMorvaneApp theApp;
