// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/threads/PageMemory.h"

#include <sys/mman.h>

// Maps and unmaps private anonymous memory; mmap signals failure with MAP_FAILED, which is turned
// into null here.
void* AllocatePages(size_t bytes)
{
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void FreePages(void* pages, size_t bytes)
{
    munmap(pages, bytes);
}
