// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/LargestFilesPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "document/FileManagerCall.h"
#include "engine/FileSummaryFormat.h"
#include "engine/OwnerNames.h"
#include "platform/ui/OverrideCursor.h"
#include "platform/ui/ProgramMessageBox.h"
#include "tree/CDorvaneView.h"
#include "tree/FileTrash.h"
#include "tree/LargestFilesModel.h"

namespace {

// Shows what the scan store knows of the selected folder in three tabs: largest files, types and
// owners. A timer calls Refresh, which compares folder, session and store revision with those last
// read and calls ReadStore when one differs or a scan runs. ReadStore refills the three models and
// then the filter boxes, which take their entries from the models. A choice in a box or in the
// types or owners table ends in a filter on the file model. The filter lives in that model alone,
// and the type and owner boxes are rebuilt from it under m_fillingFilter so that filling them does
// not count as a choice.
constexpr int kPollPeriod = 500;
// RestoreState refuses any number above this one, so a change to what SaveState writes needs a new
// number here and a matching read there.
constexpr quint32 kStateVersion = 2;  // 1 had no owners' table

QString Shown(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Keeps the trailing slash: "/home/a.txt" gives "/home/", and a file directly in the root gives
// "/". A path without a slash gives an empty string.
std::string ContainingFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The common set-up of the three tables. One whole row at a time can be selected, which
// SelectedFile and the commands count on.
QTableView* MakeTable(QAbstractItemModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorts at once by whatever column the header points to, so the wanted indicator is set
    // afterwards, and the header's signal then sorts the model by size.
    view->setSortingEnabled(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setStretchLastSection(true);
    // The file model's constant serves the other two tables too, because SizeColumn is 2 in both
    // Column enums. Moving a column in one of them would need a parameter here.
    view->horizontalHeader()->setSortIndicator(LargestFilesModel::SizeColumn, Qt::DescendingOrder);
    return view;
}

}  // namespace

// The models are made before the tabs, as building a tab hands its model to a view, and
// FillFilterBox already reads the type model while the Files tab is built. The pane is the models'
// parent and deletes them.
LargestFilesPane::LargestFilesPane(CDorvaneDoc* doc, QWidget* parent)
    : QWidget(parent),
      m_doc(doc),
      m_files(new LargestFilesModel(this)),
      m_types(new FileTypesModel(this)),
      m_tabs(new QTabWidget(this)),
      m_owners(new FileTypesModel(this)),
      m_names(std::make_unique<OwnerNames>())
{
    setObjectName(QStringLiteral("largestFilesPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    BuildFilesTab();
    BuildTypesTab();
    // The order of these calls fixes the tab numbers: 0 files, 1 types, 2 owners. WriteList and
    // the double-click handlers use these numbers, and the saved state holds one.
    BuildOwnersTab();
    connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
    // In milliseconds, so the pane looks for changes twice a second.
    m_poll.start(kPollPeriod);
}

// Defined here because destroying the unique_ptr needs the full OwnerNames type, which this file
// includes.
LargestFilesPane::~LargestFilesPane() = default;

void LargestFilesPane::BuildFilesTab()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(BuildFileFilters(page));
    m_filesView = MakeTable(m_files, page);
    m_filesView->setObjectName(QStringLiteral("largestFiles"));
    // The folder is the long text: it takes the spare width, and cuts in the middle (keeping
    // the folder's own name) when there is none.
    QHeaderView* header = m_filesView->horizontalHeader();
    // MakeTable stretches the last column; that is turned off here so that the folder column alone
    // takes the spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(LargestFilesModel::FolderColumn, QHeaderView::Stretch);
    m_filesView->setTextElideMode(Qt::ElideMiddle);
    m_filesView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_filesView);
    m_tabs->addTab(page, QStringLiteral("Files"));
    connect(m_filterBox, &QComboBox::currentIndexChanged, this, &LargestFilesPane::OnFilterChosen);
    connect(m_filesView, &QTableView::doubleClicked, this, [this] { OpenContainingFolder(); });
    connect(m_filesView, &QWidget::customContextMenuRequested, this,
            &LargestFilesPane::ShowContextMenu);
    // Qt::WidgetShortcut limits the key to the table having the focus itself, so Delete pressed in
    // one of the number boxes edits the number and trashes no file. The copy key below is bound in
    // the same way.
    auto* trash = new QShortcut(QKeySequence::Delete, m_filesView, nullptr, nullptr,
                                Qt::WidgetShortcut);
    connect(trash, &QShortcut::activated, this, [this] { MoveSelectedToTrash(); });
    auto* copy = new QShortcut(QKeySequence::Copy, m_filesView, nullptr, nullptr,
                               Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, [this] { CopySelectedPath(); });
    // Gives the box its "All types" entry before the first read; the signal connected above is
    // ignored while it fills.
    FillFilterBox();
}

void LargestFilesPane::BuildTypesTab()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    m_typesScope = new QLabel(page);
    // Folder names are shown as they are: without this, a name that looks like markup could be
    // drawn as rich text.
    m_typesScope->setTextFormat(Qt::PlainText);
    layout->addWidget(m_typesScope);
    m_typesView = MakeTable(m_types, page);
    m_typesView->setObjectName(QStringLiteral("fileTypes"));
    layout->addWidget(m_typesView);
    m_tabs->addTab(page, QStringLiteral("Types"));
    // Needs the selection model that setModel created in MakeTable, so it comes after that call.
    // The current row also moves with the arrow keys, so the filter follows the keyboard as well
    // as the mouse.
    connect(m_typesView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LargestFilesPane::OnTypeChosen);
    // The click has already made the row current and so set the filter; only the switch to the
    // files is left to do.
    connect(m_typesView, &QTableView::doubleClicked, this, [this] { m_tabs->setCurrentIndex(0); });
}

void LargestFilesPane::BuildOwnersTab()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    m_ownersScope = new QLabel(page);
    m_ownersScope->setTextFormat(Qt::PlainText);
    top->addWidget(m_ownersScope, 1);
    m_byGroup = new QCheckBox(QStringLiteral("By &group"), page);
    m_byGroup->setObjectName(QStringLiteral("ownersByGroup"));
    top->addWidget(m_byGroup);
    layout->addLayout(top);
    m_ownersView = MakeTable(m_owners, page);
    m_ownersView->setObjectName(QStringLiteral("owners"));
    layout->addWidget(m_ownersView);
    m_tabs->addTab(page, QStringLiteral("Owners"));
    // The rows carry numbers as text, and OwnerShown turns them into names. It reads m_byGroup,
    // which therefore has to exist before this call.
    m_owners->SetNames([this](const std::string& id) { return OwnerShown(id); },
                       QStringLiteral("Owner"));
    connect(m_ownersView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LargestFilesPane::OnOwnerChosen);
    connect(m_ownersView, &QTableView::doubleClicked, this, [this] { m_tabs->setCurrentIndex(0); });
    // Only the keys already read are regrouped, so the store is not asked again. The filter goes
    // first, so that ShowOwners does not fill the owner box with a number of the other kind.
    connect(m_byGroup, &QCheckBox::toggled, this, [this] {
        FilterByOwner(std::nullopt);  // a user's number is no group's
        ShowOwners();
    });
}

