// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The "&Options..." command of the document: builds the Options sheet (Cluster Sizes, Startup,
// Scanning, History) over the document's options, runs it, and after OK (or at Apply) takes the
// new options, offers to rescan everything when they change what a scan counts, and redraws the
// charts.
//
// A target cluster size never chosen (0xFFFFFFFF) becomes the cluster size of the current
// working folder's file system as soon as the command runs, even when the sheet is then
// cancelled. The drives and cluster sizes come from the document's desktop services. Threading:
// user-interface thread only.

#include <QString>

class CClusterSizesPage;
class CHistoryPage;
class CDorvaneDoc;
class CScanningPage;
class CSkippedFoldersPage;
class QWidget;

class OptionsSheetCommand {
public:
    explicit OptionsSheetCommand(CDorvaneDoc& doc);

    void Run(QWidget* parent = nullptr);

private:
    void ReplaceUnchosenTargetSize();
    void LoadClusterPage(CClusterSizesPage& page) const;
    void LoadScanningPage(CScanningPage& page) const;
    // The question to ask when the new options change what a scan counts, else empty.
    QString TakeOptions(const CClusterSizesPage& cluster, const CScanningPage& scanning,
                        const CSkippedFoldersPage& skipped);
    void TakeHistoryOptions(const CHistoryPage& history);
    void OfferRecalculation(QWidget* parent, const QString& question);

    CDorvaneDoc& m_doc;
};
