// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// View > Drive Usage...: where the used space of the file system that holds a folder went. Size,
// used and free (statvfs), what a scan of the whole file system found, and the difference as
// far as it can be measured here: folders that could not be read, files deleted but still held
// open (with the processes that hold the most), and the rest, named for what it may be.
//
// The figures come from a scan of their own (ScanDriveUsage), counted as kestova-scan
// --drive-usage counts whatever the tree's accounting options, so that both give the same
// figures and the folder need not have been scanned first; a line in the dialog says how they
// were counted. The dialog opens at once with a progress bar and line and a Stop button.
//
// Threading: user-interface thread, apart from the worker. The worker gets copies of what it
// needs and shares two things: an atomic stop flag (set by Stop and by the destructor, which
// then waits briefly for the worker to end) and a relay object whose signals carry progress
// and the outcome as values. The dialog connects to them with itself as the context, so what
// is still queued when it goes is dropped with it; the relay is deleted on the user-interface
// thread (deleteLater) once neither side holds it.

#include <QDialog>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/DriveUsageScan.h"
#include "platform/threads/WorkerHandle.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// Signals only, emitted on the worker's thread.
class DriveUsageRelay : public QObject {
    Q_OBJECT
signals:
    // The scan of `top` begins; `used` is the file system's used space (0: not known).
    void Begun(QString top, quint64 used);
    void Progressed(DriveUsageProgress progress);
    void Finished(DriveUsageOutcome outcome);
};

class DriveUsageDialog : public QDialog {
    Q_OBJECT
public:
    // `folder`: a table key (ending with "/") on a local file system.
    explicit DriveUsageDialog(const std::string& folder, QWidget* parent = nullptr);
    ~DriveUsageDialog() override;

    // Starts the worker; an invalid handle when no thread could be started (the dialog then
    // says so).
    WorkerHandle Start();
    // Asks the measurement to end; the dialog then says that nothing was measured.
    void Stop();

    // What the dialog shows (tests): the figures once Shown(), the progress line, the
    // counting line. Ended() is true once the measurement finished, was stopped or failed.
    bool Shown() const { return m_shown; }
    bool Ended() const { return m_ended; }
    QString FigureText() const;
    QString ProgressText() const;
    QString CountingText() const;

    // Test seams: where the worker reads the processes, which folder it scans for the folder
    // (the top of its mount), and a call on the worker before the scan begins.
    std::string m_procRoot = "/proc";
    std::function<std::string(const std::string& folder)> m_topOf;
    std::function<void()> m_beforeScan;

signals:
    // The measurement ended (figures, stopped or failed).
    void Measured();

private:
    void OnBegun(const QString& top, quint64 used);
    void OnProgressed(const DriveUsageProgress& progress);
    void OnFinished(const DriveUsageOutcome& outcome);
    void ShowFigures(const DriveUsage& usage);
    void End(const QString& status);

    std::string m_folder;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<DriveUsageRelay> m_relay;
    WorkerHandle m_worker;
    QString m_top;
    quint64 m_used = 0;
    QLabel* m_heading;
    QLabel* m_counting;
    QProgressBar* m_bar;
    QLabel* m_progress;
    QTreeWidget* m_figures;
    QLabel* m_status;
    QPushButton* m_stopButton;
    bool m_shown = false;
    bool m_ended = false;
};
