#pragma once
// A view of a document: a widget with the hooks the document/view layer calls.
//
// OnInitialUpdate runs when the document is new or reset, OnUpdate when another view or the
// document asks every view to catch up, OnDraw paints the view on screen and on paper (the same
// code for both), and the printing hooks run around each print job, page by page.
// Threading: user-interface thread only.

#include <QWidget>

#include "platform/ui/CommandTarget.h"
#include "platform/ui/PrintInfo.h"

class Document;
class QPainter;

class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return m_document; }

    virtual void OnInitialUpdate();
    virtual void OnUpdate(View* sender, int hint, QObject* hintObject);
    virtual void OnDraw(QPainter& painter);

    virtual void OnPrepareDC(QPainter& painter, PrintInfo* info);
    // False cancels the print job before it starts.
    virtual bool OnPreparePrinting(PrintInfo& info);
    virtual void OnBeginPrinting(QPainter& painter, PrintInfo& info);
    virtual void OnPrint(QPainter& painter, PrintInfo& info);
    virtual void OnEndPrinting(QPainter& painter, PrintInfo& info);

    // Shifts the view's contents by the given pixels (what is uncovered gets repainted).
    virtual void ScrollContents(int dx, int dy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class Document;
    void SetDocument(Document* document) { m_document = document; }
    void DetachDocument() { m_document = nullptr; }

    Document* m_document = nullptr;
};
