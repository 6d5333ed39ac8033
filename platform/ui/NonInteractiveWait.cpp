#include "platform/ui/NonInteractiveWait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

void NonInteractiveWait::Until(const WorkerHandle& worker)
{
    if (!worker.IsValid() || worker.IsDone()) return;
    QEventLoop loop;
    std::thread waiter([&loop, worker] {
        worker.Wait();
        // Queued: the quit is delivered once the loop runs, even if the worker ended first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiter.join();
}