// The type, owner, age and size filters above the files.
QWidget* LargestFilesPane::BuildFileFilters(QWidget* page)
{
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_filterBox = new QComboBox(row);
    m_filterBox->setObjectName(QStringLiteral("typeFilter"));
    m_ownerBox = new QComboBox(row);
    m_ownerBox->setObjectName(QStringLiteral("ownerFilter"));
    m_ageBox = new QComboBox(row);
    m_ageBox->setObjectName(QStringLiteral("ageFilter"));
    // ApplyFileFilter compares the current index with OlderThan and ChangedWithin, so the order of
    // these entries has to agree with those values.
    m_ageBox->addItems({QStringLiteral("Any age"), QStringLiteral("Older than"),
                        QStringLiteral("Changed in the last")});
    m_daysBox = new QSpinBox(row);
    m_daysBox->setObjectName(QStringLiteral("ageDays"));
    m_daysBox->setRange(0, 1000000);
    m_daysBox->setValue(365);
    m_daysBox->setSuffix(QStringLiteral(" days"));
    m_largerThanBox = new QSpinBox(row);
    m_largerThanBox->setObjectName(QStringLiteral("largerThan"));
    m_largerThanBox->setRange(0, 100000000);
    m_largerThanBox->setPrefix(QStringLiteral("larger than "));
    m_largerThanBox->setSuffix(QStringLiteral(" MiB"));
    // Qt shows this text in place of the number when the box stands at its minimum, here 0.
    m_largerThanBox->setSpecialValueText(QStringLiteral("Any size"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_filterBox, m_ownerBox, m_ageBox, m_daysBox,
                                                      m_largerThanBox})
        layout->addWidget(w);
    // Connected after the boxes have their first values, so setting up the row applies no filter.
    connect(m_ownerBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_fillingFilter) return;
        const QVariant data = m_ownerBox->itemData(index);
        // The first entry, "All owners" or "All groups", carries no number and lifts the filter,
        // as does index -1 of an emptied box.
        FilterByOwner(index <= 0 || !data.isValid() ? std::nullopt
                                                    : std::optional<uint32_t>(data.toUInt()));
    });
    connect(m_ageBox, &QComboBox::currentIndexChanged, this, [this] { ApplyFileFilter(); });
    connect(m_daysBox, &QSpinBox::valueChanged, this, [this] { ApplyFileFilter(); });
    connect(m_largerThanBox, &QSpinBox::valueChanged, this, [this] { ApplyFileFilter(); });
    return row;
}

