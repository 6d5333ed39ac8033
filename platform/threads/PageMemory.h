// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Memory straight from the kernel, for large blocks that a scan fills and gives back before
// it ends: from malloc they would stay in a thread's heap among records that outlive the scan
// (a heap keeps the pages of a hole in its middle), and what replaced them would add to the
// peak. Each call takes the address space's lock that every page fault takes too: few, large
// blocks only, never one per folder.
//
// Threading: any thread.

#include <cstddef>

// Zero-filled pages, each taken only once written; null when none are left. FreePages takes
// back exactly what AllocatePages gave.
void* AllocatePages(size_t bytes);
void FreePages(void* pages, size_t bytes);
