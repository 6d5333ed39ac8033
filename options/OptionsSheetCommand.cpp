// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/OptionsSheetCommand.h"

#include <tuple>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "document/StartupOptions.h"
#include "engine/StatisticsDocument.h"
#include "options/CClusterSizesPage.h"
#include "options/CHistoryPage.h"
#include "options/CScanningPage.h"
#include "options/CSkippedFoldersPage.h"
#include "options/CStartupPage.h"
#include "platform/fs/Volumes.h"
#include "platform/ui/ProgramMessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

// The options a scan copies when it starts and that change the totals it gathers (the number
// of threads changes only how fast it gets there).
auto CountingOptions(const StatisticsDocument& doc)
{
    // RecalculationQuestion reads these by position: 0 to 2 are the rounding, 3 to 5 the counting,
    // 6 the skipped folders. A new option has to be placed with those indexes in mind. The tuple
    // holds copies, so it keeps the old values while the document is being changed.
    return std::make_tuple(doc.m_targetClusterSize, doc.m_useDriveClusterSize,
                           doc.m_actualAllocation, doc.m_countLinksOnce, doc.m_includeDotFolders,
                           doc.m_crossMounts, doc.SkipPatternText());
}

// The question for what changed between `old` and `now` (CountingOptions): the program's own
// words when only the sizes' rounding changed, else the changes named. Empty: nothing changed.
using CountingTuple = decltype(CountingOptions(std::declval<const StatisticsDocument&>()));
QString RecalculationQuestion(const CountingTuple& old, const CountingTuple& now)
{
    const bool rounding = std::get<0>(old) != std::get<0>(now) ||
                          std::get<1>(old) != std::get<1>(now) ||
                          std::get<2>(old) != std::get<2>(now);
    const bool counting = std::get<3>(old) != std::get<3>(now) ||
                          std::get<4>(old) != std::get<4>(now) ||
                          std::get<5>(old) != std::get<5>(now);
    const bool skipped = std::get<6>(old) != std::get<6>(now);
    // Rounding alone gets the stock question; with no change at all the empty string tells the
    // callers to ask nothing.
    if (!counting && !skipped)
        return rounding ? StringTable::Load(Res::IDS_RECALC_QUESTION) : QString();
    QStringList changes;
    if (rounding) changes << QStringLiteral("cluster size");
    if (counting) changes << QStringLiteral("counting options");
    if (skipped) changes << QStringLiteral("skipped folders");
    // At least one of counting and skipped is true here, so there is an entry to take. The last
    // name is split off to follow "and": all three give "cluster size, counting options and
    // skipped folders", a single one stands alone.
    QString list = changes.takeLast();
    if (!changes.isEmpty())
        list = changes.join(QStringLiteral(", ")) + QStringLiteral(" and ") + list;
    return QStringLiteral("Recalculate all sizes with the new %1?").arg(list);
}

}  // namespace

OptionsSheetCommand::OptionsSheetCommand(CDorvaneDoc& doc) : m_doc(doc) {}

// Fills the pages from the document, shows the sheet, and copies the pages back at each Apply and
// at OK. Cancel copies nothing, but what an earlier Apply took stays in the document.
void OptionsSheetCommand::Run(QWidget* parent)
{
    PropertySheet sheet(StringTable::Load(Res::IDS_OPTIONS), parent);
    // Comes before the page is loaded, so that the page shows the real size, and before
    // TakeOptions notes the old values, so that this replacement alone never raises the
    // recalculation question.
    ReplaceUnchosenTargetSize();

    auto* cluster = new CClusterSizesPage(m_doc.Services());
    LoadClusterPage(*cluster);
    // Without the application's options the page edits a copy that nobody keeps.
    StartupOptions unowned;
    auto* startup = new CStartupPage(m_doc.m_startupOptions ? *m_doc.m_startupOptions : unowned);
    auto* scanning = new CScanningPage;
    LoadScanningPage(*scanning);
    sheet.AddPage(cluster);
    sheet.AddPage(startup);
    auto* skipped = new CSkippedFoldersPage;
    skipped->m_patterns = m_doc.SkipPatternText();
    sheet.AddPage(scanning);
    auto* history = new CHistoryPage;
    history->m_bSaveSnapshots = m_doc.m_historyOptions.m_bSaveSnapshots;
    history->m_keepSnapshots = m_doc.m_historyOptions.m_keepSnapshots;
    history->m_file = QString::fromStdString(m_doc.SnapshotFilePath());
    history->m_sharedHistory = m_doc.SharedHistory();
    sheet.AddPage(history);
    sheet.AddPage(skipped);
    // Apply takes the pages' options at once, as OK would, and the sheet stays open.
    QObject::connect(&sheet, &PropertySheet::Applied, &sheet, [&] {
        TakeHistoryOptions(*history);
        // The thread count is not among CountingOptions, so it is compared separately: going from
        // 4 to 8 threads gives an empty question yet still gets past the early return below.
        const unsigned threads = m_doc.m_scanThreads;
        const QString question = TakeOptions(*cluster, *scanning, *skipped);
        if (question.isEmpty() && threads == m_doc.m_scanThreads) return;
        // The sheet is still open here, so it is the question's parent; after OK the caller's
        // window takes that place.
        if (!question.isEmpty()) OfferRecalculation(&sheet, question);
        m_doc.UpdateChartViews();
    });

    if (sheet.DoModal() != Res::IDOK) return;
    TakeHistoryOptions(*history);
    // The old values are read from the document anew, so an OK right after an Apply finds no
    // difference and does not repeat a question already answered.
    const QString question = TakeOptions(*cluster, *scanning, *skipped);
    if (!question.isEmpty()) OfferRecalculation(parent, question);
    m_doc.UpdateChartViews();
}

