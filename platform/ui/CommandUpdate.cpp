// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/CommandUpdate.h"

#include <QAction>

void CommandUpdate::ApplyTo(QAction& action) const
{
    action.setEnabled(m_enabled);
    // Only checked commands become checkable: an unchecked, checkable action would draw an
    // empty check box in menus where the program shows none.
    if (m_checked) action.setCheckable(true);
    if (action.isCheckable()) action.setChecked(m_checked);
    if (m_text) action.setText(*m_text);
}
