// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/DialogUnits.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int ScaleRounded(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

}  // namespace

DialogUnits DialogUnits::FromFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The line height as text is laid out (fractional, rounded up): the whole-pixel height can be
    // a pixel less, and a label of one line would then be too short for its text.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(font).height()));
    return DialogUnits((letters / 26 + 1) / 2, std::max(metrics.height(), lineHeight));
}

int DialogUnits::ToPixelsX(int units) const
{
    return ScaleRounded(units, m_baseX, 4);
}

int DialogUnits::ToPixelsY(int units) const
{
    return ScaleRounded(units, m_baseY, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    const int left = ToPixelsX(x);
    const int top = ToPixelsY(y);
    // Sizes come from the rounded edges, so adjoining controls meet. With a base of 6, x = 1 and
    // cx = 1 the edges are 2 and 3, a width of 1, though cx scaled alone would give 2.
    return QRect(left, top, ToPixelsX(x + cx) - left, ToPixelsY(y + cy) - top);
}
