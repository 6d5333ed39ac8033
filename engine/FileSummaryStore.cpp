#include "engine/FileSummaryStore.h"

#include <algorithm>
#include <new>

namespace {

bool IsAtOrBelow(std::string_view path, std::string_view folder)
{
    return path.starts_with(folder);
}

void Subtract(uint64_t& value, uint64_t amount)
{
    value = value > amount ? value - amount : 0;
}

}  // namespace

void FileSummaryStore::BeginScan(const std::string& root,
                                 std::shared_ptr<RunningFileSummary> running)
{
    std::lock_guard guard(m_lock);
    m_running[root] = std::move(running);
    Changed();
}

void FileSummaryStore::EndScan(const std::string& root)
{
    // Taken under the store's lock, so that no reader sees the scan between its collectors
    // and its stored summary.
    std::lock_guard guard(m_lock);
    auto running = m_running.find(root);
    if (running == m_running.end()) return;
    FileSummary summary;
    try {
        summary = running->second->Take();
    } catch (const std::bad_alloc&) {
        m_running.erase(running);  // the scan has ended all the same
        Changed();
        throw;
    }
    m_running.erase(running);
    StoreLocked(root, std::move(summary));
}

void FileSummaryStore::StoreSummary(const std::string& root, FileSummary summary)
{
    std::lock_guard guard(m_lock);
    StoreLocked(root, std::move(summary));
}

void FileSummaryStore::StoreLocked(const std::string& root, FileSummary summary)
{
    std::erase_if(m_ended, [&](const auto& entry) { return IsAtOrBelow(entry.first, root); });
    for (auto& [key, older] : m_ended) {
        if (!IsAtOrBelow(root, key)) continue;
        std::erase_if(older.largest,
                      [&](const KeptFile& file) { return IsAtOrBelow(file.path, root); });
    }
    m_ended.emplace(root, std::move(summary));
    Changed();
}

std::vector<FileSummaryStore::Source> FileSummaryStore::Sources(
    std::vector<FileSummary>& snapshots) const
{
    std::vector<Source> sources;
    snapshots.reserve(m_running.size());
    for (const auto& [root, running] : m_running) {
        snapshots.push_back(running->Snapshot());
        sources.push_back({root, &snapshots.back()});
    }
    for (const auto& [root, summary] : m_ended) {
        const bool replaced = std::any_of(m_running.begin(), m_running.end(), [&](const auto& r) {
            return IsAtOrBelow(root, r.first);
        });
        if (!replaced) sources.push_back({root, &summary});
    }
    return sources;
}

std::vector<KeptFile> FileSummaryStore::LargestBelow(std::string_view folder, size_t limit) const
{
    std::lock_guard guard(m_lock);
    std::vector<FileSummary> snapshots;
    const std::vector<Source> sources = Sources(snapshots);
    // A file counts from the deepest source that covers its path.
    auto coveredDeeper = [&](const Source& from, std::string_view path) {
        return std::any_of(sources.begin(), sources.end(), [&](const Source& other) {
            return other.root.size() > from.root.size() && IsAtOrBelow(path, other.root);
        });
    };
    std::vector<KeptFile> files;
    for (const Source& source : sources) {
        if (!IsAtOrBelow(source.root, folder) && !IsAtOrBelow(folder, source.root)) continue;
        for (const KeptFile& file : source.summary->largest) {
            if (IsAtOrBelow(file.path, folder) && !coveredDeeper(source, file.path))
                files.push_back(file);
        }
    }
    const size_t kept = std::min(limit, files.size());
    std::partial_sort(files.begin(), files.begin() + kept, files.end(), RanksBefore);
    files.resize(kept);
    return files;
}

FolderTypes FileSummaryStore::TypesOf(std::string_view folder) const
{
    std::lock_guard guard(m_lock);
    std::vector<FileSummary> snapshots;
    const std::vector<Source> sources = Sources(snapshots);
    std::vector<FileSummary> inside;
    for (const Source& source : sources) {
        if (!IsAtOrBelow(source.root, folder)) continue;
        const bool nested = std::any_of(sources.begin(), sources.end(), [&](const Source& other) {
            return other.root.size() < source.root.size() && IsAtOrBelow(other.root, folder) &&
                   IsAtOrBelow(source.root, other.root);
        });
        if (!nested) inside.push_back({{}, source.summary->types});
    }
    if (!inside.empty())
        return {std::string(folder), MergeSummaries(std::move(inside), 0).types};
    const Source* holder = nullptr;
    for (const Source& source : sources) {
        if (IsAtOrBelow(folder, source.root) &&
            (!holder || source.root.size() > holder->root.size()))
            holder = &source;
    }
    if (!holder) return {};
    return {std::string(holder->root), holder->summary->types};
}

bool FileSummaryStore::ScanRunning() const
{
    std::lock_guard guard(m_lock);
    return !m_running.empty();
}

bool FileSummaryStore::RemoveFile(std::string_view path, uint64_t bytes, uint64_t allocated)
{
    const size_t slash = path.rfind('/');
    const std::string type =
        FileTypeOf(slash == std::string_view::npos ? path : path.substr(slash + 1));
    std::lock_guard guard(m_lock);
    bool counted = false;
    for (auto& [root, summary] : m_ended) {
        if (!IsAtOrBelow(path, root)) continue;
        counted = true;
        std::erase_if(summary.largest, [&](const KeptFile& file) { return file.path == path; });
        auto entry = std::find_if(summary.types.begin(), summary.types.end(),
                                  [&](const TypeTotals& t) { return t.type == type; });
        if (entry == summary.types.end())
            entry = std::find_if(summary.types.begin(), summary.types.end(),
                                 [](const TypeTotals& t) { return t.type == kOtherTypes; });
        if (entry == summary.types.end()) continue;
        Subtract(entry->files, 1);
        Subtract(entry->bytes, bytes);
        Subtract(entry->allocated, allocated);
        if (entry->files == 0) summary.types.erase(entry);
        RankAndBoundTypes(summary.types);
    }
    if (counted) Changed();
    return counted;
}

void FileSummaryStore::Clear()
{
    std::lock_guard guard(m_lock);
    m_ended.clear();
    m_running.clear();
    Changed();
}
