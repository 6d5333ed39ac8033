// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/FolderTreeModel.h"

#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "document/ImportedScans.h"
#include "engine/FolderNotes.h"
#include "engine/StatisticsDocument.h"
#include "platform/threads/Check.h"
#include "platform/threads/SharedWork.h"
#include "resources/FolderIcons.h"

// ---- FolderNode ----

std::string_view FolderNode::Name() const
{
    // The name is found by way of the parent, whose child list holds the bytes. The root and a
    // freed node have no parent and give an empty view. The view is not terminated by a zero and
    // points into a shared buffer, so adding or renaming a sibling may leave it dangling.
    const FolderNode* owner = Owner();
    const FolderChildren* siblings = owner ? owner->Children() : nullptr;
    if (!siblings) return {};
    return std::string_view(siblings->names.data() + m_nameOffset, m_nameLength);
}

std::string_view FolderNode::SiblingNames() const
{
    const FolderNode* owner = Owner();
    const FolderChildren* siblings = owner ? owner->Children() : nullptr;
    return siblings ? std::string_view(siblings->names) : std::string_view();
}

std::string FolderNode::Path() const
{
    std::string path;
    MakePath(path);
    return path;
}

// Two walks up the parent chain: the first adds up the length, the second writes the names from
// the back, so no level needs a string of its own. For "logs" below the top-level "/srv/" the
// length is 5 + 4 + 1 = 10: "/" goes to 9, "logs" to 5, "/srv/" to 0. The invisible root gives an
// empty path.
void FolderNode::MakePath(std::string& path) const
{
    // A top-level node's name is its whole path; below it, each level adds its name and "/".
    // Filled from the end, one level at a time up the parent chain.
    const FolderNodeStore& store = Store();
    size_t length = 0;
    // A file row's own name ends the path without one.
    auto slashAfter = [this](const FolderNode* node) {
        return node->m_parent != kRootSlot && !(node == this && IsFile());
    };
    for (const FolderNode* node = this; node->m_parent != kNoSlot; node = &store.At(node->m_parent))
        length += node->m_nameLength + (slashAfter(node) ? 1u : 0u);
    path.resize(length);
    size_t end = length;
    for (const FolderNode* node = this; node->m_parent != kNoSlot;
         node = &store.At(node->m_parent)) {
        if (slashAfter(node)) path[--end] = '/';
        end -= node->m_nameLength;
        const std::string_view name = node->Name();
        std::copy(name.begin(), name.end(), path.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

// ---- FolderNodeStore ----

namespace {

// A static inside the function is made at its first use, so a store built while other static
// objects are being set up still finds the lock ready.
std::mutex& StoreNumbersLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

// Takes the lowest free number, so the number of a destroyed store is used again. The lock spans
// the search and the claim: two stores built at once on different threads could otherwise settle
// on the same number. The number must be set before MakeRoot, because Allocate copies it into each
// node.
FolderNodeStore::FolderNodeStore()
{
    {
        const std::lock_guard<std::mutex> hold(StoreNumbersLock());
        size_t number = 0;
        while (number < kMaxStores && s_stores[number]) ++number;
        // The numbers 0 to 255 fill the one byte a node has for its store. A 257th store would be
        // cut to number 0, and its nodes would read their parents and names from another store.
        if (number == kMaxStores) {
            std::fprintf(stderr, "more than %zu folder trees at once\n", kMaxStores);
            std::abort();
        }
        s_stores[number] = this;
        m_number = static_cast<uint8_t>(number);
    }
    MakeRoot();
}

FolderNodeStore::~FolderNodeStore()
{
    const std::lock_guard<std::mutex> hold(StoreNumbersLock());
    s_stores[m_number] = nullptr;
}

// Expects m_used to be 0 and no free slots, as after construction and in Reset, so that Allocate
// hands out slot 0. The count that Allocate raised is taken back, which leaves LiveCount() at 0
// for an empty tree.
void FolderNodeStore::MakeRoot()
{
    m_lists.resize(1);  // list 0 means "none"
    FolderNode* root = Allocate();
    root->m_serial = 0;  // never found by id
    --m_live;
}

// Takes the slot freed last, or else the next unused one, adding a chunk when all are full: slot
// 4097 is entry 1 of chunk 1. Chunks stay where they are when m_chunks grows, so node pointers
// stay valid. The caller must still set parent, row and name; a reused slot keeps the old row and
// name fields until then.
FolderNode* FolderNodeStore::Allocate()
{
    uint32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        if (m_used == m_chunks.size() * kChunkNodes)
            m_chunks.push_back(std::make_unique<FolderNode[]>(kChunkNodes));
        slot = m_used++;
    }
    FolderNode* node = &At(slot);
    node->m_slot = slot;
    node->m_store = m_number;
    if (++m_lastSerial == 0) m_lastSerial = 1;  // id 0 means "no item"
    node->m_serial = m_lastSerial;
    node->m_bits = FolderNode::kAlive;
    ++m_live;
    return node;
}

// The parent's list still names the slot afterwards, so the caller must drop it there before the
// slot is reused. Clearing the bits makes Find refuse the old id at once, and resetting the memo
// lets go of the statistics record now, not when the slot is next taken.
void FolderNodeStore::Free(FolderNode* node)
{
    FreeList(node);
    node->m_memoStats.reset();
    node->m_parent = FolderNode::kNoSlot;
    node->m_bits = 0;
    node->flags = 0;
    m_free.push_back(node->m_slot);
    --m_live;
}

// Each list is allocated by itself, so a reference to one stays valid when m_lists grows for
// another node. It ends with FreeList or Reset. Numbers of freed lists are used again before the
// table is extended.
FolderChildren& FolderNodeStore::ListOf(FolderNode* node)
{
    if (!node->m_children) {
        if (!m_freeLists.empty()) {
            node->m_children = m_freeLists.back();
            m_freeLists.pop_back();
        } else {
            node->m_children = static_cast<uint32_t>(m_lists.size());
            m_lists.emplace_back();
        }
        m_lists[node->m_children] = std::make_unique<FolderChildren>();
    }
    return *m_lists[node->m_children];
}

// The entry stays null until ListOf hands its number out again. Setting m_children to 0 keeps the
// node from reaching a list that may by then belong to another node.
void FolderNodeStore::FreeList(FolderNode* node)
{
    if (!node->m_children) return;
    m_lists[node->m_children].reset();
    m_freeLists.push_back(node->m_children);
    node->m_children = 0;
}

// Every node pointer ends here, the root's included. Clearing a vector keeps its capacity, hence
// the calls to shrink_to_fit. The last serial is left as it is: a node that now takes slot 5 gets
// a later serial than the one before it, so an id a worker still holds for the old node is not
// found.
void FolderNodeStore::Reset()
{
    m_chunks.clear();
    m_free.clear();
    m_free.shrink_to_fit();
    m_lists.clear();
    m_lists.shrink_to_fit();
    m_freeLists.clear();
    m_freeLists.shrink_to_fit();
    m_used = 0;
    m_live = 0;
    MakeRoot();
}

// The low half of an id is the slot, the high half the serial: slot 12 with serial 7 is 7 *
// 4294967296 + 12 = 30064771084. The slot is checked against m_used first because At checks
// nothing. Both last tests are needed: a freed node keeps its serial until reuse, and a reused one
// is alive under another serial.
FolderNode* FolderNodeStore::Find(uint64_t id) const
{
    const auto slot = static_cast<uint32_t>(id);
    const auto serial = static_cast<uint32_t>(id >> 32);
    if (slot == FolderNode::kRootSlot || slot >= m_used) return nullptr;
    FolderNode* node = &At(slot);
    return (node->m_bits & FolderNode::kAlive) && node->m_serial == serial ? node : nullptr;
}

uint64_t FolderNodeStore::IdOf(const FolderNode* node)
{
    return (static_cast<uint64_t>(node->m_serial) << 32) | node->m_slot;
}

// ---- FolderTreeModel ----

static_assert(sizeof(FolderNode) <= 56, "a node's size counts a million times");

namespace {

// A listing gets one thread for every full 8192 names and one more, up to 8 and up to the
// processor's thread count: 20000 names give 20000 / 8192 + 1 = 3.
constexpr size_t kChildrenPerLookUpThread = 8192;
constexpr size_t kMaxLookUpThreads = 8;

// A node's children are listed when it is expanded and shows that it has children: the view
// lays out the rows of such a node only.
bool ShowsChildren(const FolderNode* node)
{
    return node->IsExpanded() && node->HasChildrenIndicator() && node->ChildCount() > 0;
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(m_store.Root())
{
    m_root->m_bits = FolderNode::kAlive | FolderNode::kExpanded | FolderNode::kHasChildren;
}

// The store lets go of every node with it.
FolderTreeModel::~FolderTreeModel() = default;

FolderNode* FolderTreeModel::NodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<FolderNode*>(index.internalPointer()) : nullptr;
}

// The root and a freed node give the invalid index, which is how Qt names the parent of top-level
// rows. An index carries the node's own pointer and its m_row, so it holds only while the node
// lives and its siblings are numbered; Renumber must run before indexes are made again.
QModelIndex FolderTreeModel::IndexOf(const FolderNode* node) const
{
    if (!node || node == m_root || node->m_parent == FolderNode::kNoSlot) return {};
    return createIndex(static_cast<int>(node->m_row), 0, const_cast<FolderNode*>(node));
}

// The row is tested against ChildCount() before Children() is used: a node without a list has
// count 0, so the null list is not touched.
QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const FolderNode* node = parent.isValid() ? NodeOf(parent) : m_root;
    if (column != 0 || row < 0 || static_cast<size_t>(row) >= node->ChildCount()) return {};
    return createIndex(row, 0, Node(node->Children()->nodes[static_cast<size_t>(row)]));
}

// For a top-level row the owner is the invisible root, which IndexOf turns into the invalid index
// that Qt expects.
QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    const FolderNode* node = NodeOf(child);
    return node ? IndexOf(node->Owner()) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0) return 0;
    const FolderNode* node = parent.isValid() ? NodeOf(parent) : m_root;
    return static_cast<int>(node->ChildCount());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) return m_root->ChildCount() > 0;
    // The indicator alone decides, as the tree control's has-children value does: a folder
    // shows an expand button before its subfolders are listed.
    return parent.column() == 0 && NodeOf(parent)->HasChildrenIndicator();
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const FolderNode* node = NodeOf(index);
    if (!node) return {};
    if (role == Qt::DisplayRole) {
        // Names are bytes; only the screen sees them decoded.
        const std::string_view name =
            node->IsRoot() ? ImportedItemLabel(node->Name()) : node->Name();
        return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
    }
    if (role == Qt::DecorationRole) {
        if (node->IsFile()) return m_fileIcon;
        // This may renew the node's memo, so drawing a row can cost a look-up in the statistics
        // table after that table has changed.
        const FolderStats* stats = NodeStats(node);
        if (stats && (stats->Marks() & kMarkedIcon))
            return node->IsExpanded() ? m_markedOpenIcon : m_markedClosedIcon;
        return node->IsExpanded() ? m_openIcon : m_closedIcon;
    }
    if (role == Qt::ToolTipRole) {
        const QString tip = ToolTipOf(node);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return {};
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The marked versions are made once here, as data() asks for an icon each time a row is drawn.
void FolderTreeModel::SetFolderIcons(const QIcon& closed, const QIcon& open)
{
    m_closedIcon = closed;
    m_openIcon = open;
    m_markedClosedIcon = MarkedFolderIcon(closed);
    m_markedOpenIcon = MarkedFolderIcon(open);
}

// Joins up to three parts, one below the other: the note, the folder's marks and the drive's
// figures. An empty part leaves no blank line. The drive is described only for the root of a
// finished scan, since the total is still growing before that.
QString FolderTreeModel::ToolTipOf(const FolderNode* node) const
{
    const QString note = m_toolTipNote ? m_toolTipNote(node) : QString();
    const FolderStats* stats = NodeStats(node);
    if (!stats || !m_statistics) return note;
    const ScanSession* session = m_statistics->Session().get();
    QString tip = QString::fromStdString(DescribeFolderMarks(*stats, session));
    if (!note.isEmpty()) tip = tip.isEmpty() ? note : note + QLatin1Char('\n') + tip;
    if (!stats->isScanRoot.load(std::memory_order_relaxed) || !stats->IsDone()) return tip;
    const auto space = session->DriveSpaceOf(node->Path());
    if (!space) return tip;
    const QLocale c = QLocale::c();
    const auto size = [&c](uint64_t bytes) {
        return c.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
    };
    const uint64_t found = stats->total.Snapshot().allocated.Bits();
    const QString drive =
        QStringLiteral(
            "Drive: %1, used %2, free %3\nCounted in this tree: %4 (View > Drive "
            "Usage... measures the whole drive and tells where its space went)")
            .arg(size(space->size), size(space->used), size(space->free), size(found));
    return tip.isEmpty() ? drive : tip + QLatin1Char('\n') + drive;
}

FolderChildren& FolderTreeModel::ChildrenOf(FolderNode* node)
{
    return m_store.ListOf(node);
}

// `meanwhile`, if given, runs exactly once on every way out, on the calling thread. It may overlap
// the look-ups, so it must leave `names`, `stats` and the table of nodes alone. Where no look-up
// is possible `stats` stays empty; AppendListing then sets no memos, and NodeStats looks each row
// up when it is first asked.
uint64_t FolderTreeModel::LookUpListingStats(const FolderNode* parent, const NameList& names,
                                             std::vector<FolderStatsRef>& stats,
                                             const std::function<void()>& meanwhile) const
{
    stats.clear();
    const auto runMeanwhile = [&meanwhile] {
        if (meanwhile) meanwhile();
    };
    if (!m_statistics || !parent) {
        runMeanwhile();
        return 0;
    }
    // Read before the look-ups: a folder stored meanwhile moves it on (see NodeStats).
    const uint64_t generation = m_statistics->LayoutGeneration();
    const FolderStats* parentStats = NodeStats(parent);
    if (!parentStats || parentStats->IsDetached() || names.Size() == 0) {
        runMeanwhile();
        return generation;
    }
    // Each look-up mostly waits on memory: a large listing is shared among a few threads,
    // which read only the names and the table.
    const unsigned threads = static_cast<unsigned>(
        std::min<size_t>({names.Size() / kChildrenPerLookUpThread + 1, kMaxLookUpThreads,
                          std::max(1u, std::thread::hardware_concurrency())}));
    const auto lookUp = [&] {
        m_statistics->FindChildrenStats(
            *parentStats, names.Size(), [&names](size_t i) { return names[i]; }, stats, threads);
    };
    if (!meanwhile || threads < 2) {
        lookUp();
        runMeanwhile();
        return generation;
    }
    HelperThreads lookUps;
    if (lookUps.Start(1, [&lookUp](size_t) { lookUp(); }) == 0)
        lookUp();  // no thread to spare: one after the other
    runMeanwhile();
    // The helper writes to the caller's vector through references to this call's variables, so it
    // must have ended before the return.
    lookUps.Join();
    return generation;
}

// The owner must have its list already, since List does not make one. The row is read before the
// slot is added, so it equals the new node's index. The depth counts from 0 at the top level, and
// EndOfListedSubtree relies on it to tell where a subtree stops.
FolderNode* FolderTreeModel::NewChildNode(FolderNode* owner, uint32_t nameOffset,
                                          uint16_t nameLength, uint16_t flags, bool hasChildren)
{
    FolderNode* node = m_store.Allocate();
    FolderChildren& list = m_store.List(owner->m_children);
    node->m_parent = owner->m_slot;
    node->m_row = static_cast<uint32_t>(list.nodes.size());
    node->m_depth = owner == m_root ? 0 : static_cast<uint16_t>(owner->m_depth + 1);
    node->m_nameOffset = nameOffset;
    node->m_nameLength = nameLength;
    node->flags = flags;
    if (hasChildren) node->m_bits |= FolderNode::kHasChildren;
    list.nodes.push_back(node->m_slot);
    return node;
}

// Runs once the new slots are in the owner's list. If the owner's rows are hidden, nothing is
// inserted: they come in when it is expanded. They go after the whole subtree, not after the last
// child's row: with the owner at row 4, two children and three rows shown below the first, the
// subtree ends at 4 + 1 + 2 + 3 = 10.
std::vector<FolderNode*> FolderTreeModel::ListAppended(FolderNode* owner, size_t first)
{
    const std::vector<uint32_t>& nodes = m_store.List(owner->m_children).nodes;
    if (!m_listedStale && (owner == m_root || (ShowsChildren(owner) && IsListed(owner)))) {
        const size_t at = owner == m_root ? m_listed.size() : EndOfListedSubtree(ListedRowOf(owner));
        InsertListed(at, nodes.data() + first, nodes.data() + nodes.size());
    }
    std::vector<FolderNode*> made;
    made.reserve(nodes.size() - first);
    for (size_t i = first; i < nodes.size(); ++i) made.push_back(Node(nodes[i]));
    return made;
}

std::vector<FolderNode*> FolderTreeModel::AppendChildren(FolderNode* parent,
                                                         std::vector<NewChild> children,
                                                         uint16_t flags)
{
    if (children.empty()) return {};
    FolderNode* owner = parent ? parent : m_root;
    FolderChildren& list = ChildrenOf(owner);
    const size_t first = list.nodes.size();
    size_t nameBytes = 0;
    for (const NewChild& child : children) nameBytes += child.name.size();
    beginInsertRows(IndexOf(parent), static_cast<int>(first),
                    static_cast<int>(first + children.size() - 1));
    list.nodes.reserve(first + children.size());
    list.names.reserve(list.names.size() + nameBytes);
    for (const NewChild& child : children) {
        const auto offset = static_cast<uint32_t>(list.names.size());
        // The length field has 16 bits, so a longer name is cut to 65535 bytes. The same length is
        // used for the append, which keeps the offsets of the names that follow right.
        const auto length = static_cast<uint16_t>(std::min<size_t>(child.name.size(), 0xFFFF));
        list.names.append(child.name, 0, length);
        NewChildNode(owner, offset, length, flags, child.hasChildren);
    }
    std::vector<FolderNode*> made = ListAppended(owner, first);
    endInsertRows();
    return made;
}

// `order` gives the listing's index for each display place and must name each index once, because
// the records are moved out. The `ends` positions are still read after the name bytes have been
// moved away; they count from the start of the listing, not of the sibling buffer.
std::vector<FolderNode*> FolderTreeModel::AppendListing(FolderNode* parent, NameList names,
                                                        std::vector<FolderStatsRef> stats,
                                                        uint64_t statsGeneration,
                                                        const std::vector<uint32_t>* order,
                                                        const std::vector<bool>* hasChildren)
{
    const size_t count = names.Size();
    if (count == 0) return {};
    FolderNode* owner = parent ? parent : m_root;
    FolderChildren& list = ChildrenOf(owner);
    const size_t first = list.nodes.size();
    // The first children take the listing's buffer as it is; later ones go after the names
    // there are.
    const auto base = static_cast<uint32_t>(list.names.size());
    if (base == 0)
        list.names = std::move(names.bytes);
    else
        list.names.append(names.bytes);
    // The listing grew its buffer as it went: what stays with the nodes is exactly the names.
    list.names.shrink_to_fit();
    beginInsertRows(IndexOf(parent), static_cast<int>(first), static_cast<int>(first + count - 1));
    list.nodes.reserve(first + count);
    for (size_t k = 0; k < count; ++k) {
        // `k` is the place among the new rows, `i` the place in the listing, by which names,
        // records and indicators are all looked up. With an order of 2, 0, 1 the first new row
        // takes name 2 and stats[2].
        const size_t i = order ? (*order)[k] : k;
        const uint32_t start = names.Start(i);
        const auto length = static_cast<uint16_t>(std::min<uint32_t>(names.ends[i] - start, 0xFFFF));
        // The base moves the listing's offset behind the names already there: with 100 bytes in
        // the buffer, a name at 12 in the listing is found at 112.
        FolderNode* node =
            NewChildNode(owner, base + start, length, 0, hasChildren ? (*hasChildren)[i] : true);
        if (!stats.empty()) {
            // A null record is kept as well: with the valid bit it says that the table had none at
            // that generation. The generation must therefore be the one LookUpListingStats
            // returned; a later one would hide a folder stored in between.
            node->m_memoStats = std::move(stats[i]);
            node->m_memoGeneration = static_cast<uint32_t>(statsGeneration);
            node->m_bits |= FolderNode::kMemoValid;
        }
    }
    std::vector<FolderNode*> made = ListAppended(owner, first);
    endInsertRows();
    return made;
}

void FolderTreeModel::FreeSubtree(FolderNode* node)
{
    // Iterative: a deep tree must not run out of stack here.
    std::vector<uint32_t> pending{node->m_slot};
    while (!pending.empty()) {
        FolderNode* next = Node(pending.back());
        pending.pop_back();
        // The children's slots are copied before the node is freed, because Free drops the list
        // they stand in.
        if (const FolderChildren* children = next->Children())
            pending.insert(pending.end(), children->nodes.begin(), children->nodes.end());
        m_store.Free(next);
    }
}

// Rows before `from` have not moved and are left alone: after row 3 of 10 is removed, the nodes
// now at 3 to 8 get new numbers.
void FolderTreeModel::Renumber(FolderNode* parent, size_t from)
{
    if (!KESTOVA_CHECK(parent->m_children)) return;  // called after a change of its children
    const std::vector<uint32_t>& nodes = m_store.List(parent->m_children).nodes;
    for (size_t i = from; i < nodes.size(); ++i) Node(nodes[i])->m_row = static_cast<uint32_t>(i);
}

// The listed rows go first, while the node still has its parent, depth and place: ListedRowOf and
// EndOfListedSubtree read them. Then the siblings close up, and the node is freed last. Its name's
// bytes stay in the parent's buffer.
void FolderTreeModel::RemoveNode(FolderNode* node)
{
    if (!node) return;
    if (!KESTOVA_CHECK(node != m_root)) return;  // the invisible root is never removed
    FolderNode* owner = node->Owner();
    const size_t row = node->m_row;
    beginRemoveRows(IndexOf(node->Parent()), static_cast<int>(row), static_cast<int>(row));
    if (!m_listedStale && IsListed(node)) {
        const size_t listed = ListedRowOf(node);
        EraseListed(listed, EndOfListedSubtree(listed));
    }
    std::vector<uint32_t>& siblings = m_store.List(owner->m_children).nodes;
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(row));
    Renumber(owner, row);
    FreeSubtree(node);
    endRemoveRows();
}

// Starting at listed + 1 keeps the node's own row. The test of ShowsChildren must come before
// FreeList, after which the node has no children to show. The indicator is left as it was, so the
// expand button may stay; the caller settles that with SetHasChildren.
void FolderTreeModel::RemoveChildren(FolderNode* node)
{
    if (!node || node->ChildCount() == 0) return;
    beginRemoveRows(IndexOf(node), 0, static_cast<int>(node->ChildCount() - 1));
    if (!m_listedStale && ShowsChildren(node) && IsListed(node)) {
        const size_t listed = ListedRowOf(node);
        EraseListed(listed + 1, EndOfListedSubtree(listed));
    }
    for (const uint32_t child : m_store.List(node->m_children).nodes) FreeSubtree(Node(child));
    m_store.FreeList(node);
    endRemoveRows();
}

void FolderTreeModel::RemoveChildrenFrom(FolderNode* node, size_t first)
{
    if (!node || first >= node->ChildCount()) return;
    FolderChildren& list = m_store.List(node->m_children);
    std::vector<uint32_t>& nodes = list.nodes;
    beginRemoveRows(IndexOf(node), static_cast<int>(first), static_cast<int>(nodes.size() - 1));
    if (!m_listedStale && ShowsChildren(node) && IsListed(node)) {
        const size_t listed = ListedRowOf(node);
        // Both ends are worked out before a node is freed: from the row of the first child that
        // goes to the end of the parent's subtree, with whatever was shown below those children.
        EraseListed(ListedRowOf(Node(nodes[first])), EndOfListedSubtree(listed));
    }
    for (size_t i = first; i < nodes.size(); ++i) FreeSubtree(Node(nodes[i]));
    nodes.resize(first);
    // The names of the children that stay end before the names of those that went, when they
    // were appended first: the buffer shrinks back.
    size_t namesEnd = 0;
    // Takes the furthest end of a kept name: names at 0 with 4 bytes and at 4 with 6 bytes leave
    // 10. A kept child that was renamed has its bytes further back, and the buffer stays long
    // enough for them.
    for (const uint32_t slot : nodes) {
        const FolderNode* child = Node(slot);
        namesEnd = std::max<size_t>(namesEnd, child->m_nameOffset + child->m_nameLength);
    }
    list.names.resize(namesEnd);
    endRemoveRows();
}

// No generation is stored, because NodeStats returns a file's record before it looks at any memo.
void FolderTreeModel::SetFileStats(FolderNode* node, std::shared_ptr<FileRowStats> stats)
{
    node->m_memoStats = std::move(stats);
    node->m_bits |= FolderNode::kMemoValid;
}

FileIdentity FolderTreeModel::FileRowIdentity(const FolderNode* node) const
{
    // A file row's record is only ever set by SetFileStats, so it is a FileRowStats.
    if (!node || !node->IsFile() || !node->m_memoStats) return {};
    return static_cast<const FileRowStats*>(node->m_memoStats.get())->identity;
}

// Qt must be told around the whole step: the indexes a view holds carry node pointers that end
// with Reset. The root is fetched again for the same reason, and its bits are set anew, as the new
// root comes with the alive bit alone.
void FolderTreeModel::Clear()
{
    beginResetModel();
    // The store lets go of every node at once, and makes a new root.
    m_store.Reset();
    m_root = m_store.Root();
    m_root->m_bits = FolderNode::kAlive | FolderNode::kExpanded | FolderNode::kHasChildren;
    m_listed.clear();
    m_listed.shrink_to_fit();
    m_listedStale = false;
    m_numberedUpTo = 0;
    endResetModel();
}

size_t FolderTreeModel::TopLevelCount() const
{
    return m_root->ChildCount();
}

FolderNode* FolderTreeModel::TopLevelNode(size_t i) const
{
    return m_root->Child(i);
}

void FolderTreeModel::SetHasChildren(FolderNode* node, bool hasChildren)
{
    if (!node || node->HasChildrenIndicator() == hasChildren) return;
    // Only an expanded node with listed children gains or loses rows by its indicator. For the
    // others the expand button alone changes, and the layout signals are spared.
    const bool rowsChange = node->IsExpanded() && node->ChildCount() > 0;
    if (rowsChange) emit layoutAboutToBeChanged();
    if (hasChildren)
        node->m_bits |= FolderNode::kHasChildren;
    else
        node->m_bits &= static_cast<uint8_t>(~FolderNode::kHasChildren);
    if (rowsChange) {
        // An expanded node's rows appear or go with its indicator, as the view lays them out.
        m_listedStale = true;
        emit layoutChanged();
    }
    emit IndicatorsChanged();
}

void FolderTreeModel::SetExpandedOnce(FolderNode* node, bool value)
{
    if (!node) return;
    if (value)
        node->m_bits |= FolderNode::kExpandedOnce;
    else
        node->m_bits &= static_cast<uint8_t>(~FolderNode::kExpandedOnce);
}

// The view's rows are patched in place. Folders below that were left expanded bring their rows
// back with them, since AppendListedSubtree follows each node's own state.
void FolderTreeModel::SetExpanded(FolderNode* node, bool expanded)
{
    if (!node || node == m_root || node->IsExpanded() == expanded) return;
    const bool showed = ShowsChildren(node);
    if (expanded)
        node->m_bits |= FolderNode::kExpanded;
    else
        node->m_bits &= static_cast<uint8_t>(~FolderNode::kExpanded);
    // IsListed asks about the ancestors only, so changing this node's bit did not alter its
    // answer. Expanding a folder whose children are not listed yet ends here, as it shows no more
    // than before; ListAppended adds the rows when the children arrive.
    if (m_listedStale || !IsListed(node) || showed == ShowsChildren(node)) return;
    const size_t listed = ListedRowOf(node);
    if (expanded) {
        std::vector<uint32_t> rows;
        for (const uint32_t child : m_store.List(node->m_children).nodes)
            AppendListedSubtree(Node(child), rows);
        InsertListed(listed + 1, rows.data(), rows.data() + rows.size());
    } else {
        EraseListed(listed + 1, EndOfListedSubtree(listed));
    }
}

void FolderTreeModel::SortChildren(FolderNode* node, const Comparator& compare)
{
    if (!compare) return;
    ReorderChildren(node, [&compare](std::vector<FolderNode*>& nodes) {
        // Stable, so children that compare equal keep the order they had.
        std::stable_sort(nodes.begin(), nodes.end(), [&compare](const FolderNode* a, const FolderNode* b) {
            return compare(a, b) < 0;
        });
    });
}

// `reorder` gets the children as pointers and may only permute them; only their number is checked
// afterwards. `newChildren` skips the search through the persistent indexes, so it may be set only
// while nobody holds one for these children.
void FolderTreeModel::ReorderChildren(FolderNode* node, const Reorder& reorder, bool newChildren)
{
    if (!node || !reorder || node->ChildCount() < 2) return;
    std::vector<uint32_t>& nodes = m_store.List(node->m_children).nodes;
    std::vector<FolderNode*> order;
    order.reserve(nodes.size());
    for (const uint32_t slot : nodes) order.push_back(Node(slot));
    reorder(order);
    if (!KESTOVA_CHECK(order.size() == nodes.size())) return;  // the same nodes, in another order
    // Nothing moved: no row changes, and the view need not lay anything out again.
    const auto same = [&nodes, &order] {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (order[i]->m_slot != nodes[i]) return false;
        return true;
    };
    if (same()) return;
    const QPersistentModelIndex parentIndex(IndexOf(node));
    emit layoutAboutToBeChanged({parentIndex}, QAbstractItemModel::VerticalSortHint);
    // The view's expanded rows and selection are persistent indexes: they move with their nodes.
    QModelIndexList from;
    if (!newChildren) {
        // Read after the signal above, because views may make persistent indexes in answer to it.
        from = persistentIndexList();
        from.erase(std::remove_if(from.begin(), from.end(),
                                  [node](const QModelIndex& index) {
                                      // Only direct children need new indexes. Rows further down
                                      // count within their own parent, whose list has not changed.
                                      const FolderNode* moved = NodeOf(index);
                                      return !moved || moved->m_parent != node->m_slot;
                                  }),
                   from.end());
    }
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = order[i]->m_slot;
    Renumber(node, 0);
    QModelIndexList to;
    to.reserve(from.size());
    // The old indexes still carry their nodes' pointers, and IndexOf reads the new m_row from
    // there. This works only after Renumber.
    for (const QModelIndex& index : from) to.append(IndexOf(NodeOf(index)));
    changePersistentIndexList(from, to);
    if (!m_listedStale && ShowsChildren(node) && IsListed(node)) {
        // The parent's run of rows keeps its length; only the order within it changes.
        const size_t listed = ListedRowOf(node);
        std::vector<uint32_t> rows;
        rows.reserve(EndOfListedSubtree(listed) - listed - 1);
        for (const uint32_t child : nodes) AppendListedSubtree(Node(child), rows);
        std::copy(rows.begin(), rows.end(), m_listed.begin() + static_cast<std::ptrdiff_t>(listed + 1));
        // The parent's own row has not moved, so its number stays good; the rows after it are
        // numbered again when next asked for.
        m_numberedUpTo = std::min(m_numberedUpTo, listed + 1);
    }
    emit layoutChanged({parentIndex}, QAbstractItemModel::VerticalSortHint);
}

void FolderTreeModel::NodeChanged(FolderNode* node)
{
    const QModelIndex index = IndexOf(node);
    if (index.isValid()) emit dataChanged(index, index);
}

void FolderTreeModel::RenameNode(FolderNode* node, std::string_view name)
{
    if (!node) return;
    if (!KESTOVA_CHECK(node != m_root && node->m_parent != FolderNode::kNoSlot))
        return;  // the root has no name
    FolderChildren& siblings = ChildrenOf(node->Owner());
    // The old bytes stay in the buffer until the sibling list goes: a rename is rare.
    node->m_nameOffset = static_cast<uint32_t>(siblings.names.size());
    node->m_nameLength = static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF));
    siblings.names.append(name.substr(0, node->m_nameLength));
    node->m_memoStats.reset();
    node->m_bits &= static_cast<uint8_t>(~FolderNode::kMemoValid);
    NodeChanged(node);
}

