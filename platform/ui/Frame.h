// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window of the document/view layer: it knows the document, tracks the active view
// (the view that last took the keyboard focus) and routes commands through its CommandRouter.
//
// Threading: user-interface thread only.

#include <QMainWindow>
#include <QPointer>

#include "platform/ui/CommandRouter.h"
#include "platform/ui/CommandTarget.h"

class Document;
class View;

class Frame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);
    // Stops following the focus first: the widgets a closing frame deletes move the focus, and
    // by then the frame is only a QWidget.
    ~Frame() override;

    void SetDocument(Document* document) { m_document = document; }
    // The active view's document, else the frame's own.
    Document* GetActiveDocument() const;
    View* GetActiveView() const { return m_activeView.data(); }
    void SetActiveView(View* view);

    CommandRouter& Router() { return *m_router; }

signals:
    void ActiveViewChanged(View* view);

private:
    void OnFocusChanged(QWidget* now);

    Document* m_document = nullptr;
    QPointer<View> m_activeView;
    CommandRouter* m_router;
    QMetaObject::Connection m_focusFollower;
};
