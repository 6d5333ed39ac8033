#pragma once
// The "&Options..." command of the document: builds the Options sheet (Cluster Sizes, Startup,
// Scanning, History) over the document's options, runs it, and after OK (or at Apply) takes the
// new options, offers to rescan everything when they change what a scan counts, and redraws the
// charts.
//
// A target cluster size never chosen (0xFFFFFFFF) becomes the cluster size of the current
// working folder's file system as soon as the command runs, even when the sheet is then
// cancelled. Threading: user-interface thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

    // Seams for tests: the cluster size of the current working folder (nothing when the query
    // fails), and the Cluster Sizes page's drive list and drive query (null: the system's).
    std::function<std::optional<uint32_t>()> m_currentFolderClusterSize;
    std::function<std::vector<std::string>()> m_listDriveRoots;
    std::function<uint32_t(const std::string& root)> m_clusterSizeOf;

private:
    void ReplaceUnchosenTargetSize();
    void LoadClusterPage(CClusterSizesPage& page) const;
    void LoadScanningPage(CScanningPage& page) const;
    // True when the new options change what a scan counts.
    bool TakeOptions(const CClusterSizesPage& cluster, const CScanningPage& scanning,
                     const CSkippedFoldersPage& skipped);
    void TakeHistoryOptions(const CHistoryPage& history);
    void OfferRecalculation(QWidget* parent);

    CDorvaneDoc& m_doc;
};