void OptionsSheetCommand::ReplaceUnchosenTargetSize()
{
    // When the cluster size cannot be found, 0 is stored. That is no longer the never-chosen mark,
    // so the next run does not try again.
    if (m_doc.m_targetClusterSize != kClusterSizeNeverChosen) return;
    m_doc.m_targetClusterSize = m_doc.Services().CurrentFolderClusterSize().value_or(0);
}

void OptionsSheetCommand::LoadClusterPage(CClusterSizesPage& page) const
{
    page.m_size = m_doc.m_targetClusterSize;
    // Actual allocation wins over the drive-or-target flag, which may still hold the earlier
    // choice underneath.
    if (m_doc.m_actualAllocation)
        page.m_choice = CClusterSizesPage::CHOICE_ACTUAL_ALLOCATION;
    else
        page.m_choice = m_doc.m_useDriveClusterSize ? CClusterSizesPage::CHOICE_DRIVE_SIZE
                                                    : CClusterSizesPage::CHOICE_TARGET_SIZE;
    page.m_countLinksOnce = m_doc.m_countLinksOnce ? 1 : 0;
}

void OptionsSheetCommand::LoadScanningPage(CScanningPage& page) const
{
    page.m_includeDotFolders = m_doc.m_includeDotFolders ? 1 : 0;
    page.m_crossMounts = m_doc.m_crossMounts ? 1 : 0;
    page.SetScanThreads(m_doc.m_scanThreads, UsableProcessors());
}

QString OptionsSheetCommand::TakeOptions(const CClusterSizesPage& cluster,
                                         const CScanningPage& scanning,
                                         const CSkippedFoldersPage& skipped)
{
    // Must be taken before the first assignment below; later it would equal the new values and no
    // change would ever be noticed.
    const auto old = CountingOptions(m_doc);
    m_doc.m_targetClusterSize = cluster.m_size;
    // Under the file system's allocation the drive-or-target choice does not matter; it is
    // kept for the day the user goes back to rounding.
    if (cluster.m_choice == CClusterSizesPage::CHOICE_ACTUAL_ALLOCATION) {
        m_doc.m_actualAllocation = 1;
    } else {
        m_doc.m_actualAllocation = 0;
        m_doc.m_useDriveClusterSize = cluster.m_choice == CClusterSizesPage::CHOICE_DRIVE_SIZE;
    }
    m_doc.m_countLinksOnce = cluster.m_countLinksOnce ? 1 : 0;
    m_doc.m_includeDotFolders = scanning.m_includeDotFolders ? 1 : 0;
    m_doc.m_scanThreads = scanning.ScanThreads();
    m_doc.m_crossMounts = scanning.m_crossMounts ? 1 : 0;
    // The page lets only valid patterns through.
    m_doc.SetSkipPatternText(skipped.m_patterns);
    // Compares what the document now holds, not the pages. Going from drive size to actual
    // allocation changes only element 2, as the drive flag is left alone, and so gives the stock
    // rounding question.
    return RecalculationQuestion(old, CountingOptions(m_doc));
}

// These options do not change what a scan counts, so they are taken apart from TakeOptions and
// raise no question. The page's file path is not read back.
void OptionsSheetCommand::TakeHistoryOptions(const CHistoryPage& history)
{
    m_doc.m_historyOptions.m_bSaveSnapshots = history.m_bSaveSnapshots;
    m_doc.m_historyOptions.m_keepSnapshots = history.m_keepSnapshots;
    m_doc.SetSharedHistory(history.m_sharedHistory);
}

void OptionsSheetCommand::OfferRecalculation(QWidget* parent, const QString& question)
{
    const auto answer = ProgramMessageBox::Show(
        parent, question, QMessageBox::Yes | QMessageBox::No, QString(), QMessageBox::Question);
    // The new options are already in the document by now: No only skips the recalculation, it does
    // not restore the old values.
    if (answer == QMessageBox::Yes) m_doc.RecalcAll();
}
