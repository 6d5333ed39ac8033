// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/TickLog.h"

std::unique_ptr<TickLog> TickLog::FromEnvironment()
{
    const QString path = qEnvironmentVariable("KESTOVA_TICK_LOG");
    const bool exitWhenReady = qEnvironmentVariableIsSet("KESTOVA_EXIT_WHEN_READY");
    const int expandLevels = qEnvironmentVariableIntValue("KESTOVA_BENCH_EXPAND");
    if (path.isEmpty() && !exitWhenReady && expandLevels <= 0) return nullptr;
    auto log = std::make_unique<TickLog>();
    log->m_exitWhenReady = exitWhenReady;
    log->m_expandLevels = expandLevels;
    if (!path.isEmpty()) {
        log->m_file.setFileName(path);
        if (!log->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            qWarning("kestova: cannot write the tick log %s", qPrintable(path));
    }
    return log;
}

void TickLog::Tick()
{
    if (!m_file.isOpen()) return;
    if (m_clock.isValid()) {
        m_file.write(QByteArray::number(m_clock.nsecsElapsed() / 1e6, 'f', 3) + '\n');
        m_file.flush();
    }
    m_clock.start();
}
