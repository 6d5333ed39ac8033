// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The busy-while-working cursor, asked for by worker threads.
//
// Threading: Begin and End may be called from any thread; each posts a queued call to the
// application object, which shows or removes the cursor on the user-interface thread. Neither
// ever waits for that thread. Calls nest; an End is applied only after its matching Begin.

class BusyCursor {
public:
    static void Begin();
    static void End();
};
