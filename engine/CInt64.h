// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A signed 64-bit size held as two 32-bit words. Every size and sum of sizes in the program is one.
//
// Arithmetic is modulo 2^64. Division takes both operands as unsigned 64-bit numbers, the
// comparison is signed. There is deliberately no less-than, no subtract-assign and no conversion
// operator: callers write `b > a` to ask whether a is less than b.
//
// Sums of sizes and counts go through SaturatingAdd below instead of `+`: a sum that would pass
// the largest value holds there, and a value held there is "saturated" (the reader shows it
// with a "+": at least this much). A saturated sum stays saturated whatever is added to it or
// taken from it afterwards, since what it lost cannot be taken back; only counting anew gives
// a number again.

#include <atomic>
#include <cstdint>
#include <limits>
#include <type_traits>

// The largest size or sum of sizes: every size is a signed 64-bit number (as off_t is).
inline constexpr uint64_t kLargestSize = std::numeric_limits<int64_t>::max();

// a + b, held at `limit` (saturated) when it would pass it, or at the type's smallest value
// when it would fall below that; either operand at `limit` gives `limit`.
template <class T>
constexpr T SaturatingAdd(T a, T b, T limit = std::numeric_limits<T>::max())
{
    static_assert(std::is_integral_v<T>);
    if constexpr (std::is_unsigned_v<T>) {
        // Every file adds to several sums: no branches. An operand at `limit` gives a sum at
        // or past it (or a wrap), so the one test covers all three cases.
        T sum;
        const bool wrapped = __builtin_add_overflow(a, b, &sum);
        return wrapped || sum > limit ? limit : sum;
    }
    if (a >= limit || b >= limit) return limit;
    T sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? limit : std::numeric_limits<T>::min();
    return sum > limit ? limit : sum;
}

// A size sum (unsigned bytes) that saturates at kLargestSize.
constexpr uint64_t AddSizes(uint64_t a, uint64_t b)
{
    return SaturatingAdd(a, b, kLargestSize);
}

// `value` less `amount`, never below zero; a saturated value stays saturated.
constexpr uint64_t TakeSize(uint64_t value, uint64_t amount, uint64_t limit = kLargestSize)
{
    if (value >= limit) return value;
    return value > amount ? value - amount : 0;
}

// SaturatingAdd on a sum that several threads add to. The fast path is the plain fetch_add;
// only an addition that went past a bound (or met a saturated sum) puts the sum right with a
// compare-exchange. Setting the bound over what other threads added meanwhile is what they
// would have got themselves: a saturated sum stays saturated.
template <class T>
void SaturatingFetchAdd(std::atomic<T>& sum, T amount, std::memory_order order)
{
    const T before = sum.fetch_add(amount, order);
    T wrapped;
    const bool overflowed = __builtin_add_overflow(before, amount, &wrapped);
    constexpr T limit = std::numeric_limits<T>::max();
    if (!overflowed && before != limit && amount != limit) return;
    const T held = SaturatingAdd(before, amount);
    T current = sum.load(std::memory_order_relaxed);
    while (current != limit && current != held &&
           !sum.compare_exchange_weak(current, held, order)) {
    }
}

class CInt64 {
public:
    uint32_t low = 0;  // bits 0-31
    int32_t high = 0;  // bits 32-63

    constexpr CInt64() = default;
    constexpr CInt64(uint32_t lowWord, int32_t highWord) : low(lowWord), high(highWord) {}
    // Zero-extends: 0xFFFFFFFF becomes 4294967295, never -1.
    constexpr CInt64(uint32_t value) : low(value), high(0) {}

    static constexpr CInt64 FromBits(uint64_t bits)
    {
        return CInt64(static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32));
    }
    constexpr uint64_t Bits() const
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
    }
    constexpr int64_t Signed() const { return static_cast<int64_t>(Bits()); }
    static constexpr CInt64 Largest() { return FromBits(kLargestSize); }
    // Held at the largest value by SaturatingAdd: the true sum is at least this.
    constexpr bool IsSaturated() const { return Bits() == kLargestSize; }

    constexpr CInt64& operator+=(CInt64 b)
    {
        *this = FromBits(Bits() + b.Bits());
        return *this;
    }
    constexpr CInt64 operator+(CInt64 b) const { return FromBits(Bits() + b.Bits()); }
    constexpr CInt64 operator-(CInt64 b) const { return FromBits(Bits() - b.Bits()); }
    // The caller guarantees d != 0.
    constexpr CInt64 operator/(uint32_t d) const { return FromBits(Bits() / d); }
    // The caller guarantees b > 0.
    constexpr CInt64 operator/(CInt64 b) const { return FromBits(Bits() / b.Bits()); }
    // Signed product, kept to its low 64 bits.
    constexpr CInt64 operator*(int32_t m) const
    {
        return FromBits(Bits() * static_cast<uint64_t>(static_cast<int64_t>(m)));
    }
    constexpr bool operator==(const CInt64& b) const { return low == b.low && high == b.high; }

    friend constexpr bool operator>(CInt64 a, CInt64 b)
    {
        return a.high != b.high ? a.high > b.high : a.low > b.low;
    }
};

// a + b as SaturatingAdd holds it: never wrapped past the largest or the smallest value.
constexpr CInt64 SaturatingAdd(CInt64 a, CInt64 b)
{
    return CInt64::FromBits(static_cast<uint64_t>(SaturatingAdd(a.Signed(), b.Signed())));
}
