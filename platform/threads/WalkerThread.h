// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Threads for the walks (scan, export), which keep their own stack of folders: each needs little
// stack, and a small one leaves the address space to the walk's records when memory is capped
// (eight threads of the default 8 MiB take 64 MiB of a 100 MiB cap).
//
// Threading: StartWalkerThread may be called from any thread; the caller joins what it started.

#include <pthread.h>

#include <functional>

// Runs `body` on a new joinable thread with a small stack. False when no thread could start
// (a cap on processes, no memory for its stack or its body): nothing is left behind.
bool StartWalkerThread(std::function<void()> body, pthread_t& id);
