// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-subtree-listing-bench: how long Expand All's listing of whole subtrees takes.
//
//   kestova-subtree-listing-bench [--threads N] [--rounds R] DIR
//
// Lists DIR and every folder below it R times (default 5) with ListSubtrees at N threads
// (default 0: as many as the processors), and prints each round's time, the median and the
// number of folders listed (the same on every round, or the run fails). Meant to be timed from
// outside as well (farm-bench), against a build of an earlier revision: bench/compare-subtrees.sh.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/SubtreeListing.h"

namespace {

size_t CountFolders(const SubtreeListing& listing)
{
    size_t count = listing.names.size();
    for (const SubtreeListing& below : listing.below) count += CountFolders(below);
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned threads = 0;
    int rounds = 5;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            dir = argv[i];
        }
    }
    if (dir.empty() || rounds < 1) {
        std::fprintf(stderr, "usage: %s [--threads N] [--rounds R] DIR\n", argv[0]);
        return 2;
    }
    if (dir.back() != '/') dir += '/';
    std::vector<double> seconds;
    size_t folders = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<SubtreeListing> listings;
        const auto start = std::chrono::steady_clock::now();
        if (!ListSubtrees({dir}, true, listings, threads)) {
            std::fprintf(stderr, "ListSubtrees ran short of memory\n");
            return 1;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds.push_back(took.count());
        const size_t count = CountFolders(listings.at(0));
        if (round > 0 && count != folders) {
            std::fprintf(stderr, "round %d listed %zu folders, round 1 %zu\n", round + 1, count,
                         folders);
            return 1;
        }
        folders = count;
        std::printf("round %d: %.3f s\n", round + 1, took.count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%zu folders, %u threads, median of %d: %.3f s\n", folders, threads, rounds,
                seconds[seconds.size() / 2]);
    return 0;
}
