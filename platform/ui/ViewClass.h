// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A view class that can be created by name at run time, as a splitter creates its panes: the
// class's name and a way to make one. A view made this way remembers the name it was made
// under, so that code which asks a pane for its class compares names, not types.

#include <QString>
#include <functional>

class QObject;
class QWidget;
class View;

struct ViewClass {
    QString name;
    std::function<View*(QWidget* parent)> create;

    template <class T>
    static ViewClass Of()
    {
        return Named<T>(QString::fromLatin1(T::staticMetaObject.className()));
    }
    // A class that stands in under another class's name.
    template <class T>
    static ViewClass Named(const QString& name)
    {
        return {name, [](QWidget* parent) -> View* { return new T(parent); }};
    }

    // A new view, or null when the class cannot make one.
    View* CreateObject(QWidget* parent) const;
    // The name a view was created under, else its own class name.
    static QString NameOf(const QObject* view);
};
