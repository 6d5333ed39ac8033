// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Replaces the program's operator new so that a test can make allocations fail as they do when
// the address space runs out: once armed, each thread may make a set number of allocations,
// and every one after that throws std::bad_alloc. The thread that armed it is limited only when
// asked, so that a test can watch the others fail.

#include <cstdint>

namespace failing_allocator {

// From now on every thread (other than the caller unless `callerToo`) may allocate
// `allowance` times more; its later allocations fail.
void Arm(uint64_t allowance, bool callerToo = false);
void Disarm();
// Allocations made since the last Arm by the threads it limits (failed ones included).
uint64_t Counted();

// Arms for the life of the object.
class Armed {
public:
    explicit Armed(uint64_t allowance, bool callerToo = false) { Arm(allowance, callerToo); }
    ~Armed() { Disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace failing_allocator
