// The Qt widgets behind the framework's windows, for tests and for code
// that must talk to Qt directly (screenshots). The program's own code does
// not use this header.
#pragma once

class QWidget;
class CWnd;
class CDialog;

// The widget of a window, or null when the object has no window.
QWidget* WidgetOf(const CWnd* window);
// The top-level widget of a dialog created by Create or DoModal.
QWidget* DialogWidget(const CDialog* dialog);
// The widget of the dialog's control of that id, or null.
QWidget* ControlWidget(const CDialog* dialog, int id);
