// SPDX-License-Identifier: GPL-3.0-or-later

// Runs GoogleTest inside a QApplication on Qt's offscreen platform, so that tests drive real
// widgets without a display. Each test program keeps its data (the snapshot file of the scans
// its tests run) in a temporary folder of its own, removed at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/FailingChecks.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/kestova-test-data-XXXXXX"));
    if (data.isValid()) qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallFailingChecks();
    return RUN_ALL_TESTS();
}
