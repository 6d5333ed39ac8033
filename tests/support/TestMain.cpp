// The tests' main: each test starts as a fresh program would, with the stop flag clear (a
// document destroyed by an earlier test leaves it set, as it does at program exit).

#include <gtest/gtest.h>

#include "engine/ScanFlags.h"

namespace {

class FreshProgram : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { g_stopScans.store(0); }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgram);
    return RUN_ALL_TESTS();
}