// Marking the rows stale makes the changes that follow skip their patches to m_listed; the first
// question after the outermost end rebuilds it once. Calls nest: after two begins and one end the
// depth is 1, and no rebuild happens yet.
void FolderTreeModel::BeginBulkChange()
{
    ++m_bulkDepth;
    m_listedStale = true;
}

void FolderTreeModel::EndBulkChange()
{
    if (m_bulkDepth > 0) --m_bulkDepth;
}

// Each ancestor up to the root must show its children; whether the node itself is expanded does
// not matter. The root and freed nodes are not listed.
bool FolderTreeModel::IsListed(const FolderNode* node) const
{
    if (!node || !(node->m_bits & FolderNode::kAlive) || node->m_parent == FolderNode::kNoSlot)
        return false;
    for (uint32_t parent = node->m_parent; parent != FolderNode::kRootSlot;
         parent = Node(parent)->m_parent)
        if (!ShowsChildren(Node(parent))) return false;
    return true;
}

void FolderTreeModel::EnsureListed() const
{
    // During a bulk change this returns with the rows still stale, so callers have to test
    // m_listedStale again before they trust a row.
    if (!m_listedStale || m_bulkDepth > 0) return;
    m_listed.clear();
    if (const FolderChildren* top = m_root->Children())
        for (const uint32_t node : top->nodes) AppendListedSubtree(Node(node), m_listed);
    m_listedStale = false;
    m_numberedUpTo = 0;
}

