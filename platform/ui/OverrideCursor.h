// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A cursor shown over the whole application for as long as the object lives (the wait cursor of
// a command), put back on every way out of the scope.
//
// Threading: user-interface thread only; workers use BusyCursor instead.

#include <Qt>

class OverrideCursor {
public:
    explicit OverrideCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~OverrideCursor();
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;

    // Puts the previous cursor back now rather than at the end of the scope.
    void Restore();

private:
    bool m_active = true;
};
