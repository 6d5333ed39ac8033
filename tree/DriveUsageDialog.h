#pragma once
// View > Drive Usage...: where the used space of a scanned drive went. Size, used and free
// (statvfs), what the scan found, and the difference as far as it can be measured here:
// folders that could not be read, files deleted but still held open (with the processes that
// hold the most), and the rest, named for what it may be.
//
// The figures are measured on a worker (reading /proc takes a while on a busy machine): the
// dialog opens at once saying so and fills in when the worker's result comes back through a
// queued call, which is dropped if the dialog has gone meanwhile.
// Threading: user-interface thread, apart from the worker, which gets copies of what it needs.

#include <QDialog>

#include "engine/DriveUsage.h"
#include "platform/threads/WorkerHandle.h"

class QLabel;
class QTreeWidget;

class DriveUsageDialog : public QDialog {
    Q_OBJECT
public:
    DriveUsageDialog(const std::string& root, uint64_t found, uint32_t unreadableFolders,
                     QWidget* parent = nullptr);
    // The worker that measures; the document registers it so that a reset waits for it.
    WorkerHandle Start();
    // The figures as the dialog shows them (tests), once Shown() is true.
    bool Shown() const { return m_shown; }
    QString FigureText() const;

    // Test seam: where the worker reads the processes.
    std::string m_procRoot = "/proc";

signals:
    void Measured();

private:
    void Show(const DriveUsage& usage);

    std::string m_root;
    uint64_t m_found;
    uint32_t m_unreadable;
    QLabel* m_status;
    QTreeWidget* m_figures;
    bool m_shown = false;
};
