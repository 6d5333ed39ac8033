// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Waits for a condition while the event loop runs (queued results, timers, repaints). The limit
// only keeps a broken build from hanging; the tests never measure time.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Condition>
bool WaitFor(Condition condition, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}
