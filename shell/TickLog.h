// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A measuring aid for bench/: when KESTOVA_TICK_LOG names a file, every progress tick of the
// main window appends one line, the milliseconds since the previous tick; with
// KESTOVA_EXIT_WHEN_READY set the program closes at the first "Ready" after a scan; with
// KESTOVA_BENCH_EXPAND=N the folder scanned from the command line is opened N levels deep, so
// that every tick redraws that many chart rows.
// Not part of the program's behaviour otherwise. Threading: user-interface thread only.

#include <QElapsedTimer>
#include <QFile>
#include <memory>

class TickLog {
  public:
    // None unless the environment asks for it.
    static std::unique_ptr<TickLog> FromEnvironment();

    void Tick();
    bool ExitWhenReady() const { return m_exitWhenReady; }
    int ExpandLevels() const { return m_expandLevels; }

  private:
    QFile m_file;
    QElapsedTimer m_clock;
    bool m_exitWhenReady = false;
    int m_expandLevels = 0;
};
