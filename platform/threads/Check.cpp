// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/threads/Check.h"

#include <atomic>
#include <cstdio>

namespace {
// Reports broken invariants to stderr and then to one process-wide hook, held in an atomic because
// any thread may replace it while another reports.
std::atomic<CheckFailureHook> g_hook{nullptr};
}  // namespace

CheckFailureHook SetCheckFailureHook(CheckFailureHook hook)
{
    return g_hook.exchange(hook);
}

void ReportFailedCheck(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "kestova: check failed: \"%s\" in %s:%d\n", condition, file, line);
    // Loaded once into a local, so that a hook removed between the test and the call cannot turn
    // it into a call through null.
    if (const CheckFailureHook hook = g_hook.load()) hook(condition, file, line);
}
