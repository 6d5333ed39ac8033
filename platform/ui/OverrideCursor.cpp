// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/OverrideCursor.h"

#include <QApplication>
#include <QCursor>

// Pushes a cursor on Qt's application-wide stack and pops it once.
OverrideCursor::OverrideCursor(Qt::CursorShape shape)
{
    QApplication::setOverrideCursor(QCursor(shape));
}

OverrideCursor::~OverrideCursor()
{
    Restore();
}

void OverrideCursor::Restore()
{
    // A second pop would remove another owner's cursor.
    if (!m_active) return;
    m_active = false;
    QApplication::restoreOverrideCursor();
}