// Rows below m_numberedUpTo carry their right number, so only the rest is walked. After 5 rows go
// in at 900 of 1000, that is 900 to 1004, and several changes in a row share one walk.
void FolderTreeModel::NumberListed() const
{
    for (size_t i = m_numberedUpTo; i < m_listed.size(); ++i)
        Node(m_listed[i])->m_listedRow = static_cast<uint32_t>(i);
    m_numberedUpTo = m_listed.size();
}

size_t FolderTreeModel::ListedRowOf(const FolderNode* node) const
{
    EnsureListed();
    if (m_listedStale || !IsListed(node)) return kNoRow;
    // The number in the node may be left from an earlier time, when it was shown elsewhere. It
    // counts only if it lies in the numbered part and that row really holds this node's slot;
    // otherwise the rows are numbered first, and the node is among them because IsListed said so.
    if (node->m_listedRow < m_numberedUpTo && m_listed[node->m_listedRow] == node->m_slot)
        return node->m_listedRow;
    NumberListed();
    return node->m_listedRow;
}

FolderNode* FolderTreeModel::ListedNode(size_t row) const
{
    EnsureListed();
    // While a bulk change is on, the old rows may hold slots of freed nodes, so each row answers
    // null, and the row functions below give their empty values.
    return row < m_listed.size() && !m_listedStale ? Node(m_listed[row]) : nullptr;
}

