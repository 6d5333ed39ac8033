// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-file-summary-bench: what keeping the largest files and the file types costs per file,
// without the file system: the collector's Count over generated names and sizes.
//
//   kestova-file-summary-bench [FILES] [TYPES] [OWNERS]
//
// Names take TYPES suffixes in turn (1: every file shares its type with the one before, as in
// the benchmark trees; many: a lookup per file, the worst case), sizes are random. Files take
// OWNERS owners in turn the same way (0: owners are not counted, as before they were kept; a
// folder ends every 10 files). Prints the
// nanoseconds per file, to set beside a scan's time per file (bench/compare-revision.sh).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/FileSummaryCollector.h"

int main(int argc, char** argv)
{
    const size_t files = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const size_t types = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
    const size_t owners = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::vector<std::string> names;
    names.reserve(files);
    for (size_t i = 0; i < files; ++i) {
        std::string name = std::to_string(i);
        name += ".t";
        name += std::to_string(i % (types ? types : 1));
        names.push_back(std::move(name));
    }
    uint64_t state = 88172645463325252ULL;
    std::vector<uint64_t> sizes(files);
    for (uint64_t& size : sizes) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        size = state % (4u << 20);
    }
    const std::string folder = "/var/tmp/kestova-bench/large/d000001/d000017/d000123/";
    RunningFileSummary running(1, kDefaultLargestFiles);  // its collectors keep the folders
    FileSummaryCollector& collector = running.Collector(0);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < files; ++i) {
        const uint64_t allocated = (sizes[i] + 4095) / 4096 * 4096;
        if (owners) {
            const auto owner = static_cast<uint32_t>(i % owners);
            collector.CountOwner(owner, owner, sizes[i], allocated);
        }
        collector.Count(names[i], true, sizes[i], allocated, FileTime::FromTicks(i), {},
                        [&] { return folder + names[i]; });
        if (i % 10 == 9) {
            collector.AddFolder(static_cast<uint32_t>(i / 10), 0, i);
            collector.EndFolder(static_cast<uint32_t>(i / 10));
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const FileSummary summary = running.Snapshot();
    std::printf("%zu files, %zu types, %zu owners: %.1f ns per file (%zu kept, %zu types)\n", files,
                types, owners, seconds * 1e9 / static_cast<double>(files), summary.largest.size(),
                summary.types.size());
    return 0;
}
