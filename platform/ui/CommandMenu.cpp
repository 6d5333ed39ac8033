// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/CommandMenu.h"

#include <QAction>
#include <QMenu>
#include <span>

#include "platform/ui/CommandRouter.h"
#include "resources/MenuResource.h"

namespace {

using Entries = std::span<const MenuEntry>;

// Builds a QMenu from a flat list of entries in which Popup and EndPopup bracket each submenu.
// CreatePopup finds the wanted top-level popup, fills a menu by recursing into nested ones, and
// hooks the state update to its opening. Each action carries its command number as data, which the
// update pass reads back to ask the router for its state.
void AddItem(QMenu& menu, const MenuEntry& entry, CommandRouter& router)
{
    QAction* action = menu.addAction(QString::fromUtf8(entry.text));
    action->setData(entry.id);
    if (entry.checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    const int id = entry.id;
    QObject::connect(action, &QAction::triggered, &router, [&router, id] { router.Execute(id); });
}

// Fills `menu` from the entries after a Popup up to its EndPopup; returns the position after
// that EndPopup.
size_t Fill(QMenu& menu, Entries entries, size_t position, CommandRouter& router)
{
    while (position < entries.size()) {
        const MenuEntry& entry = entries[position++];
        switch (entry.kind) {
        case MenuEntry::Item: AddItem(menu, entry, router); break;
        case MenuEntry::Separator: menu.addSeparator(); break;
        case MenuEntry::Popup: {
            QMenu* sub = menu.addMenu(QString::fromUtf8(entry.text));
            // The nested call consumes the submenu's entries and its EndPopup, so this loop
            // resumes with the entry that follows them.
            position = Fill(*sub, entries, position, router);
            break;
        }
        case MenuEntry::EndPopup: return position;
        }
    }
    return position;
}

// The position of the top-level popup at `index`, or entries.size().
size_t FindTopLevelPopup(Entries entries, int index)
{
    int depth = 0;
    int seen = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The order of the tests matters: depth grows at every Popup, but seen only at those met
        // at depth 0. For Popup A, Popup B, EndPopup, EndPopup, Popup C and index 1, A raises seen
        // to 1, B is passed over as nested, and C matches at position 4.
        if (entries[i].kind == MenuEntry::Popup && depth++ == 0 && seen++ == index) return i;
        if (entries[i].kind == MenuEntry::EndPopup) --depth;
    }
    return entries.size();
}

}  // namespace

QMenu* CommandMenu::CreatePopup(int menuId, int index, CommandRouter& router, QWidget* parent)
{
    const Entries entries = MenuResource::Load(menuId);
    const size_t start = FindTopLevelPopup(entries, index);
    if (start >= entries.size()) return nullptr;
    auto* menu = new QMenu(QString::fromUtf8(entries[start].text), parent);
    Fill(*menu, entries, start + 1, router);
    // Only the outer menu is connected, as UpdateItems descends into the submenus itself. With the
    // router as context, the connection ends when the router is destroyed.
    QObject::connect(menu, &QMenu::aboutToShow, &router,
                     [menu, &router] { UpdateItems(*menu, router); });
    return menu;
}

void CommandMenu::UpdateItems(QMenu& menu, const CommandRouter& router)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            UpdateItems(*sub, router);
            continue;
        }
        bool ok = false;
        const int id = action->data().toInt(&ok);
        // An action without a number in its data fails the conversion and keeps its state.
        if (ok && !action->isSeparator()) router.QueryState(id).ApplyTo(*action);
    }
}
