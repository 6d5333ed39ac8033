// The folder tree: construction, items and their records, search and pruning.
#include "tree/CDorvaneView.h"

#include <QApplication>
#include <QVBoxLayout>

#include "platform/fs/Volumes.h"
#include "resources/FolderIcons.h"
#include "tree/CDorvaneDoc.h"
#include "tree/FolderAttributes.h"
#include "tree/ProbeResultSink.h"
#include "tree/StartupOptions.h"
#include "tree/TreeItemData.h"

CDorvaneView::CDorvaneView(QWidget* parent)
    : View(parent),
      m_listDriveRoots([] { return ListDriveRoots(); }),
      m_isRemovableDrive([](const std::string& root) { return IsRemovableDrive(root); }),
      m_tree(new TreeControl(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);

    m_closedIcon = LoadProgramIcon(IDI_CLOSED_FOLDER);
    m_openIcon = LoadProgramIcon(IDI_OPEN_FOLDER);
    m_imageList = {m_closedIcon, m_openIcon};
    m_tree->SetTextProvider([](const TreeItemPayload* payload) {
        const auto* record = static_cast<const TreeItemData*>(payload);
        // Names are bytes; only the screen sees them decoded.
        return record ? QString::fromLocal8Bit(record->name.data(),
                                               static_cast<qsizetype>(record->name.size()))
                      : QString();
    });

    m_probeSink = std::make_shared<ProbeResultSink>(
        this, [this](const std::vector<ChildProbeResult>& results) { ApplyProbeResults(results); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, &CDorvaneView::OnItemExpanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &CDorvaneView::OnItemCollapsed);
    connect(m_tree, &TreeControl::RowsScrolled, this, &CDorvaneView::ScrollChartViews);
    InstallContextMenu();
}

CDorvaneView::~CDorvaneView()
{
    // Workers still running keep the sink; from now on it delivers nowhere.
    m_probeSink->Close();
    FreeAllItemData();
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

TreeItemData* CDorvaneView::ItemData(const QTreeWidgetItem* item) const
{
    return static_cast<TreeItemData*>(m_tree->ItemData(item));
}

void CDorvaneView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    m_font = QApplication::font();
    m_tree->setFont(m_font);
    m_tree->DeleteAllItems();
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
    if (!autoAddDrives || !m_listDriveRoots) return;
    for (std::string root : m_listDriveRoots()) {
        if (ignoreRemovable && m_isRemovableDrive && m_isRemovableDrive(root)) continue;
        AddRootItem(root);
    }
}

bool CDorvaneView::AddRootItem(std::string& path)
{
    if (path.empty() || path.back() != '/') path += '/';
    m_tree->InsertItem(nullptr, std::make_unique<TreeItemData>(path, path, ITEM_ROOT), true);
    return true;
}

void CDorvaneView::DeleteChildItems(QTreeWidgetItem* item)
{
    m_tree->DeleteChildItems(item);
}

bool CDorvaneView::FindItemByPath(QTreeWidgetItem*& item, const std::string& path) const
{
    if (!item) return false;
    QTreeWidgetItem* parent = item->parent();
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    int index = parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
    for (; index >= 0 && index < count; ++index) {
        QTreeWidgetItem* sibling = parent ? parent->child(index) : m_tree->topLevelItem(index);
        const TreeItemData* record = ItemData(sibling);
        if (record && record->path == path) {
            item = sibling;
            return true;
        }
        // A folder's path begins with every ancestor's path, so other branches cannot hold it.
        if (record && !path.starts_with(record->path)) continue;
        QTreeWidgetItem* child = sibling->child(0);
        if (child && FindItemByPath(child, path)) {
            item = child;
            return true;
        }
    }
    return false;
}

bool CDorvaneView::PruneVanishedFolders(const std::string& path)
{
    QTreeWidgetItem* item = m_tree->FirstRootItem();
    if (!FindItemByPath(item, path)) return false;
    const TreeItemData* record = ItemData(item);
    if (record && !IsExistingFolder(record->path)) return true;
    PruneChildren(item);
    return true;
}

void CDorvaneView::PruneChildren(QTreeWidgetItem* item)
{
    for (int index = 0; index < item->childCount();) {
        QTreeWidgetItem* child = item->child(index);
        const TreeItemData* record = ItemData(child);
        if (!record || IsExistingFolder(record->path)) {
            PruneChildren(child);
            ++index;
        } else {
            m_tree->DeleteItem(child);  // the next sibling moves into this index
        }
    }
}

void CDorvaneView::GetSelectedPath(std::string& text) const
{
    if (const TreeItemData* record = GetSelectedItemData()) text = record->path;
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
    return doc->FindFolderStats(record->path);
}

void CDorvaneView::FreeAllItemData()
{
    // Iterative: a deep tree must not run out of stack here.
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) pending.push_back(m_tree->topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        m_tree->TakeItemData(item);
        for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
    }
}
