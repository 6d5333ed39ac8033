// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A measuring aid for bench/: when KESTOVA_TICK_LOG names a file, every progress tick of the
// main window appends one line, the milliseconds since the previous tick; with
// KESTOVA_EXIT_WHEN_READY set the program closes at the first "Ready" after a scan; with
// KESTOVA_BENCH_EXPAND=N the folder scanned from the command line is opened N levels deep, so
// that every tick redraws that many chart rows; when KESTOVA_TURN_LOG names a file, a 5 ms timer
// appends "MONOTONIC_MS GAP_MS" at each of its turns (how long the event loop went without
// turning shows as a large gap) and "ready MONOTONIC_MS" when a scan ends.
// Not part of the program's behaviour otherwise. Threading: user-interface thread only.

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <memory>

class TickLog {
  public:
    // None unless the environment asks for it.
    static std::unique_ptr<TickLog> FromEnvironment();

    void Tick();
    // Marks the end of a scan in the turn log.
    void Ready();
    bool ExitWhenReady() const { return m_exitWhenReady; }
    int ExpandLevels() const { return m_expandLevels; }

  private:
    QFile m_file;
    QElapsedTimer m_clock;
    bool m_exitWhenReady = false;
    int m_expandLevels = 0;
    QFile m_turnFile;
    QTimer m_turnTimer;
    QElapsedTimer m_turnClock;

    void StartTurnLog(const QString& path);
    void Turn();
};
