// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: construction, items and their records, search and pruning.
#include "tree/CDorvaneView.h"

#include <unistd.h>

#include <QApplication>
#include <QVBoxLayout>
#include <algorithm>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "document/StartupOptions.h"
#include "history/SnapshotStore.h"
#include "platform/fs/SubfolderListing.h"
#include "platform/fs/Volumes.h"
#include "platform/threads/WorkerHandle.h"
#include "resources/FolderIcons.h"
#include "tree/FolderAttributes.h"
#include "tree/ProbeResultSink.h"
#include "tree/TreeItemData.h"

CDorvaneView::CDorvaneView(QWidget* parent) : View(parent), m_tree(new TreeControl(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);

    m_closedIcon = LoadProgramIcon(IDI_CLOSED_FOLDER);
    m_openIcon = LoadProgramIcon(IDI_OPEN_FOLDER);
    m_imageList = {m_closedIcon, m_openIcon};

    m_probeSink = std::make_shared<ProbeResultSink>(
        this, [this](const std::vector<ChildProbeResult>& results) { ApplyProbeResults(results); });
    connect(m_tree, &TreeControl::NodeExpanded, this, &CDorvaneView::OnItemExpanded);
    connect(m_tree, &TreeControl::NodeCollapsed, this, &CDorvaneView::OnItemCollapsed);
    connect(m_tree, &TreeControl::RowsScrolled, this, &CDorvaneView::ScrollChartViews);
    InstallContextMenu();
}

CDorvaneView::~CDorvaneView()
{
    // Workers still running keep the sink; from now on it delivers nowhere.
    m_probeSink->Close();
    FreeAllItemData();
}

CDorvaneView* CDorvaneView::Of(const CDorvaneDoc* doc)
{
    return doc ? dynamic_cast<CDorvaneView*>(doc->GetTreeView()) : nullptr;
}

CDorvaneDoc* CDorvaneView::GetDoc() const
{
    return dynamic_cast<CDorvaneDoc*>(GetDocument());
}

bool CDorvaneView::IncludeDotFolders() const
{
    const CDorvaneDoc* doc = GetDoc();
    return doc && doc->m_includeDotFolders;
}

void CDorvaneView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    m_font = QApplication::font();
    m_tree->setFont(m_font);
    m_tree->DeleteAllItems();
    m_tree->Model().SetStatistics(GetDoc());
    // Every row of an opened snapshot says which time it shows.
    m_tree->Model().SetToolTipNote([this](const FolderNode* node) {
        const CDorvaneDoc* doc = GetDoc();
        const ImportedScans::Scan* scan =
            doc && !node->IsFile() ? doc->Imported().SnapshotHolding(node->Path()) : nullptr;
        if (!scan) return QString();
        const std::string& folder = scan->scan->Info().folder;
        return QStringLiteral("Snapshot of %1 (%2 as it was then)")
            .arg(QString::fromStdString(FormatSnapshotTime(scan->scan->Info().timeMs)),
                 QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size())));
    });
    m_tree->SetFolderIcons(m_imageList[m_closedImage], m_imageList[m_openImage]);
    AddDriveRoots();
}

void CDorvaneView::OnDraw(QPainter&)
{
    // The tree control draws itself.
}

void CDorvaneView::AddDriveRoots()
{
    // The application's start-up options decide once it has handed them to the document; they
    // may have changed since the last listing (the Options sheet edits them).
    const CDorvaneDoc* doc = GetDoc();
    const StartupOptions* options = doc ? doc->m_startupOptions : nullptr;
    const bool autoAddDrives = options ? options->m_bAutoAddDrives != 0 : m_bAutoAddDrives;
    const bool ignoreRemovable = options ? options->m_bIgnoreRemovable != 0 : m_bIgnoreRemovable;
    if (!autoAddDrives || !doc) return;
    DesktopServices& services = doc->Services();
    for (std::string root : services.ListDriveRoots()) {
        if (ignoreRemovable && services.IsRemovableDrive(root)) continue;
        AddRootItem(root);
    }
}

