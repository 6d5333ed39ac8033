// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/Frame.h"

#include <QApplication>

#include "platform/ui/Document.h"
#include "platform/ui/View.h"

namespace {

// The view that holds the widget: a view's focus often sits on a child control (the tree).
View* EnclosingView(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (auto* view = qobject_cast<View*>(widget)) return view;
    return nullptr;
}

}  // namespace

Frame::Frame(QWidget* parent) : QMainWindow(parent), m_router(new CommandRouter(*this))
{
    m_focusFollower = connect(qApp, &QApplication::focusChanged, this,
                              [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

Frame::~Frame()
{
    disconnect(m_focusFollower);
}

Document* Frame::GetActiveDocument() const
{
    if (m_activeView && m_activeView->GetDocument()) return m_activeView->GetDocument();
    return m_document;
}

void Frame::SetActiveView(View* view)
{
    if (m_activeView == view) return;
    m_activeView = view;
    emit ActiveViewChanged(view);
}

void Frame::OnFocusChanged(QWidget* now)
{
    // Focus moving to a toolbar or a menu leaves the active view as it was.
    View* view = EnclosingView(now);
    if (view && view->window() == this) SetActiveView(view);
}
