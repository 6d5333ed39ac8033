// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/threads/PageQueue.h"

namespace {

struct Item {
    uint32_t id;
    uint64_t hash;
};

// Enough values for several blocks: they come out in order, a partly drained queue visits what
// is left, and a drained queue takes values again.
TEST(PageQueueTest, ValuesLeaveInOrderAcrossBlocks)
{
    constexpr uint32_t kCount = 30000;  // 16-byte values: more than three 128 KiB blocks
    PageQueue<Item> queue;
    EXPECT_TRUE(queue.empty());
    for (uint32_t i = 0; i < kCount; ++i) queue.push_back({i, uint64_t{i} * 3});
    for (uint32_t i = 0; i < kCount / 2; ++i) {
        ASSERT_EQ(queue.front().id, i);
        queue.pop_front();
    }
    std::vector<uint32_t> rest;
    queue.ForEach([&](const Item& item) {
        EXPECT_EQ(item.hash, uint64_t{item.id} * 3);
        rest.push_back(item.id);
    });
    ASSERT_EQ(rest.size(), kCount / 2);
    for (size_t i = 0; i < rest.size(); ++i) ASSERT_EQ(rest[i], kCount / 2 + i);
    while (!queue.empty()) queue.pop_front();
    queue.push_back({7, 21});
    EXPECT_EQ(queue.front().id, 7u);
}

}  // namespace
