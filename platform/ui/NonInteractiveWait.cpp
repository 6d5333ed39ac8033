// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/NonInteractiveWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <thread>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// While installed on the application: user input is swallowed, so that nothing the user did
// during the wait lands afterwards on rows that have changed meanwhile; a window's close asked
// for by the window manager is kept and carried out once the wait is over.
class InputDropper : public QObject {
public:
    InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDropper() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QWindow>& window : m_closeAsked)
            if (window) QTimer::singleShot(0, window, [window] { window->close(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsUserInput(event->type())) return true;
        if (event->type() != QEvent::Close || !event->spontaneous()) return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window) return false;
        m_closeAsked.push_back(window);
        event->ignore();
        return true;
    }

private:
    std::vector<QPointer<QWindow>> m_closeAsked;
};

}  // namespace

void NonInteractiveWait::Until(const WorkerHandle& worker)
{
    if (!worker.IsValid() || worker.IsDone()) return;
    QEventLoop loop;
    std::thread waiter([&loop, worker] {
        worker.Wait();
        // Queued: the quit is delivered once the loop runs, even if the worker ended first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        // Input is dropped as it arrives rather than held back: held-back clicks and keys
        // would be replayed after the wait onto whatever rows then sit under them.
        InputDropper dropper;
        loop.exec(QEventLoop::AllEvents);
    }
    waiter.join();
}

void NonInteractiveWait::UntilAll(const std::vector<WorkerHandle>& workers)
{
    for (const WorkerHandle& worker : workers) Until(worker);
}