// In display order a subtree is the run of deeper rows after its top one. With depths 0, 1, 2, 1,
// 0 the subtree of row 0 ends at 4 and that of row 1 at 3. The row must be a listed one.
size_t FolderTreeModel::EndOfListedSubtree(size_t row) const
{
    const uint16_t depth = Node(m_listed[row])->m_depth;
    size_t end = row + 1;
    while (end < m_listed.size() && Node(m_listed[end])->m_depth > depth) ++end;
    return end;
}

void FolderTreeModel::AppendListedSubtree(const FolderNode* node, std::vector<uint32_t>& out) const
{
    out.push_back(node->m_slot);
    if (!ShowsChildren(node)) return;
    // Depth first in display order, without recursion: a deep chain must not exhaust the stack.
    std::vector<std::pair<const FolderNode*, size_t>> stack{{node, 0}};
    while (!stack.empty()) {
        // Both are references into the stack and end when emplace_back below makes it grow. The
        // count is therefore moved on before that, and neither is used after it.
        auto& [parent, next] = stack.back();
        if (next >= parent->ChildCount()) {
            stack.pop_back();
            continue;
        }
        const uint32_t slot = m_store.List(parent->m_children).nodes[next++];
        out.push_back(slot);
        const FolderNode* child = Node(slot);
        if (ShowsChildren(child)) stack.emplace_back(child, 0);
    }
}