// The age and size bounds as the boxes say, the owner as the model has it.
void LargestFilesPane::ApplyFileFilter()
{
    KeptFileFilter filter = m_files->Filter();
    const uint64_t now = CurrentFileTime().Ticks();
    const uint64_t back = static_cast<uint64_t>(m_daysBox->value()) * kTicksPerDay;
    // The ticks are unsigned, and the days box allows a million days, which reaches back before
    // tick zero. The bound then stops at 0 instead of wrapping to a time far ahead.
    const uint64_t bound = now > back ? now - back : 0;
    filter.written = {};
    if (m_ageBox->currentIndex() == OlderThan) filter.written.writtenBefore = bound;
    if (m_ageBox->currentIndex() == ChangedWithin) filter.written.writtenFrom = bound;
    // From MiB to bytes: 100 becomes 104857600. The cast comes before the shift, as the largest
    // value of the box would overflow an int.
    filter.largerThan = static_cast<uint64_t>(m_largerThanBox->value()) << 20;
    // Setting a filter resets the model and costs the view its selection, so an equal one is not
    // set. Changing the days while "Any age" is chosen is such a case.
    if (!(filter == m_files->Filter())) m_files->SetFilter(filter);
}

// The one way to change the owner filter, from the box or the table. The number and its kind are
// set together, since the same number can be both a user's and a group's, and the box is refilled
// to show the choice.
void LargestFilesPane::FilterByOwner(std::optional<uint32_t> owner)
{
    KeptFileFilter filter = m_files->Filter();
    filter.owner = owner;
    filter.byGroup = m_byGroup->isChecked();
    m_files->SetFilter(filter);
    FillOwnerBox();
}

void LargestFilesPane::OnOwnerChosen()
{
    const TypeTotals* owner = m_owners->TypeAt(m_ownersView->currentIndex().row());
    // No current row gives a null here. The row of the remaining owners stands for no single
    // number, and std::stoul would throw on its text.
    if (!owner || owner->type == kOtherTypes) return;
    FilterByOwner(static_cast<uint32_t>(std::stoul(owner->type)));
}

// The same id reads as a group or as a user depending on the check box, so the table and the owner
// box have to be filled again when it changes.
QString LargestFilesPane::OwnerShown(const std::string& id) const
{
    if (id == kOtherTypes) return QString::fromStdString(id);
    const auto number = static_cast<uint32_t>(std::stoul(id));
    return QString::fromStdString(m_byGroup->isChecked() ? m_names->Group(number)
                                                         : m_names->User(number));
}

void LargestFilesPane::ReadOwners(const FileSummaryStore& store)
{
    FolderTypes owners = store.OwnersOf(m_folder);
    // The label names the scope that the store answered for, which need not be the selected
    // folder; an empty scope means there are no counts to show.
    m_ownersScope->setText(owners.scope.empty()
                               ? QStringLiteral("No scan counts %1").arg(Shown(m_folder))
                               : QStringLiteral("Owners of %1").arg(Shown(owners.scope)));
    // Kept as read, so that the check box can regroup them without another read.
    m_ownerKeys = std::move(owners.types);
    ShowOwners();
}

