// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Makes a broken KESTOVA_CHECK fail the running test at the check's file and line (the tests'
// mains install it before the first test).

#include <gtest/gtest.h>

#include "platform/threads/Check.h"

inline void FailTestOnBrokenCheck(const char* condition, const char* file, int line)
{
    ADD_FAILURE_AT(file, line) << "KESTOVA_CHECK(" << condition << ") failed";
}

inline void InstallFailingChecks()
{
    SetCheckFailureHook(&FailTestOnBrokenCheck);
}