void FolderTreeModel::InsertListed(size_t at, const uint32_t* first, const uint32_t* last)
{
    if (first == last) return;
    if (!KESTOVA_CHECK(at <= m_listed.size())) return;
    m_listed.insert(m_listed.begin() + static_cast<std::ptrdiff_t>(at), first, last);
    m_numberedUpTo = std::min(m_numberedUpTo, at);
}

void FolderTreeModel::EraseListed(size_t from, size_t to)
{
    if (from == to) return;
    if (!KESTOVA_CHECK(from < to && to <= m_listed.size())) return;
    m_listed.erase(m_listed.begin() + static_cast<std::ptrdiff_t>(from),
                   m_listed.begin() + static_cast<std::ptrdiff_t>(to));
    m_numberedUpTo = std::min(m_numberedUpTo, from);
}

size_t FolderTreeModel::ListedRowCount() const
{
    EnsureListed();
    return m_listed.size();
}

std::string_view FolderTreeModel::RowName(size_t row) const
{
    const FolderNode* node = ListedNode(row);
    return node ? node->Name() : std::string_view();
}

std::string FolderTreeModel::RowPath(size_t row) const
{
    const FolderNode* node = ListedNode(row);
    return node ? node->Path() : std::string();
}

// A row outside the list answers 0, as a top-level one does, so the level alone does not tell
// whether the row exists.
int FolderTreeModel::RowLevel(size_t row) const
{
    const FolderNode* node = ListedNode(row);
    return node ? node->Level() : 0;
}

