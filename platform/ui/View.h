// SPDX-License-Identifier: GPL-3.0-or-later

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

    // The framework's print commands, for a view's command table: the print dialog then the
    // pages, the pages on the current printer without a dialog, and the preview window. All
    // three use the program's printer (ApplicationPrinter).
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

    // Shifts the view's contents by the given pixels (what is uncovered gets repainted).
    virtual void ScrollContents(int dx, int dy);

protected:
    // The standard preparation for OnPreparePrinting: the print dialog, unless printing directly
    // or previewing, with the chosen page range taken into `info`. False when the user cancels.
    bool DoPreparePrinting(PrintInfo& info);

    void paintEvent(QPaintEvent* event) override;

private:
    friend class Document;
    void PrintOn(bool direct);
    void SetDocument(Document* document) { m_document = document; }
    void DetachDocument() { m_document = nullptr; }

    Document* m_document = nullptr;
};
