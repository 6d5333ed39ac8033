// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Menus of numbered commands built from a menu resource. Each item carries out its command
// through a CommandRouter, and just before a menu opens every item takes the state that the
// route's update handlers give it (enabled, checked, text), as the main menu's items do.
//
// The items are the menu's own actions, not the router's shared ones, because one command may
// have different texts in different menus ("&Explore Folder", "&Explore").
// Threading: user-interface thread only.

class CommandRouter;
class QMenu;
class QWidget;

namespace CommandMenu {

// The top-level popup at `index` of menu resource `menuId`, submenus included, as a child of
// `parent`; null when the program has no such menu or popup. The router must outlive it.
QMenu* CreatePopup(int menuId, int index, CommandRouter& router, QWidget* parent);
// The update pass over the menu's command items and those of its submenus.
void UpdateItems(QMenu& menu, const CommandRouter& router);

}  // namespace CommandMenu
