#pragma once
// A signed 64-bit size held as two 32-bit words. Every size and sum of sizes in the program is one.
//
// Arithmetic is modulo 2^64. Division takes both operands as unsigned 64-bit numbers, the
// comparison is signed. There is deliberately no less-than, no subtract-assign and no conversion
// operator: callers write `b > a` to ask whether a is less than b.

#include <cstdint>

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
