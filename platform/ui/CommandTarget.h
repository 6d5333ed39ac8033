// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An object on the command route: the active view, its document, the frame, the application.
//
// Each class keeps one static table of its command and update handlers (CommandTable), and
// chains to its base class's table through OnCommand / OnUpdateCommand, so a derived class adds
// commands without repeating its base's. A command found with a handler but no update handler
// shows enabled; the router shows a command disabled when no object on the route knows it.

#include <initializer_list>
#include <vector>

#include "platform/ui/CommandUpdate.h"

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // Carries out the command and returns true if this object handles it.
    virtual bool OnCommand(int id);
    // Fills `update` and returns true if this object handles the command.
    virtual bool OnUpdateCommand(CommandUpdate& update);
};

// One class's handlers; entries are looked up in order, the first match wins.
template <class T>
class CommandTable {
public:
    struct Entry {
        int first;
        int last;
        void (T::*handler)() = nullptr;
        void (T::*rangeHandler)(int id) = nullptr;
        void (T::*update)(CommandUpdate&) = nullptr;
    };

    static Entry On(int id, void (T::*handler)()) { return {id, id, handler, nullptr, nullptr}; }
    static Entry OnRange(int first, int last, void (T::*handler)(int))
    {
        return {first, last, nullptr, handler, nullptr};
    }
    static Entry OnUpdate(int id, void (T::*update)(CommandUpdate&))
    {
        return {id, id, nullptr, nullptr, update};
    }
    static Entry OnUpdateRange(int first, int last, void (T::*update)(CommandUpdate&))
    {
        return {first, last, nullptr, nullptr, update};
    }

    CommandTable(std::initializer_list<Entry> entries) : m_entries(entries) {}

    bool Execute(T& target, int id) const
    {
        for (const Entry& e : m_entries) {
            if (id < e.first || id > e.last) continue;
            if (e.handler) { (target.*e.handler)(); return true; }
            if (e.rangeHandler) { (target.*e.rangeHandler)(id); return true; }
        }
        return false;
    }

    // An update handler decides; a plain handler alone means enabled.
    bool Update(T& target, CommandUpdate& update) const
    {
        bool hasHandler = false;
        for (const Entry& e : m_entries) {
            if (update.Id() < e.first || update.Id() > e.last) continue;
            if (e.update) {
                update.MarkHandled();
                update.Enable(true);
                (target.*e.update)(update);
                return true;
            }
            hasHandler = hasHandler || e.handler || e.rangeHandler;
        }
        if (!hasHandler) return false;
        update.MarkHandled();
        update.Enable(true);
        return true;
    }

private:
    std::vector<Entry> m_entries;
};