void LargestFilesPane::ShowOwners()
{
    m_owners->SetTypes(OwnersByUser(m_ownerKeys, m_byGroup->isChecked()));
    FillOwnerBox();
}

// Rebuilds the box from the owners' table and selects the entry that matches the model's filter,
// or the first one if there is no filter.
void LargestFilesPane::FillOwnerBox()
{
    // clear, addItem and setCurrentIndex all can emit currentIndexChanged. Without the flag the
    // handler would take the emptied box for a choice, lift the filter and call back into this
    // method.
    m_fillingFilter = true;
    const std::optional<uint32_t> filter = m_files->Filter().owner;
    m_ownerBox->clear();
    m_ownerBox->addItem(m_byGroup->isChecked() ? QStringLiteral("All groups")
                                               : QStringLiteral("All owners"));
    int current = 0;
    for (const std::string& id : m_owners->TypeNames()) {
        if (id == kOtherTypes) continue;
        const auto number = static_cast<uint32_t>(std::stoul(id));
        m_ownerBox->addItem(OwnerShown(id), number);
        if (filter && *filter == number) current = m_ownerBox->count() - 1;
    }
    if (filter && current == 0) {  // an owner the folder no longer has: kept, as for types
        m_ownerBox->addItem(OwnerShown(std::to_string(*filter)), *filter);
        current = m_ownerBox->count() - 1;
    }
    m_ownerBox->setCurrentIndex(current);
    m_fillingFilter = false;
}

// ---- Reading the store ----

void LargestFilesPane::Refresh(bool force)
{
    if (!m_doc) return;
    std::string folder;
    m_doc->GetSelectedFolderPath(folder);
    if (folder.empty()) folder.push_back('/');  // nothing selected: every kept file
    const ScanSession* session = m_doc->Session().get();
    const FileSummaryStore& store = session->m_fileSummaries;
    // While a scan runs the answer is always yes, so growing numbers show at each poll. The
    // session is compared by address only.
    const bool changed = force || folder != m_folder || session != m_readSession ||
                         store.Revision() != m_readRevision || store.ScanRunning();
    if (!changed) return;
    m_folder = folder;
    m_readSession = session;
    // Noted before ReadStore, so that if the revision moves on during the read, the next poll sees
    // a difference and reads again.
    m_readRevision = store.Revision();
    ReadStore();
}

// A hidden pane does no work on the timer; showEvent catches up when it appears.
void LargestFilesPane::Poll()
{
    if (isVisible()) Refresh();
}

void LargestFilesPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();  // what changed while it was hidden
}

void LargestFilesPane::ReadStore()
{
    ++m_reads;
    const FileSummaryStore& store = m_doc->Session()->m_fileSummaries;
    const KeptFile* selected = SelectedFile();
    // The path is copied because SetFiles below frees the file that `selected` points to, and the
    // reset clears the view's selection.
    const std::string keep = selected ? selected->path : std::string();
    m_files->SetFiles(store.LargestBelow(m_folder, m_doc->m_largestFiles));
    FolderTypes types = store.TypesOf(m_folder);
    m_types->SetTypes(std::move(types.types));
    m_typesScope->setText(types.scope.empty()
                              ? QStringLiteral("No scan counts %1").arg(Shown(m_folder))
                              : QStringLiteral("Types of %1").arg(Shown(types.scope)));
    ReadOwners(store);
    // Comes after SetTypes, as the entries are the names in the type model.
    FillFilterBox();
    // Rows may have moved, so the file is found again by its path; if it is gone or filtered out,
    // nothing is selected.
    if (!keep.empty()) SelectFile(keep);
}

// The counterpart of FillOwnerBox for types. The filter is read from the model first, so the
// choice survives the clearing of the box.
void LargestFilesPane::FillFilterBox()
{
    m_fillingFilter = true;
    const std::optional<std::string> filter = m_files->TypeFilter();
    m_filterBox->clear();
    m_filterBox->addItem(QStringLiteral("All types"));
    int current = 0;
    for (const std::string& type : m_types->TypeNames()) {
        // The raw bytes go along as item data, since the shown text is decoded and need not turn
        // back into the same bytes. OnFilterChosen filters by these bytes.
        m_filterBox->addItem(Shown(type), QByteArray::fromStdString(type));
        if (filter && *filter == type) current = m_filterBox->count() - 1;
    }
    if (filter && current == 0) {  // a type the folder no longer has: kept, so the list says so
        m_filterBox->addItem(Shown(*filter), QByteArray::fromStdString(*filter));
        current = m_filterBox->count() - 1;
    }
    m_filterBox->setCurrentIndex(current);
    m_fillingFilter = false;
}

