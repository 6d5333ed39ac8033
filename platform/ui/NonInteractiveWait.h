#pragma once
// Waits for a worker on the user-interface thread while the windows keep painting: a local event
// loop runs timers, repaints and queued calls, but user input is held back until the wait ends,
// so no command can start in the middle of the one that waits.
//
// Threading: called on the user-interface thread; a helper thread waits on the worker's handle
// and wakes the loop with a queued call. The helper ends before the call returns.

#include "platform/threads/WorkerHandle.h"

class NonInteractiveWait {
public:
    // Returns once the worker has ended (at once for an invalid or finished handle).
    static void Until(const WorkerHandle& worker);
};
