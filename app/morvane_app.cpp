// Start-up of the program: the application object runs the one dialog and
// then lets the process end. There is no command line, no settings store
// and no message loop beyond the modal dialog's.
#include "app/morvane_app.h"

#include "dialog/morvane_dlg.h"

CMorvaneApp theApp;

BOOL CMorvaneApp::InitInstance() {
    CWinApp::InitInstance();

    CMorvaneDlg dlg;
    m_pMainWnd = &dlg;
    // The dialog's result means nothing here: however it ended, the
    // program ends with it. A dialog that cannot be created ends it too.
    dlg.DoModal();

    return FALSE;
}