bool FolderTreeModel::IsRowExpanded(size_t row) const
{
    const FolderNode* node = ListedNode(row);
    return node && node->IsExpanded();
}

bool FolderTreeModel::IsRowExcluded(size_t row) const
{
    const FolderNode* node = ListedNode(row);
    return node && node->IsExcluded();
}

bool FolderTreeModel::IsFileRow(size_t row) const
{
    const FolderNode* node = ListedNode(row);
    return node && node->IsFile();
}

const FolderStats* FolderTreeModel::RowStats(size_t row) const
{
    return NodeStats(ListedNode(row));
}

// Fills exactly `count` entries. With 100 rows, first 90 and count 20, ten are read and ten are
// set to the empty value. `first` is compared before the subtraction, which would wrap round for a
// row past the end.
void FolderTreeModel::ReadRows(size_t first, size_t count, RowFacts* out) const
{
    EnsureListed();
    const size_t listed = m_listedStale ? 0 : m_listed.size();
    const size_t end = first < listed ? first + std::min(count, listed - first) : first;
    // A pass over many rows waits on memory: each row's node and record are fetched a few rows
    // ahead of their use.
    constexpr size_t kNodesAhead = 16;
    // Half the distance for nodes: the record's address stands in the node, which has to be in the
    // cache by then, or reading the address would itself wait.
    constexpr size_t kStatsAhead = 8;
    for (size_t i = first; i < end; ++i) {
        if (i + kNodesAhead < end) __builtin_prefetch(Node(m_listed[i + kNodesAhead]));
        if (i + kStatsAhead < end)
            if (const FolderStats* ahead = Node(m_listed[i + kStatsAhead])->m_memoStats.get()) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
            }
        const FolderNode* node = Node(m_listed[i]);
        out[i - first] = {NodeStats(node), node->IsExpanded(), node->IsExcluded()};
    }
    for (size_t i = end; i < first + count; ++i) out[i - first] = {};
}

