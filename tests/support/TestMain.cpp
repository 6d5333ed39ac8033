// SPDX-License-Identifier: GPL-3.0-or-later

// The tests' main for the engine and kestova-scan tests. Nothing is reset between tests: a
// document destroyed by one test must not leave anything (such as a stop flag) that changes the
// next.

#include <gtest/gtest.h>

#include "tests/support/FailingChecks.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    InstallFailingChecks();
    return RUN_ALL_TESTS();
}
