// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// KESTOVA_CHECK(condition): an invariant that the code relies on (a pointer that cannot be null,
// an index the caller keeps in range). When it does not hold, the broken condition is written to
// standard error with its file and line, the check's hook (if one is installed) is called, and the
// check is false, so that the caller gives up on the call instead of going on with a broken state:
//
//     if (!KESTOVA_CHECK(node != m_root)) return;
//
// It never aborts, in any build. An expected case (a path no longer there, a user's cancel) is
// no broken invariant: test it plainly. Qt-free, so that every layer may use it.
//
// Threading: any thread; the hook is read atomically and called on the thread of the failed check.

// Called with the text of the broken condition, its file and its line.
using CheckFailureHook = void (*)(const char* condition, const char* file, int line);

// Installs `hook` (null: none) and returns the one it replaces. The tests' mains install one that
// fails the running test.
CheckFailureHook SetCheckFailureHook(CheckFailureHook hook);

// Logs the broken check and calls the hook; the macro's slow path.
void ReportFailedCheck(const char* condition, const char* file, int line);

#define KESTOVA_CHECK(condition) \
    (static_cast<bool>(condition) || (ReportFailedCheck(#condition, __FILE__, __LINE__), false))
