// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>

namespace {

// Counts requests on the user-interface thread only, so that an End that reaches it without a
// Begin shown (the application went away in between) never pops somebody else's cursor.
int g_busyShown = 0;

void Post(void (*apply)())
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
}

}  // namespace

void BusyCursor::Begin()
{
    Post([] {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        ++g_busyShown;
    });
}

void BusyCursor::End()
{
    Post([] {
        if (g_busyShown == 0) return;
        --g_busyShown;
        QApplication::restoreOverrideCursor();
    });
}
