// The Qt widgets behind the framework's windows, for tests and for code
// that must talk to Qt directly (screenshots). The program's own code does
// not use this header.
#pragma once

#include <QColor>

#include "platform/wintypes.h"

class QWidget;
class CWnd;
class CDialog;

// The widget of a window, or null when the object has no window.
QWidget* WidgetOf(const CWnd* window);
// The top-level widget of a dialog created by Create or DoModal; it is a
// QDialog, whose result() is EndDialog's result once the dialog has ended
// and 0 before.
QWidget* DialogWidget(const CDialog* dialog);
// The widget of the dialog's control of that id, or null.
QWidget* ControlWidget(const CDialog* dialog, int id);

// The text colour of a disabled edit, whatever its colour handler sets:
// Windows' COLOR_GRAYTEXT.
constexpr COLORREF kGrayTextColour = RGB(109, 109, 109);

// What the dialog's colour handler answers when control (or the dialog
// itself, for its face) asks with that colour type, asked the way its
// window asks: the brush's colour (invalid for no brush) and the text
// colour the handler set (invalid when it set none).
struct ColourAnswer {
    QColor brush;
    QColor text;
};
ColourAnswer AskColours(CDialog* dialog, CWnd* control, UINT type);

// What the dialog's window goes through when another client destroys it
// (a window manager's destroy, xdotool windowclose).
void LoseWindowForTesting(CDialog* dialog);
