// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder tree's model: a QAbstractItemModel over a store of FolderNodes, with the listed
// rows kept as one flat vector (the rows a window tall enough would show, in display order).
//
// Every change goes through the model, which emits the item-model signals a QTreeView needs and
// keeps the listed rows up to date: expanding or collapsing a node inserts or removes its listed
// descendants, inserting or removing nodes under a listed expanded node does the same, a sort
// rewrites the parent's run of rows. Row numbers of the nodes after a change are renumbered
// lazily, once, when a number is next asked for. Bulk work (expanding a whole subtree) marks the
// rows stale and rebuilds them once at the end.
//
// Ids: a node's id packs its store slot and a serial that changes whenever the slot is reused,
// so a worker's result that names a node by id finds that very node or learns that it is gone.
//
// Threading: user-interface thread only. Workers get copied paths and ids, never nodes.

#include <QAbstractItemModel>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/RowSource.h"
#include "platform/fs/SubfolderListing.h"
#include "tree/FolderNode.h"

class StatisticsDocument;

// A file row's record (View > Show Files): its statistics and the file's device and inode, so
// that moving it to the trash can tell it is still the file that was listed.
struct FileRowStats : FolderStats {
    FileIdentity identity;
};

class FolderTreeModel : public QAbstractItemModel, public RowSource {
    Q_OBJECT
public:
    using ItemId = uint64_t;
    static constexpr ItemId kNoItem = 0;
    // < 0 when `a` goes first, 0 when equal, > 0 when `b` goes first.
    using Comparator = std::function<int(const FolderNode* a, const FolderNode* b)>;

    struct NewChild {
        std::string name;
        bool hasChildren = true;
    };

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // Item model.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(const FolderNode* node) const;
    static FolderNode* NodeOf(const QModelIndex& index);

    // Nodes appended after the last child of `parent` (a top-level node when null), in order,
    // in one model change; flags as given.
    std::vector<FolderNode*> AppendChildren(FolderNode* parent, std::vector<NewChild> children,
                                            uint16_t flags = 0);
    // The records of a listing's folders below `parent`, found through the parent's record in
    // the listing's order (the order a scan stored them in, so the look-ups go through memory
    // in order, not at random), a large listing on a few threads: stats[i] for names[i]. Leaves
    // `stats` empty when the parent has no record (each node then looks its path up when first
    // asked). Returns the layout generation the records were found at. `meanwhile` runs on
    // this thread while a large listing's look-ups run on others; it must not touch the model
    // (nor change `names`).
    uint64_t LookUpListingStats(const FolderNode* parent, const NameList& names,
                                std::vector<FolderStatsRef>& stats,
                                const std::function<void()>& meanwhile = {}) const;
    // A listing's folders appended below `parent` in one model change, in `order` (positions in
    // the listing; as listed when null). The listing's buffer becomes the children's name
    // buffer. `stats` (empty, or one per name) and `statsGeneration`: what LookUpListingStats
    // gave; each node starts with its record as its memo. `hasChildren` (one per name): the
    // indicators; null: every folder shows an expand button.
    std::vector<FolderNode*> AppendListing(FolderNode* parent, NameList names,
                                           std::vector<FolderStatsRef> stats,
                                           uint64_t statsGeneration,
                                           const std::vector<uint32_t>* order,
                                           const std::vector<bool>* hasChildren = nullptr);
    // Removes the node with its subtree.
    void RemoveNode(FolderNode* node);
    void RemoveChildren(FolderNode* node);
    // Removes the node's children from `first` on (leaves, such as file rows) in one change.
    void RemoveChildrenFrom(FolderNode* node, size_t first);
    // A file row's statistics: its own, never looked up, with which file it is.
    void SetFileStats(FolderNode* node, std::shared_ptr<FileRowStats> stats);
    // The device and inode of a file row's file as its listing saw them (unknown for a folder).
    FileIdentity FileRowIdentity(const FolderNode* node) const;
    void Clear();

    size_t TopLevelCount() const;
    FolderNode* TopLevelNode(size_t i) const;
    size_t NodeCount() const { return m_store.LiveCount(); }
    ItemId IdOf(const FolderNode* node) const { return node ? FolderNodeStore::IdOf(node) : kNoItem; }
    FolderNode* FindById(ItemId id) const { return m_store.Find(id); }

    void SetHasChildren(FolderNode* node, bool hasChildren);
    void SetExpandedOnce(FolderNode* node, bool value);
    // The view's expanded state as the listed rows see it (the view calls this).
    void SetExpanded(FolderNode* node, bool expanded);
    // Stable sort of the node's direct children.
    void SortChildren(FolderNode* node, const Comparator& compare);
    // Any new order of the node's direct children: `reorder` permutes the vector it is given
    // (it must keep the same nodes). The model moves rows, persistent indexes and listed rows.
    // `newChildren`: the children were just listed, so no persistent index (an expanded or
    // selected row) can refer to them and none is looked for.
    using Reorder = std::function<void(std::vector<FolderNode*>& children)>;
    void ReorderChildren(FolderNode* node, const Reorder& reorder, bool newChildren = false);
    // The flags changed (exclusion): the node's row repaints.
    void NodeChanged(FolderNode* node);
    // The node gets another name (for a top-level node, another path); its children are not
    // touched and its record is looked up again.
    void RenameNode(FolderNode* node, std::string_view name);

