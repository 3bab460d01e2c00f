// What the Qt side of the framework shares between its files: the data
// behind the opaque handles of framework.h and the one way every window
// call reaches the user-interface thread.
#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPainter>
#include <QThread>

#include <type_traits>

#include "platform/qt/framework.h"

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

// Runs fn on the user-interface thread and returns its result. From that
// thread it is a plain call; from another one the call is queued to the
// application object and the caller waits, as SendMessage waits. The
// application object is the context because it outlives every window, so a
// window that is destroyed meanwhile cannot strand the caller: fn itself
// checks whether its window is still there. Without an application object
// nothing runs and the result is a default value.
template <class Fn> auto OnGuiThread(Fn&& fn) -> std::invoke_result_t<Fn&> {
    using Result = std::invoke_result_t<Fn&>;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        if constexpr (!std::is_void_v<Result>)
            return Result{};
        else
            return;
    }
    if (QThread::currentThread() == app->thread())
        return fn();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            app, [&] { fn(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// Makes the application draw in the classic Windows style and find a
// Japanese gothic face for the dialog font. Called by AfxWinMain and again
// when a dialog is created, so tests that build their own application look
// the same as the program.
void EnsureClassicLook();

// The hook of SetMessageBoxHookForTesting, or an empty function.
int ShowMessageBox(QWidget* owner, const MessageBoxRequest& request);
