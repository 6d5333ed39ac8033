// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The machine's desktop with a drive list of the picture's own, so that a screenshot never
// shows the drives of the machine that takes it, and a context menu that the picture takes.

#include <QMenu>
#include <QPoint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/SystemDesktopServices.h"

class FixtureDrives : public SystemDesktopServices {
public:
    explicit FixtureDrives(std::vector<std::string> roots) : m_roots(std::move(roots)) {}
    std::vector<std::string> ListDriveRoots() override { return m_roots; }
    void RunPopupMenu(QMenu& menu, const QPoint& globalPos) override
    {
        if (popupMenu)
            popupMenu(menu, globalPos);
        else
            SystemDesktopServices::RunPopupMenu(menu, globalPos);
    }

    std::function<void(QMenu& menu, const QPoint& globalPos)> popupMenu;

private:
    std::vector<std::string> m_roots;
};
