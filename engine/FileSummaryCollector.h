#pragma once
// The largest files and type totals of one scan while it runs: one collector per scanning
// thread, merged when the scan ends (or whenever a reader asks).
//
// Cost per file: a type lookup (a compare with the previous file's type first) and, once the
// heap is full, one comparison with its smallest rank; a path is made only for a file that
// enters the heap. Memory is bounded by the limit and kMaxTypes, never by the files.
// Threading: each collector has one owner thread, the only one that calls Count. Any thread may
// call Snapshot at any time. The owner changes the heap and the shape of the type map only
// under the collector's lock and reads them without it; a type's counters are atomics only the
// owner writes. RunningFileSummary is made before the threads start and outlives them.

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FileSummary.h"

class FileSummaryCollector {
public:
    explicit FileSummaryCollector(size_t limit) : m_limit(limit) {}

    // One file as the scan counts it; `makePath` gives its full path, called only when needed.
    template <class MakePath>
    void Count(std::string_view name, bool regular, uint64_t bytes, uint64_t allocated,
               FileTime modified, MakePath&& makePath)
    {
        CountType(name, bytes, allocated);
        if (!regular || m_limit == 0) return;
        const uint64_t rank = allocated > bytes ? allocated : bytes;
        if (m_heap.size() == m_limit && rank < m_worstRank) return;
        Offer(KeptFile{makePath(), bytes, allocated, modified});
    }

    // The files kept so far in rank order, and the types in rank order.
    FileSummary Snapshot() const;
    // The same, emptying the collector (once its thread has ended).
    FileSummary Take();

private:
    struct Counters {
        std::atomic<uint64_t> files{0};
        std::atomic<uint64_t> bytes{0};
        std::atomic<uint64_t> allocated{0};

        void Add(uint64_t b, uint64_t a)  // owner only: plain loads and stores suffice
        {
            files.store(files.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            bytes.store(bytes.load(std::memory_order_relaxed) + b, std::memory_order_relaxed);
            allocated.store(allocated.load(std::memory_order_relaxed) + a,
                            std::memory_order_relaxed);
        }
    };
    struct TypeHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    void CountType(std::string_view name, uint64_t bytes, uint64_t allocated)
    {
        char buffer[kMaxTypeLength];
        const std::string_view type = FileTypeOf(name, buffer);
        if (!m_last || type.size() != m_lastType.size() ||
            std::memcmp(type.data(), m_lastType.data(), type.size()) != 0)
            m_last = &FindCounters(type);
        m_last->Add(bytes, allocated);
    }
    Counters& FindCounters(std::string_view type);
    void Offer(KeptFile file);
    void AddTypes(FileSummary& summary) const;

    const size_t m_limit;
    mutable std::mutex m_lock;
    // A heap whose front is the file that ranks last.
    std::vector<KeptFile> m_heap;
    uint64_t m_worstRank = 0;
    std::unordered_map<std::string, Counters, TypeHash, std::equal_to<>> m_types;
    Counters m_other;  // types beyond kMaxTypes
    Counters* m_last = nullptr;
    std::string m_lastType;
};

class RunningFileSummary {
public:
    RunningFileSummary(unsigned threads, size_t limit);

    FileSummaryCollector& Collector(unsigned thread) { return *m_collectors[thread]; }
    size_t Limit() const { return m_limit; }
    // The threads' collectors merged: the scan's summary so far.
    FileSummary Snapshot() const;
    // The whole summary once the threads ended, emptying the collectors (no copies of paths).
    FileSummary Take();

private:
    size_t m_limit;
    std::vector<std::unique_ptr<FileSummaryCollector>> m_collectors;
};