bool CDorvaneView::AddRootItem(std::string& path)
{
    if (path.empty() || path.back() != '/') path += '/';
    m_tree->InsertItem(nullptr, path, ITEM_ROOT, true);
    // The charts draw one bar per listed row: a new row needs its bar drawn now, not at the
    // next repaint that something else happens to cause.
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
    return true;
}

void CDorvaneView::AddImportedItem(const std::string& key, bool hasChildren)
{
    m_tree->InsertItem(nullptr, key, ITEM_ROOT, hasChildren);
}

bool CDorvaneView::IsImported(const std::string& path) const
{
    const CDorvaneDoc* doc = GetDoc();
    return doc && doc->Imported().Holding(path);
}

void CDorvaneView::DeleteChildItems(FolderNode* item)
{
    m_tree->DeleteChildItems(item);
}

namespace {

// The length of the sibling's path when it is `path` or one of its ancestors, else 0. Siblings
// below a parent share its path (`parentLength` bytes of `path`); top-level names are paths.
size_t MatchedPathLength(const FolderNode& sibling, const std::string& path, size_t parentLength,
                         bool topLevel)
{
    const std::string_view name = sibling.Name();
    if (topLevel) return path.starts_with(name) && !name.empty() ? name.size() : 0;
    const size_t end = parentLength + name.size();
    if (end >= path.size() || path[end] != '/') return 0;
    return path.compare(parentLength, name.size(), name) == 0 ? end + 1 : 0;
}

}  // namespace

bool CDorvaneView::FindItemByPath(FolderNode*& item, const std::string& path) const
{
    if (!item) return false;
    const FolderNode* parent = item->Parent();
    size_t parentLength = 0;
    if (parent) {
        // Every sibling's path begins with the parent's: none can match if it is not a prefix.
        const std::string parentPath = parent->Path();
        if (!path.starts_with(parentPath)) return false;
        parentLength = parentPath.size();
    }
    const size_t count = parent ? parent->ChildCount() : m_tree->TopLevelCount();
    for (size_t index = item->Row(); index < count; ++index) {
        FolderNode* sibling = parent ? parent->Child(index) : m_tree->TopLevelItem(index);
        const size_t matched = MatchedPathLength(*sibling, path, parentLength, !parent);
        if (matched == 0) continue;  // other branches cannot hold it
        if (matched == path.size()) {
            item = sibling;
            return true;
        }
        FolderNode* child = sibling->Child(0);
        if (child && FindItemByPath(child, path)) {
            item = child;
            return true;
        }
    }
    return false;
}

bool CDorvaneView::UpdateListedFolders(const std::string& path)
{
    return UpdateListedRows(path, true);
}

bool CDorvaneView::UpdateListedSubfolders(const std::string& path)
{
    return UpdateListedRows(path, false);
}

bool CDorvaneView::UpdateListedRows(const std::string& path, bool deep)
{
    FolderNode* item = m_tree->FirstRootItem();
    if (!FindItemByPath(item, path)) return false;
    if (!IsExistingFolder(item->Path()) || IsImported(item->Path())) return true;
    std::vector<FolderNode*> unsettled;
    UpdateListedChildren(item, unsettled, deep);
    StartChildProbe(unsettled);
    if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
    return true;
}

void CDorvaneView::FolderMoved(const std::string& from, const std::string& to)
{
    const auto parentOf = [](const std::string& key) {
        const size_t slash = key.size() > 1 ? key.rfind('/', key.size() - 2) : std::string::npos;
        return slash == std::string::npos ? std::string() : key.substr(0, slash + 1);
    };
    const std::string parent = parentOf(to);
    FolderNode* item = m_tree->FirstRootItem();
    if (parentOf(from) == parent && FindItemByPath(item, from) && item->Parent()) {
        m_tree->Model().RenameNode(item, to.substr(parent.size(), to.size() - parent.size() - 1));
        ApplySortOrder(item->Parent());
        if (CDorvaneDoc* doc = GetDoc()) doc->UpdateChartViews();
        return;
    }
    // Only the two parents' own rows changed: the rows below their other subfolders stay.
    UpdateListedSubfolders(parentOf(from));
    UpdateListedSubfolders(parent);
}

