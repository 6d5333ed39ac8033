// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A first-in first-out queue of plain values, in blocks taken from the kernel, for what a
// scanning thread appends per folder and the scan drains into arrays of its own when it ends.
// Blocks from malloc would sit in the thread's heap among records that outlive the scan, and a
// heap keeps the pages of a hole in its middle: the arrays would then add to the peak. Here each
// block drained gives its pages back at once.
//
// Threading: none of its own (one thread at a time, as with std::deque).

#include <cstddef>
#include <new>
#include <type_traits>

// Zero-filled pages, touched only as they are written; null when none are left. FreePages
// takes back exactly what AllocatePages gave.
void* AllocatePages(size_t bytes);
void FreePages(void* pages, size_t bytes);

template <class T>
class PageQueue {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PageQueue() = default;
    PageQueue(const PageQueue&) = delete;
    PageQueue& operator=(const PageQueue&) = delete;
    ~PageQueue()
    {
        while (m_head) DropHead();
    }

    bool empty() const { return m_head == nullptr; }
    const T& front() const { return Items(m_head)[m_first]; }
    // Throws std::bad_alloc when a new block is needed and none is left.
    void push_back(const T& value)
    {
        if (!m_tail || m_tail->count == kCapacity) AddBlock();
        new (Items(m_tail) + m_tail->count) T(value);
        ++m_tail->count;
    }
    void pop_front()
    {
        if (++m_first == m_head->count) DropHead();
    }
    template <class Visit>
    void ForEach(const Visit& visit) const
    {
        for (const Block* b = m_head; b; b = b->next)
            for (size_t i = b == m_head ? m_first : 0; i < b->count; ++i) visit(Items(b)[i]);
    }

private:
    struct Block {
        Block* next = nullptr;
        size_t count = 0;
    };
    static constexpr size_t kBlockBytes = 128 * 1024;
    static constexpr size_t kItemsAt = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr size_t kCapacity = (kBlockBytes - kItemsAt) / sizeof(T);

    static T* Items(Block* b)
    {
        return reinterpret_cast<T*>(reinterpret_cast<char*>(b) + kItemsAt);
    }
    static const T* Items(const Block* b)
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(b) + kItemsAt);
    }
    void AddBlock()
    {
        void* pages = AllocatePages(kBlockBytes);
        if (!pages) throw std::bad_alloc();
        Block* b = new (pages) Block;
        (m_tail ? m_tail->next : m_head) = b;
        m_tail = b;
    }
    void DropHead()
    {
        Block* next = m_head->next;
        FreePages(m_head, kBlockBytes);
        m_head = next;
        m_first = 0;
        if (!m_head) m_tail = nullptr;
    }

    Block* m_head = nullptr;  // holds values from m_first on (null when empty)
    Block* m_tail = nullptr;
    size_t m_first = 0;
};
