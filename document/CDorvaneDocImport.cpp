// SPDX-License-Identifier: GPL-3.0-or-later

// Imported scans: ncdu JSON exports read on workers, shown as top-level items of their own.
#include <QCoreApplication>
#include <QObject>
#include <mutex>

#include "document/CDorvaneDoc.h"
#include "document/DocumentTree.h"
#include "document/PostedCalls.h"
#include "document/WindowDocumentHost.h"
#include "history/SnapshotHistory.h"
#include "platform/threads/WorkerHandle.h"
#include "platform/ui/ProgramMessageBox.h"

// Reads each chosen file on a worker of its own and shows what comes back as a top-level item.
// ReadImportedScan does the slow part; its result travels through the mailbox to OnScanImported,
// which puts the records into the session's table and only then gives the tree their key.
// ForgetImported takes the records out again by that key. Files finish in any order, and one that
// fails does not stop the others.
void CDorvaneDoc::ImportScanFiles(const std::vector<std::string>& files)
{
    if (!m_importContext) m_importContext = std::make_unique<PostedCallsContext>();
    const std::shared_ptr<PostedCallsMailbox> mailbox =
        static_cast<PostedCallsContext*>(m_importContext.get())->mailbox;
    // The document's settings are copied before the workers start, so a change made during an
    // import does not reach it.
    NcduImportOptions options;
    options.includeDotFolders = m_includeDotFolders != 0;
    options.countLinksOnce = m_countLinksOnce != 0;
    // Kept as snapshots like scans are, unless the user keeps none or the file cannot be used.
    const bool keep = m_historyOptions.m_bSaveSnapshots && History().IsOn();
    // An empty path tells ReadImportedScan to save nothing.
    const std::string snapshotFile = keep ? SnapshotLocation() : std::string();
    const unsigned keepCount = static_cast<unsigned>(m_historyOptions.m_keepSnapshots);
    if (auto* host = dynamic_cast<WindowDocumentHost*>(Host().get()); host && !files.empty())
        host->ShowStatusMessage(QStringLiteral("Importing %1 scan file(s)...").arg(files.size()));
    for (const std::string& file : files) {
        WorkerHandle handle = StartWorker([=, this] {
            ImportedScanResult result = ReadImportedScan(file, options, snapshotFile, keepCount);
            // Results still queued when the document goes die with the context.
            mailbox->Post([this, result = std::move(result)] { OnScanImported(result); });
        });
        if (handle.IsValid()) AddWorkerHandle(std::move(handle));
    }
}

void CDorvaneDoc::OnScanImported(const ImportedScanResult& result)
{
    DocumentTree* tree = GetTreeView();
    if (!result.ok) {
        ProgramMessageBox::Show(DialogParent(),
                                QStringLiteral("Could not import the scan file:\n") +
                                    QString::fromStdString(result.message),
                                QMessageBox::Ok, QString(), QMessageBox::Warning);
    } else if (tree) {
        const std::string key = m_imported.Add(result.scan, Session()->m_folderStats,
                                               ImportedItemName(result.scan->Info(), result.file));
        // Add has to come first: it settles the final key, which may carry a "#2", and
        // HasSubfolder finds the scan by it.
        tree->AddImportedItem(key, m_imported.HasSubfolder(key));
        MarkChartLayoutsStale();
        UpdateChartViews();
        auto* host = dynamic_cast<WindowDocumentHost*>(Host().get());
        // A failed save still leaves the import usable, so it gets a status line and not a message
        // box.
        if (host && !result.saveMessage.empty())
            host->ShowStatusMessage(QStringLiteral("Not kept as a snapshot: ") +
                                    QString::fromStdString(result.saveMessage));
    }
    // Called for failures too, and when there is no tree to show the item in.
    if (m_scanImported) m_scanImported(result);
}

// Takes the key that Add returned; an unknown key removes nothing.
void CDorvaneDoc::ForgetImported(const std::string& key)
{
    m_imported.Remove(key, Session()->m_folderStats);
    MarkChartLayoutsStale();
}

bool CDorvaneDoc::OnNewDocument()
{
    m_imported.Clear();
    StopLiveUpdates();  // the new session's scans are watched as they end
    return StatisticsDocument::OnNewDocument();
}