void CDorvaneView::UpdateListedChildren(FolderNode* item, std::vector<FolderNode*>& unsettled,
                                        bool deep)
{
    if (!m_tree->IsExpandedOnce(item)) {
        // Its listing may have gained folders (dot folders counted now): the probe settles it.
        if (!m_tree->HasChildrenIndicator(item)) unsettled.push_back(item);
        return;
    }
    const int fd = OpenFolderPath(item->Path());
    if (fd < 0) return;  // unreadable now: its rows stay as the last listing left them
    std::vector<std::string> names = ListSubfolderNames(fd, IncludeDotFolders());
    ::close(fd);
    std::sort(names.begin(), names.end());
    std::vector<bool> listed(names.size());
    for (size_t index = 0; index < item->ChildCount();) {
        FolderNode* child = item->Child(index);
        if (child->IsFile()) {
            ++index;  // file rows are read again with their folder's listing
            continue;
        }
        const auto found = std::lower_bound(names.begin(), names.end(), child->Name());
        if (found == names.end() || *found != child->Name()) {
            m_tree->DeleteItem(child);  // gone, or no longer counted; the next moves up
            continue;
        }
        listed[static_cast<size_t>(found - names.begin())] = true;
        if (deep) UpdateListedChildren(child, unsettled, true);
        ++index;
    }
    std::vector<TreeControl::NewItem> added;
    for (size_t i = 0; i < names.size(); ++i)
        if (!listed[i]) added.push_back({std::move(names[i]), true});
    if (!added.empty()) {
        const std::vector<FolderNode*> made = m_tree->InsertItems(item, std::move(added));
        unsettled.insert(unsettled.end(), made.begin(), made.end());
        ApplySortOrder(item);
    }
    m_tree->SetHasChildren(item, item->ChildCount() > 0);
}

void CDorvaneView::GetSelectedPath(std::string& text) const
{
    if (const TreeItemData* record = GetSelectedItemData()) text = record->Path();
}

TreeItemData* CDorvaneView::GetSelectedItemData() const
{
    return ItemData(m_tree->SelectedItem());
}

FolderStatsRef CDorvaneView::LookupItemStats(const TreeItemData* record) const
{
    if (!record) record = GetSelectedItemData();
    const CDorvaneDoc* doc = GetDoc();
    if (!record || !doc) return nullptr;
    return doc->FindFolderStats(record->Path());
}

void CDorvaneView::FreeAllItemData()
{
    // The records are the model's nodes: they go with the items.
    m_tree->DeleteAllItems();
}

size_t CDorvaneView::FirstVisibleRow() const
{
    const size_t top = static_cast<size_t>(std::max(0, m_tree->ScrollRow()));
    return top < m_tree->Model().ListedRowCount() ? top : RowSource::kNoRow;
}

QRect CDorvaneView::ListedRowRect(size_t row) const
{
    return m_tree->ListedRowRect(row);
}

size_t CDorvaneView::RowAtY(int y) const
{
    if (y >= m_tree->viewport()->height()) return RowSource::kNoRow;
    return m_tree->ListedRowAtY(y);
}

int CDorvaneView::RowsThatFit() const
{
    const int h = m_tree->RowHeight() > 0 ? m_tree->RowHeight() : m_tree->fontMetrics().height();
    return h > 0 ? m_tree->viewport()->height() / h : 0;
}

QWidget* CDorvaneView::Viewport() const
{
    return m_tree->viewport();
}

QFont CDorvaneView::RowFont() const
{
    return m_tree->font();
}