const FolderStats* FolderTreeModel::NodeStats(const FolderNode* node) const
{
    if (!node || !m_statistics) return nullptr;
    if (node->IsFile()) return node->m_memoStats.get();
    // The generation is read before the lookup: an entry stored meanwhile moves it on and makes
    // the next call look again. A record the table still holds stands for the row whatever else
    // was added meanwhile (a scan adds folders all the time); "no record" holds only until the
    // table changes.
    const auto generation = static_cast<uint32_t>(m_statistics->LayoutGeneration());
    if (!MemoIsCurrent(node, generation)) LookUpMemo(node, generation, m_pathBuffer, true);
    return node->m_memoStats.get();
}

// A found record and a missing one age differently. When a scan moves the generation from 41 to
// 42, a row with a record keeps it as long as the table does, while a row noted as having none at
// 41 looks again.
bool FolderTreeModel::MemoIsCurrent(const FolderNode* node, uint32_t generation) const
{
    if (!(node->m_bits & FolderNode::kMemoValid)) return false;
    return node->m_memoStats ? !node->m_memoStats->IsDetached() : node->m_memoGeneration == generation;
}

void FolderTreeModel::LookUpMemo(const FolderNode* node, uint32_t generation, std::string& path,
                                 bool throughParent) const
{
    // The memo is a cache, filled from calls that only read the tree, such as data(), hence the
    // cast. A look-up that finds nothing is stored too, with its generation, so that it is not
    // repeated for each drawing.
    auto* memo = const_cast<FolderNode*>(node);
    // Through the parent's record when its memo holds one the table still stands by: the
    // look-up then costs the child's name, not its path (a pass over listed rows meets every
    // parent before its children). Only where no other thread writes memos meanwhile.
    const FolderNode* parent = node->Owner();
    if (throughParent && parent != m_root && (parent->m_bits & FolderNode::kMemoValid) &&
        parent->m_memoStats && !parent->m_memoStats->IsDetached()) {
        memo->m_memoStats = m_statistics->FindChildStats(*parent->m_memoStats, node->Name());
    } else {
        node->MakePath(path);
        memo->m_memoStats = m_statistics->FindFolderStats(path);
    }
    memo->m_memoGeneration = generation;
    memo->m_bits |= FolderNode::kMemoValid;
}

