// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Write times as 100-nanosecond intervals since 1 January 1601 (UTC), the unit every folder
// record, sort and chart uses. Zero means "no time seen". Times order as unsigned 64-bit numbers.

#include <cstdint>
#include <ctime>

struct FileTime {
    uint32_t low = 0;
    uint32_t high = 0;

    static constexpr FileTime FromTicks(uint64_t ticks)
    {
        return FileTime{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    }
    constexpr uint64_t Ticks() const { return (static_cast<uint64_t>(high) << 32) | low; }
    constexpr bool IsZero() const { return low == 0 && high == 0; }
    constexpr bool operator==(const FileTime&) const = default;
};

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;

// A POSIX time as file-time ticks; times before 1601 are clamped to 0.
constexpr uint64_t TicksFromTimespec(int64_t sec, long nsec)
{
    const int64_t shifted = sec + kFileTimeEpochOffsetSeconds;
    if (shifted < 0) return 0;
    return static_cast<uint64_t>(shifted) * 10000000ULL + static_cast<uint64_t>(nsec) / 100;
}

inline FileTime FileTimeFromTimespec(const timespec& ts)
{
    return FileTime::FromTicks(TicksFromTimespec(ts.tv_sec, ts.tv_nsec));
}

// The present, as GetSystemTimeAsFileTime would give it.
FileTime CurrentFileTime();
