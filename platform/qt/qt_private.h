// What the Qt side of the framework shares between its files: the data
// behind the opaque handles of framework.h and the one way a call from any
// thread reaches the user-interface thread.
#pragma once

#include <QColor>
#include <QIcon>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QThread>

#include "platform/framework.h"

struct BrushData {
    COLORREF color;
};

struct IconData {
    QIcon icon;
};

class PainterData {
public:
    explicit PainterData(QPaintDevice* device) : painter(device) {}
    QPainter painter;
};

inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline COLORREF ToColorRef(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

// Runs fn in the thread of context (the user-interface thread) and returns
// its result. There it is a plain call; from another thread the call is
// queued to context and the caller waits, as SendMessage waits. Should
// context be destroyed before it serves the call, Qt drops the call and
// lets the caller go with a default result. Without a context nothing runs.
template <class Fn> auto OnGuiThread(QObject* context, Fn fn) {
    decltype(fn()) result{};
    if (!context)
        return result;
    if (QThread::currentThread() == context->thread())
        return fn();
    QMetaObject::invokeMethod(
        context, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Installs Qt's own Japanese catalogue (qtbase_ja.qm) from folder in the
// running application; false, with nothing installed, when it cannot be
// loaded there.
bool LoadQtTranslations(const QString& folder);

// Makes the application draw in the classic Windows style, find a
// Japanese gothic face for the dialog font and speak Japanese in Qt's own
// texts. Called as the program's user interface starts and again when a
// dialog is created, so tests that build their own application look the
// same as the program.
void EnsureClassicLook();

// Shows the box, wide enough for its caption up to the screen's width.
int ShowMessageBox(QWidget* owner, const MessageBoxRequest& request);