void FolderTreeModel::LookUpStats(const std::vector<FolderNode*>& nodes)
{
    if (!m_statistics || nodes.empty()) return;
    // As NodeStats: the generation read before the look-ups. Each thread writes the memos of
    // its own nodes only and reads names and parents, which nobody changes meanwhile.
    const auto generation = static_cast<uint32_t>(m_statistics->LayoutGeneration());
    // Below 8192 nodes one thread does it all; 10000 nodes give 10000 / 4096 = 2, up to the
    // processor's count and at most 8.
    constexpr size_t kPerThread = 4096;
    const size_t threads = std::clamp<size_t>(nodes.size() / kPerThread, 1,
                                              std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const auto lookUp = [&](size_t part) {
        // A buffer for each thread: NodeStats' shared m_pathBuffer would be written by several at
        // once.
        std::string path;
        // The threads take turns: of two, one gets nodes 0, 2, 4 and the other 1, 3, 5. A node
        // must not stand twice in the list, or two threads could write its memo at the same time.
        for (size_t i = part; i < nodes.size(); i += threads) {
            const FolderNode* node = nodes[i];
            // The last argument keeps the look-up away from the parent's memo, which another
            // thread may be writing if the parent is in the list too.
            if (!node->IsFile() && !MemoIsCurrent(node, generation))
                LookUpMemo(node, generation, path, false);
        }
    };
    RunShares(threads, lookUp);
}

// Visits hidden nodes as well as listed ones, since each of them may hold a reference that keeps a
// statistics record alive. Parents are reached before their children, whose slots are read from
// the list that stays in place.
void FolderTreeModel::ForgetStatsMemos()
{
    std::vector<uint32_t> pending;
    if (const FolderChildren* top = m_root->Children()) pending = top->nodes;
    while (!pending.empty()) {
        FolderNode* node = Node(pending.back());
        pending.pop_back();
        if (node->IsFile()) continue;  // its statistics are its own, not a memo
        node->m_bits &= static_cast<uint8_t>(~FolderNode::kMemoValid);
        node->m_memoStats.reset();
        if (const FolderChildren* children = node->Children())
            pending.insert(pending.end(), children->nodes.begin(), children->nodes.end());
    }
}

// Works the rows out afresh from the nodes and compares them with the patched list, then checks
// the numbering. An empty answer means that both agree, or that a bulk change is on and nothing
// was compared. The first difference found is the one reported.
std::string FolderTreeModel::Inconsistency() const
{
    EnsureListed();
    if (m_listedStale) return {};
    std::vector<uint32_t> expected;
    if (const FolderChildren* top = m_root->Children())
        for (const uint32_t node : top->nodes) AppendListedSubtree(Node(node), expected);
    const size_t common = std::min(expected.size(), m_listed.size());
    for (size_t i = 0; i < common; ++i)
        if (m_listed[i] != expected[i])
            return "row " + std::to_string(i) + " lists " + Node(m_listed[i])->Path() +
                   " where the nodes put " + Node(expected[i])->Path();
    if (m_listed.size() > common)
        return "row " + std::to_string(common) + " lists " + Node(m_listed[common])->Path() +
               " below the last row that the nodes put";
    if (expected.size() > common)
        return "row " + std::to_string(common) + " is missing: the nodes put " +
               Node(expected[common])->Path() + " there";
    // Asks through ListedRowOf, which numbers rows on demand, so this tests the answer callers get
    // and not the number a node happens to hold.
    for (size_t i = 0; i < m_listed.size(); ++i)
        if (const size_t row = ListedRowOf(Node(m_listed[i])); row != i)
            return "row " + std::to_string(i) + " (" + Node(m_listed[i])->Path() +
                   ") is numbered " +
                   (row == kNoRow ? std::string("as unlisted") : std::to_string(row));
    return {};
}