    // While a bulk change runs, the listed rows are rebuilt once at its end instead of kept up
    // to date at every step. Calls nest.
    void BeginBulkChange();
    void EndBulkChange();

    // The listed rows.
    size_t ListedRowOf(const FolderNode* node) const;
    FolderNode* ListedNode(size_t row) const;
    bool IsListed(const FolderNode* node) const;

    // RowSource.
    size_t ListedRowCount() const override;
    std::string_view RowName(size_t row) const override;
    std::string RowPath(size_t row) const override;
    int RowLevel(size_t row) const override;
    bool IsRowExpanded(size_t row) const override;
    bool IsRowExcluded(size_t row) const override;
    bool IsFileRow(size_t row) const override;
    const FolderStats* RowStats(size_t row) const override;
    void ReadRows(size_t first, size_t count, RowFacts* out) const override;

    // The node's statistics through the memo (null when none).
    const FolderStats* NodeStats(const FolderNode* node) const;
    // Where statistics are looked up; none: every row has none.
    void SetStatistics(const StatisticsDocument* document) { m_statistics = document; }
    void SetFolderIcons(const QIcon& closed, const QIcon& open);
    // Folders a scan could not see into (not read, skipped, a kernel file system): the marked
    // icon and a tooltip saying why; the top of a scanned drive: its space in the tooltip.
    static constexpr uint32_t kMarkedIcon =
        FOLDER_UNREADABLE | FOLDER_SKIPPED | FOLDER_KERNEL_FS | FOLDER_UNWATCHED;
    QString ToolTipOf(const FolderNode* node) const;
    // A line the tooltip begins with, when the function has one for the node (what a row stands
    // for, such as a stored snapshot's time).
    void SetToolTipNote(std::function<QString(const FolderNode* node)> note)
    {
        m_toolTipNote = std::move(note);
    }
    void SetFileIcon(const QIcon& icon) { m_fileIcon = icon; }
    // Every node looks its record up again at its next NodeStats.
    void ForgetStatsMemos();
    // Looks the records of `nodes` up ahead, on a few threads, as NodeStats would one at a time
    // (this thread waits for them; nothing else touches the nodes meanwhile).
    void LookUpStats(const std::vector<FolderNode*>& nodes);

    // The listed rows checked against the nodes (tests): every listed node's ancestors
    // expanded, the order that of a depth-first walk, and nothing listed that is not listed.
    // Empty when they agree; otherwise the first wrong row, by number and path, and what is
    // wrong with it.
    std::string Inconsistency() const;

signals:
    // Has-children indicators changed: the rows' decorations need repainting.
    void IndicatorsChanged();

private:
    FolderChildren& ChildrenOf(FolderNode* node);
    // A new last child of `owner` whose name is already in the children's name buffer.
    FolderNode* NewChildNode(FolderNode* owner, uint32_t nameOffset, uint16_t nameLength,
                             uint16_t flags, bool hasChildren);
    // The children of `owner` from `first` on (just appended) into the listed rows, when they
    // are listed; returns them.
    std::vector<FolderNode*> ListAppended(FolderNode* owner, size_t first);
    void FreeSubtree(FolderNode* node);
    void Renumber(FolderNode* parent, size_t from);
    void EnsureListed() const;
    void NumberListed() const;
    // The node's memo holds what a look-up at `generation` would find.
    bool MemoIsCurrent(const FolderNode* node, uint32_t generation) const;
    // `throughParent`: the parent's memo may be read (no other thread writes memos).
    void LookUpMemo(const FolderNode* node, uint32_t generation, std::string& path,
                    bool throughParent) const;
    // One past the listed rows of the node's listed descendants.
    size_t EndOfListedSubtree(size_t row) const;
    void AppendListedSubtree(const FolderNode* node, std::vector<uint32_t>& out) const;
    void InsertListed(size_t at, const uint32_t* first, const uint32_t* last);
    FolderNode* Node(uint32_t slot) const { return &m_store.At(slot); }
    void EraseListed(size_t from, size_t to);

    FolderNodeStore m_store;
    FolderNode* m_root;  // the store's, invisible: its children are the top-level nodes
    mutable std::vector<uint32_t> m_listed;  // the listed nodes' slots
    mutable bool m_listedStale = false;
    mutable size_t m_numberedUpTo = 0;  // m_listedRow is current for rows below this
    int m_bulkDepth = 0;
    const StatisticsDocument* m_statistics = nullptr;
    mutable std::string m_pathBuffer;  // NodeStats's paths, made without an allocation each
    QIcon m_closedIcon;
    QIcon m_openIcon;
    QIcon m_markedClosedIcon;  // folders the scan could not see into
    QIcon m_markedOpenIcon;
    QIcon m_fileIcon;
    std::function<QString(const FolderNode* node)> m_toolTipNote;
};
