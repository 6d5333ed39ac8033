// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/memory/FailingAllocator.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Goes up by one at each arming and each disarming, so every arming gets an odd value of its own.
std::atomic<uint64_t> g_epoch{0};  // odd while armed
std::atomic<uint64_t> g_allowance{0};
std::atomic<uint64_t> g_counted{0};
std::atomic<bool> g_callerToo{false};
// Not atomic: Arm writes it before the release step on g_epoch, and MayAllocate reads it only
// after its acquire load has seen an odd epoch.
pthread_t g_caller;

// Each thread's own count, started again at each arming.
thread_local uint64_t t_epoch = 0;
thread_local uint64_t t_left = 0;

bool MayAllocate()
{
    const uint64_t epoch = g_epoch.load(std::memory_order_acquire);
    if ((epoch & 1) == 0) return true;
    if (!g_callerToo.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_caller))
        return true;
    g_counted.fetch_add(1, std::memory_order_relaxed);
    // The thread's first limited allocation in this arming: what was left from an earlier one is
    // dropped. With an allowance of 2, two calls pass, the third fails, and t_left stays 0, so
    // later ones fail too.
    if (t_epoch != epoch) {
        t_epoch = epoch;
        t_left = g_allowance.load(std::memory_order_relaxed);
    }
    if (t_left == 0) return false;
    --t_left;
    return true;
}

void* Allocate(std::size_t size)
{
    if (!MayAllocate()) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a failure, so an empty request takes one
    // byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace failing_allocator {

void Arm(uint64_t allowance, bool callerToo)
{
    // Makes the epoch even, so that the settings change while no limit holds and the step at the
    // end makes it odd.
    Disarm();
    g_caller = pthread_self();
    g_callerToo.store(callerToo);
    g_allowance.store(allowance);
    g_counted.store(0);
    g_epoch.fetch_add(1, std::memory_order_release);
}

void Disarm()
{
    // Steps only from an odd epoch; a second Disarm would otherwise arm again.
    if (g_epoch.load() & 1) g_epoch.fetch_add(1, std::memory_order_release);
}

uint64_t Counted()
{
    return g_counted.load();
}

}  // namespace failing_allocator

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so the failure becomes null
    // here.
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