// Only a user's choice gets past the flag. The first entry has no data and lifts the filter.
void LargestFilesPane::OnFilterChosen(int index)
{
    if (m_fillingFilter) return;
    const QVariant data = m_filterBox->itemData(index);
    FilterByType(index <= 0 || !data.isValid()
                     ? std::nullopt
                     : std::optional<std::string>(data.toByteArray().toStdString()));
}

void LargestFilesPane::FilterByType(std::optional<std::string> type)
{
    // The named types are handed over with each choice because the "other" entry means every type
    // not among them.
    m_files->SetTypeFilter(std::move(type), m_types->TypeNames());
    FillFilterBox();
}

void LargestFilesPane::OnTypeChosen()
{
    const TypeTotals* type = m_types->TypeAt(m_typesView->currentIndex().row());
    // No current row leaves the filter as it is, rather than lifting it.
    if (type) FilterByType(type->type);
}

void LargestFilesPane::SelectFile(const std::string& path)
{
    const int row = m_files->RowOf(path);
    if (row >= 0) m_filesView->selectRow(row);
}

// The pointer leads into the file model and is good only until the next SetFiles, so callers that
// go on working copy what they need.
const KeptFile* LargestFilesPane::SelectedFile() const
{
    const QModelIndexList rows = m_filesView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_files->FileAt(rows.front().row());
}

// ---- Commands ----

void LargestFilesPane::ShowContextMenu(const QPoint& pos)
{
    const QModelIndex index = m_filesView->indexAt(pos);
    // A right click selects the row under it first, so the commands act on the file that was
    // clicked. On empty space the earlier selection stays.
    if (index.isValid()) m_filesView->selectRow(index.row());
    const bool haveFile = SelectedFile() != nullptr;
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Open Containing Folder"), this,
                   &LargestFilesPane::OpenContainingFolder)->setEnabled(haveFile);
    menu.addAction(QStringLiteral("Move to &Trash..."), this,
                   &LargestFilesPane::MoveSelectedToTrash)->setEnabled(haveFile);
    menu.addAction(QStringLiteral("&Copy Path"), this, &LargestFilesPane::CopySelectedPath)
        ->setEnabled(haveFile);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Export..."), this, &LargestFilesPane::ExportList);
    // The position of this signal is relative to the viewport, not to the table with its header.
    const QPoint global = m_filesView->viewport()->mapToGlobal(pos);
    if (m_doc)
        m_doc->Services().RunPopupMenu(menu, global);
    else
        menu.exec(global);
}

// Does nothing without a selected file, which matters for a double-click, where no disabled menu
// entry stands in the way.
void LargestFilesPane::OpenContainingFolder()
{
    const KeptFile* file = SelectedFile();
    if (!file || !m_doc) return;
    const std::string folder = ContainingFolder(file->path);
    ShowInFileManager(this, folder, "the folder of " + Shown(file->path), m_doc->Services());
}

void LargestFilesPane::CopySelectedPath()
{
    if (const KeptFile* file = SelectedFile()) QApplication::clipboard()->setText(Shown(file->path));
}

