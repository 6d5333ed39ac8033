// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Carries commands and their update passes along the route: the active view, its document, the
// frame, the application object, then the program's printer (for Print Setup). A command that no object on the route handles is shown
// disabled.
//
// One QAction per command number, made on first request; menus and toolbars share it. Actions
// are brought up to date just before a watched menu opens and, for toolbar buttons, on an idle
// timer. Threading: user-interface thread only.

#include <QObject>
#include <QTimer>
#include <map>
#include <vector>

#include "platform/ui/CommandUpdate.h"

class CommandTarget;
class Frame;
class QAction;
class QMenu;

class CommandRouter : public QObject {
    Q_OBJECT
public:
    explicit CommandRouter(Frame& frame);

    void SetApplicationTarget(CommandTarget* application) { m_application = application; }

    // The objects a command visits, in order, each once.
    std::vector<CommandTarget*> Route() const;
    // True if an object on the route carried the command out.
    bool Execute(int id);
    // The command's state as the route's update handlers give it.
    CommandUpdate QueryState(int id) const;

    // The command's action; text and tooltip come from the command's string.
    QAction* Action(int id);
    void UpdateAction(int id);
    void UpdateAllActions();
    // Updates the menu's command actions each time it is about to open.
    void WatchMenu(QMenu* menu);
    // The idle pass for toolbar buttons; 0 stops it.
    void SetIdleInterval(int milliseconds);

private:
    Frame& m_frame;
    CommandTarget* m_application = nullptr;
    std::map<int, QAction*> m_actions;
    QTimer m_idleTimer;
};
