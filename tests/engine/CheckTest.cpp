// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/threads/Check.h"
#include "tests/support/FailingChecks.h"

namespace {

// Breaks a check on purpose and compares what the installed hook was told, kept in a shared
// record, with the line the calling helper noted for itself.
struct Failure {
    std::string condition;
    std::string file;
    int line = 0;
    int calls = 0;
};
Failure g_failure;

void RecordFailure(const char* condition, const char* file, int line)
{
    // The old count is read before the record is replaced, so one failure after a reset takes
    // calls from 0 to 1.
    g_failure = {condition, file, line, g_failure.calls + 1};
}

// A caller that gives up when its invariant is broken.
int g_checkLine = 0;
int HalfOf(const int* value)
{
    // The check has to stay on the very next line, or the noted line no longer matches the one the
    // hook gets.
    g_checkLine = __LINE__ + 1;
    if (!KESTOVA_CHECK(value != nullptr)) return -1;
    return *value / 2;
}

}  // namespace

TEST(CheckTest, BrokenCheckReachesTheHookWithItsFileAndLineAndTheCallerReturns)
{
    g_failure = {};
    SetCheckFailureHook(&RecordFailure);
    const int ten = 10;
    const int whole = HalfOf(&ten);
    const int broken = HalfOf(nullptr);
    InstallFailingChecks();

    EXPECT_EQ(whole, 5);
    EXPECT_EQ(broken, -1);
    EXPECT_EQ(g_failure.calls, 1);
    EXPECT_EQ(g_failure.condition, "value != nullptr");
    EXPECT_NE(g_failure.file.find("CheckTest.cpp"), std::string::npos) << g_failure.file;
    EXPECT_EQ(g_failure.line, g_checkLine);
}

TEST(CheckTest, UnderTheTestsHookABrokenCheckFailsTheTest)
{
    InstallFailingChecks();
    EXPECT_NONFATAL_FAILURE(HalfOf(nullptr), "KESTOVA_CHECK(value != nullptr) failed");
}
