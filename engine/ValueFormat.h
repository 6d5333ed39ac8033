// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Number texts of the chart labels, the export and kestova-scan. Separators are fixed: ","
// between groups of three digits and "." before decimals, whatever the user's locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/CInt64.h"

// A value label: `value` in `unit`s (1048576 gives two decimals, rounded half up in hundredths
// of 10485 bytes; any other unit a whole number rounded half up), followed by `suffix` when the
// row is complete, else by "...". A saturated value (CInt64::IsSaturated) gets a "+" after the
// number: the true value is at least that.
std::string FormatValue(CInt64 value, uint32_t unit, bool complete, std::string_view suffix);

// An unsigned whole number with its digits grouped: 1234567 -> 1,234,567.
std::string GroupDigits(uint64_t value);
// The same for a sum that saturates at `limit`: a "+" follows the digits of one held there.
std::string GroupSum(uint64_t value, uint64_t limit = kLargestSize);

// A time given in milliseconds since 1970, in local time as strftime's `format` writes it (at most
// 31 characters); empty when the time has no local form.
std::string LocalTimeText(int64_t timeMs, const char* format);
