// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/CommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "platform/ui/ApplicationPrinter.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"
#include "resources/StringTable.h"

namespace {

// Sends command numbers along a list of targets until one handles them, and asks the same list for
// each command's state. The route is rebuilt for every request, so it follows the active view and
// document without being told of changes. Actions are created on demand and kept by number in a
// map, and the update passes, run by the timer, by watched menus and after a triggered command,
// refresh them from there.
constexpr int kDefaultIdleInterval = 250;

void AddOnce(std::vector<CommandTarget*>& route, CommandTarget* target)
{
    // Null targets, such as a missing view or document, are left out, and an object that fills two
    // roles keeps its earliest place.
    if (target && std::find(route.begin(), route.end(), target) == route.end())
        route.push_back(target);
}

}  // namespace

CommandRouter::CommandRouter(Frame& frame) : QObject(&frame), m_frame(frame)
{
    connect(&m_idleTimer, &QTimer::timeout, this, &CommandRouter::UpdateAllActions);
    m_idleTimer.start(kDefaultIdleInterval);
}

std::vector<CommandTarget*> CommandRouter::Route() const
{
    std::vector<CommandTarget*> route;
    View* view = m_frame.GetActiveView();
    AddOnce(route, view);
    AddOnce(route, m_frame.GetActiveDocument());
    AddOnce(route, &m_frame);
    AddOnce(route, m_application);
    // The framework's own application-wide command (Print Setup) comes after the program's.
    AddOnce(route, &ApplicationPrinter::Instance());
    return route;
}

bool CommandRouter::Execute(int id)
{
    for (CommandTarget* target : Route())
        if (target->OnCommand(id)) return true;
    return false;
}

CommandUpdate CommandRouter::QueryState(int id) const
{
    CommandUpdate update(id);
    for (CommandTarget* target : Route())
        if (target->OnUpdateCommand(update)) break;
    // No target claimed the command, so nothing would carry it out.
    if (!update.IsHandled()) update.Enable(false);
    return update;
}

QAction* CommandRouter::Action(int id)
{
    const auto it = m_actions.find(id);
    if (it != m_actions.end()) return it->second;
    auto* action = new QAction(this);
    const QString prompt = StringTable::Prompt(id);
    const QString tooltip = StringTable::Tooltip(id);
    // Menus set their own texts; the tooltip (or the prompt) stands in until they do.
    action->setText(tooltip.isEmpty() ? prompt : tooltip);
    action->setToolTip(tooltip.isEmpty() ? prompt : tooltip);
    action->setStatusTip(prompt);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] {
        // The command's effect shows on the toolbar at once, not at the next idle pass: Stop
        // Scan answers a click right after Start Folder Scan.
        const QPointer<CommandRouter> self(this);
        // The command may destroy this router, which is a child of the frame, so the guarded
        // pointer is checked before any member is used again.
        Execute(id);
        if (self) UpdateAllActions();
    });
    m_actions.emplace(id, action);
    // Must follow the insertion, because UpdateAction looks the action up in the map; it gives a
    // new action its right state before the first idle pass.
    UpdateAction(id);
    return action;
}

void CommandRouter::UpdateAction(int id)
{
    const auto it = m_actions.find(id);
    if (it != m_actions.end()) QueryState(id).ApplyTo(*it->second);
}

void CommandRouter::UpdateAllActions()
{
    for (const auto& [id, action] : m_actions) QueryState(id).ApplyTo(*action);
}

void CommandRouter::WatchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            bool ok = false;
            const int id = action->data().toInt(&ok);
            // A number alone is not enough: other actions may carry the same one as their data, so
            // only the action that the map holds for it is updated.
            if (ok && m_actions.count(id) && m_actions.at(id) == action) UpdateAction(id);
        }
    });
}

void CommandRouter::SetIdleInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        m_idleTimer.stop();
        return;
    }
    // Starting a timer that already runs restarts it with the new interval, so this serves both to
    // change the pace and to resume after a stop.
    m_idleTimer.start(milliseconds);
}
