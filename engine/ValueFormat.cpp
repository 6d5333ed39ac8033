// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ValueFormat.h"

#include <ctime>

namespace {

// Groups the digits of an integer part; leading zeros go, an empty part stays empty.
std::string GroupIntegerPart(std::string_view digits)
{
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string GroupDigits(uint64_t value)
{
    std::string grouped = GroupIntegerPart(std::to_string(value));
    return grouped.empty() ? "0" : grouped;
}

std::string GroupSum(uint64_t value, uint64_t limit)
{
    return value == limit ? GroupDigits(value) + '+' : GroupDigits(value);
}

std::string FormatValue(CInt64 value, uint32_t unit, bool complete, std::string_view suffix)
{
    std::string text;
    if (unit == 1048576) {
        // Hundredths of a megabyte; "00" in front so that there are always two decimals and an
        // integer part (possibly only zeros) before them.
        const uint64_t q = (value.Bits() + 5242) / 10485;
        const std::string digits = "00" + std::to_string(q);
        const std::string_view all(digits);
        text = GroupIntegerPart(all.substr(0, all.size() - 2));
        text += '.';
        text += all.substr(all.size() - 2);
    } else {
        const uint32_t divisor = unit ? unit : 1;
        const uint64_t q = (value.Bits() + divisor / 2) / divisor;
        text = GroupDigits(q);
    }
    if (value.IsSaturated()) text += '+';
    if (complete)
        text += suffix;
    else
        text += "...";
    return text;
}

std::string LocalTimeText(int64_t timeMs, const char* format)
{
    const time_t t = static_cast<time_t>(timeMs / 1000);
    tm local{};
    if (!localtime_r(&t, &local)) return {};
    char text[32];
    const size_t length = strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}
