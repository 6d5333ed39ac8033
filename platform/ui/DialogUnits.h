// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Dialog units to pixels for one dialog font. A horizontal unit is a quarter of the font's
// average character width (the width of the 52 Latin letters over 52, rounded), a vertical unit
// an eighth of its line height; each coordinate is scaled on its own and rounded to the nearest
// pixel, so a control's right edge is where the template's x + cx lands.

#include <QFont>
#include <QRect>

class DialogUnits {
public:
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}
    static DialogUnits FromFont(const QFont& font);

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    int m_baseX;
    int m_baseY;
};
