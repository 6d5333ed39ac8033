// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Waits for a worker on the user-interface thread while the windows keep painting: a local event
// loop runs timers, repaints and queued calls, but user input made during the wait (mouse, keys,
// wheel, touch, shortcuts, context menus) is dropped, never replayed afterwards, so no command
// can start in the middle of the one that waits and no click lands on rows that moved meanwhile.
// A window close asked for during the wait is carried out after it.
//
// Threading: called on the user-interface thread; a helper thread waits on the worker's handle
// and wakes the loop with a queued call. The helper ends before the call returns.

#include <vector>

#include "platform/threads/WorkerHandle.h"

class NonInteractiveWait {
public:
    // Returns once the worker has ended (at once for an invalid or finished handle).
    static void Until(const WorkerHandle& worker);
    // Returns once every worker has ended.
    static void UntilAll(const std::vector<WorkerHandle>& workers);
};
