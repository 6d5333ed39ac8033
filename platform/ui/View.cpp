#include "platform/ui/View.h"

#include <QPainter>

#include "platform/ui/Document.h"

View::View(QWidget* parent) : QWidget(parent) {}

View::~View()
{
    if (m_document) m_document->RemoveView(this);
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void View::OnUpdate(View*, int, QObject*)
{
    update();
}

void View::OnDraw(QPainter&) {}

void View::OnPrepareDC(QPainter&, PrintInfo*) {}

bool View::OnPreparePrinting(PrintInfo&)
{
    return true;
}

void View::OnBeginPrinting(QPainter&, PrintInfo&) {}

void View::OnPrint(QPainter& painter, PrintInfo&)
{
    OnDraw(painter);
}

void View::OnEndPrinting(QPainter&, PrintInfo&) {}

void View::ScrollContents(int dx, int dy)
{
    scroll(dx, dy);
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnPrepareDC(painter, nullptr);
    OnDraw(painter);
}
