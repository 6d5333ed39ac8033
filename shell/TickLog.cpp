// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/TickLog.h"

// Builds an optional timing recorder from environment variables and writes its measurements to up
// to two text files. The tick log gets the time between successive calls of Tick, while the turn
// log is driven by the recorder's own timer and marked by Ready. Each line is flushed as it is
// written, and a file that could not be opened turns its log off without affecting the other.
std::unique_ptr<TickLog> TickLog::FromEnvironment()
{
    const QString path = qEnvironmentVariable("KESTOVA_TICK_LOG");
    const bool exitWhenReady = qEnvironmentVariableIsSet("KESTOVA_EXIT_WHEN_READY");
    const int expandLevels = qEnvironmentVariableIntValue("KESTOVA_BENCH_EXPAND");
    const QString turnPath = qEnvironmentVariable("KESTOVA_TURN_LOG");
    if (path.isEmpty() && turnPath.isEmpty() && !exitWhenReady && expandLevels <= 0) return nullptr;
    auto log = std::make_unique<TickLog>();
    log->m_exitWhenReady = exitWhenReady;
    log->m_expandLevels = expandLevels;
    if (!path.isEmpty()) {
        log->m_file.setFileName(path);
        if (!log->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            qWarning("kestova: cannot write the tick log %s", qPrintable(path));
    }
    if (!turnPath.isEmpty()) log->StartTurnLog(turnPath);
    return log;
}

void TickLog::StartTurnLog(const QString& path)
{
    m_turnFile.setFileName(path);
    if (!m_turnFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning("kestova: cannot write the turn log %s", qPrintable(path));
        return;
    }
    // Precise, so that the gaps measure the event loop rather than the timer's slack.
    m_turnTimer.setTimerType(Qt::PreciseTimer);
    // The lambda holds this object's address; the timer is a member, so the connection ends with
    // the object.
    QObject::connect(&m_turnTimer, &QTimer::timeout, [this] { Turn(); });
    m_turnTimer.start(5);
    m_turnClock.start();
}

void TickLog::Turn()
{
    // Written at once: the bench stops the program with a signal.
    const double gap = m_turnClock.nsecsElapsed() / 1e6;
    // Restarted before the line is written, so the stamp is this turn's own time and the next gap
    // includes the cost of writing.
    m_turnClock.start();
    m_turnFile.write(QByteArray::number(m_turnClock.msecsSinceReference()) + ' ' +
                     QByteArray::number(gap, 'f', 3) + '\n');
    m_turnFile.flush();
}

void TickLog::Ready()
{
    if (!m_turnFile.isOpen()) return;
    QElapsedTimer now;
    now.start();
    m_turnFile.write("ready " + QByteArray::number(now.msecsSinceReference()) + '\n');
    m_turnFile.flush();
}

void TickLog::Tick()
{
    if (!m_file.isOpen()) return;
    // The first tick has no predecessor and only starts the clock; later ones write, for example,
    // 5250000 ns as 5.250.
    if (m_clock.isValid()) {
        m_file.write(QByteArray::number(m_clock.nsecsElapsed() / 1e6, 'f', 3) + '\n');
        m_file.flush();
    }
    m_clock.start();
}