// Asks, checks the file against what the scan recorded, moves it, and only then takes it out of
// the totals. Each failure returns before the totals are touched.
void LargestFilesPane::MoveSelectedToTrash()
{
    const KeptFile* selected = SelectedFile();
    if (!selected || !m_doc) return;
    const KeptFile file = *selected;  // the list is read again below
    const QString question = QStringLiteral("Move the file %1 to the trash?").arg(Shown(file.path));
    if (ProgramMessageBox::Show(this, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    const CDorvaneView* tree = CDorvaneView::Of(m_doc);
    // The size, time and identity from the scan go along for the comparison, and a problem is
    // reported before anything is moved. Without a tree view the scanned root is passed as an
    // empty string.
    const TrashCandidate candidate =
        CheckFileUnchanged(tree ? tree->ScannedRootOf(file.path) : std::string(), file.path,
                           {file.bytes, file.modified, file.identity});
    if (!candidate.problem.isEmpty()) {
        ProgramMessageBox::Show(this, candidate.problem);
        return;
    }
    OverrideCursor waitCursor(Qt::WaitCursor);
    const TrashOutcome outcome = m_doc->Services().MoveToTrash(candidate.entry, file.path);
    // Restored before a message can open, so that the user does not answer it under a wait cursor.
    waitCursor.Restore();
    if (outcome.result != TrashResult::Moved) {
        ProgramMessageBox::Show(this, "Could not move " + Shown(file.path) + " to the trash. " +
                                          QString::fromStdString(outcome.reason));
        return;
    }
    // Old as the scan measured it, near enough: against the present.
    m_doc->RemoveFileFromTotals(file.path, file.bytes, file.allocated,
                                IsOldAt(file.modified, CurrentFileTime()));
    m_doc->UpdateChartViews();
    // Forced, so the tables are read again even if folder, session and revision all look the same
    // as at the last read.
    Refresh(true);
}

// Writes the table of the current tab as it stands on screen: the same rows, in the same order
// and, for files, under the same filters. The whole text is built first and written in one go.
bool LargestFilesPane::WriteList(QIODevice& out) const
{
    std::string text;
    if (m_tabs->currentIndex() == 1) {
        text = FileTypesHeading();
        for (int row = 0; row < m_types->rowCount(); ++row) text += FileTypeRow(*m_types->TypeAt(row));
    } else if (m_tabs->currentIndex() == 2) {
        text = OwnersHeading();
        for (int row = 0; row < m_owners->rowCount(); ++row) {
            // A copy, because the row's number is replaced by the name shown in the table, and the
            // model's own value must keep the number.
            TypeTotals owner = *m_owners->TypeAt(row);
            owner.type =
                m_owners->data(m_owners->index(row, 0), Qt::DisplayRole).toString().toStdString();
            text += FileTypeRow(owner);
        }
    } else {
        text = LargestFilesHeading();
        for (int row = 0; row < m_files->rowCount(); ++row)
            text += LargestFileRow(*m_files->FileAt(row));
    }
    // QIODevice::write returns the bytes it took, or -1; anything short of the full length counts
    // as a failure.
    return out.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

void LargestFilesPane::ExportList()
{
    const std::optional<std::string> name = m_doc->Services().ChooseListExportFile(this);
    // No name means that no file was chosen, so it ends without a message.
    if (!name) return;
    QFile file(QFile::decodeName(QByteArray::fromStdString(*name)));
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && WriteList(file);
    // Closing flushes what is still buffered, so a full disk may show only now; the error is
    // therefore checked after it.
    file.close();
    if (!written || file.error() != QFileDevice::NoError)
        ProgramMessageBox::Show(this, "Error Exporting to " + Shown(*name));
}

// ---- Settings ----

QByteArray LargestFilesPane::SaveState() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out << kStateVersion << qint32(m_tabs->currentIndex())
        << m_filesView->horizontalHeader()->saveState()
        << m_typesView->horizontalHeader()->saveState()
        << m_ownersView->horizontalHeader()->saveState();
    return state;
}

void LargestFilesPane::RestoreState(const QByteArray& state)
{
    QDataStream in(state);
    quint32 version = 0;
    qint32 tab = 0;
    QByteArray files, types, owners;
    in >> version >> tab >> files >> types;
    // Version 1 ends after the two header states, and reading on would put the stream into an
    // error state and lose the rest.
    if (version >= 2) in >> owners;
    // Checked before the first widget is touched, so empty, cut off or newer data leaves the pane
    // as it was.
    if (in.status() != QDataStream::Ok || version < 1 || version > kStateVersion) return;
    m_tabs->setCurrentIndex(tab);
    // Restoring a header's sort indicator sorts its model too.
    m_filesView->horizontalHeader()->restoreState(files);
    m_typesView->horizontalHeader()->restoreState(types);
    // Empty for version 1, in which case the owners' table keeps its default layout.
    if (!owners.isEmpty()) m_ownersView->horizontalHeader()->restoreState(owners);
}
