// SPDX-License-Identifier: GPL-3.0-or-later

// Menus built from menu resources: the popup asked for (submenus included), their items in
// resource order, each enabled and checked as the command route says just before it opens, and
// a chosen item carried out through the route.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CommandMenu.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"
#include "resources/CommandIds.h"
#include "resources/MenuResource.h"
#include "resources/ResourceIds.h"

namespace {

// The frame knows two commands of the View popup: one checked, one refused.
class MenuFrame : public Frame {
public:
    bool OnCommand(int id) override
    {
        executed.push_back(id);
        return id == Cmd::ID_SHOW_FILE_SIZES;
    }
    bool OnUpdateCommand(CommandUpdate& update) override
    {
        if (update.Id() == Cmd::ID_SHOW_FILE_SIZES || update.Id() == Cmd::ID_SORT_NAME) {
            update.MarkHandled();
            update.Enable(update.Id() == Cmd::ID_SHOW_FILE_SIZES);
            update.SetCheck(fileSizesChecked && update.Id() == Cmd::ID_SHOW_FILE_SIZES);
            return true;
        }
        return false;
    }
    std::vector<int> executed;
    bool fileSizesChecked = true;
};

std::vector<std::string> Texts(const QMenu& menu)
{
    std::vector<std::string> texts;
    for (QAction* action : menu.actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

QAction* Find(const QMenu& menu, const std::string& text)
{
    for (QAction* action : menu.actions())
        if (action->text().toStdString() == text) return action;
    return nullptr;
}

}  // namespace

TEST(CommandMenu, BuildsTheAskedPopupWithItsSubmenus)
{
    MenuFrame frame;
    std::unique_ptr<QMenu> view(
        CommandMenu::CreatePopup(Res::IDR_MAINFRAME, 1, frame.Router(), &frame));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->title(), "&View");
    QAction* sort = Find(*view, "&Sort");
    ASSERT_TRUE(sort && sort->menu());
    EXPECT_EQ(Texts(*sort->menu()), (std::vector<std::string>{"&Name", "File &Size", "&Total Size",
                                                              "Number of &Files", "&Days old"}));
    // The items after the submenu belong to the View popup again.
    EXPECT_EQ(Texts(*view).back(), "Drive &Usage...");

    std::unique_ptr<QMenu> help(
        CommandMenu::CreatePopup(Res::IDR_MAINFRAME, 3, frame.Router(), &frame));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title(), "&Help");
    EXPECT_EQ(CommandMenu::CreatePopup(Res::IDR_MAINFRAME, 4, frame.Router(), &frame), nullptr);
    EXPECT_EQ(CommandMenu::CreatePopup(4242, 0, frame.Router(), &frame), nullptr);
}

TEST(CommandMenu, ItemsTakeTheRoutesStateAndCarryOutTheirCommand)
{
    MenuFrame frame;
    std::unique_ptr<QMenu> view(
        CommandMenu::CreatePopup(Res::IDR_MAINFRAME, 1, frame.Router(), &frame));
    ASSERT_TRUE(view);
    frame.fileSizesChecked = false;
    CommandMenu::UpdateItems(*view, frame.Router());
    QAction* fileSizes = Find(*view, "Show &File Sizes");
    ASSERT_TRUE(fileSizes);
    EXPECT_TRUE(fileSizes->isEnabled());
    EXPECT_FALSE(fileSizes->isChecked());
    // Nobody on the route knows Refresh; the frame refuses Sort by Name (in the submenu).
    EXPECT_FALSE(Find(*view, "Re&fresh")->isEnabled());
    EXPECT_FALSE(Find(*Find(*view, "&Sort")->menu(), "&Name")->isEnabled());

    frame.fileSizesChecked = true;
    emit view->aboutToShow();
    EXPECT_TRUE(fileSizes->isChecked());

    fileSizes->trigger();
    EXPECT_EQ(frame.executed, std::vector<int>{Cmd::ID_SHOW_FILE_SIZES});
}

// Alt+letter reaches one item: an item added to a menu takes a letter no other item of that
// menu uses. Only these pairs, which users have known from the first release, share one.
TEST(MenuLetters, EveryItemAddedToAMenuHasALetterOfItsOwn)
{
    const std::set<std::pair<std::string, std::string>> knownShares = {
        {"&Status Bar", "&Sort"}, {"Show &File Sizes", "Re&fresh"}};
    for (int id : {Res::IDR_MAINFRAME, Res::IDR_TREE_CONTEXT_MENU}) {
        // The menu bar and each popup: the texts of its direct items.
        std::vector<std::vector<std::string>> menus(1);
        std::vector<size_t> open = {0};
        for (const MenuEntry& entry : MenuResource::Load(id)) {
            if (entry.kind == MenuEntry::EndPopup) {
                open.pop_back();
                continue;
            }
            if (entry.kind == MenuEntry::Separator) continue;
            menus[open.back()].emplace_back(entry.text);
            if (entry.kind == MenuEntry::Popup) {
                open.push_back(menus.size());
                menus.emplace_back();
            }
        }
        for (const std::vector<std::string>& menu : menus) {
            std::map<char, std::string> owner;
            for (const std::string& text : menu) {
                const size_t amp = text.find('&');
                if (amp == std::string::npos || amp + 1 >= text.size()) continue;
                const char letter = static_cast<char>(std::tolower(text[amp + 1]));
                const auto [it, fresh] = owner.emplace(letter, text);
                if (!fresh) {
                    EXPECT_TRUE(knownShares.count({it->second, text}))
                        << "\"" << text << "\" takes the " << letter << " of \"" << it->second
                        << "\" (menu " << id << ")";
                }
            }
        }
    }
}
