#include "platform/ui/Document.h"

#include <algorithm>

#include "platform/ui/View.h"

Document::~Document()
{
    for (View* view : m_views) view->DetachDocument();
}

void Document::AddView(View* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    if (view->GetDocument() && view->GetDocument() != this) view->GetDocument()->RemoveView(view);
    m_views.push_back(view);
    view->SetDocument(this);
}

void Document::RemoveView(View* view)
{
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->DetachDocument();
}

View* Document::GetView(size_t index) const
{
    return index < m_views.size() ? m_views[index] : nullptr;
}

void Document::UpdateAllViews(View* sender, int hint, QObject* hintObject)
{
    // A copy: a view's update may add or remove views.
    const std::vector<View*> views = m_views;
    for (View* view : views)
        if (view != sender) view->OnUpdate(sender, hint, hintObject);
}

void Document::SendInitialUpdate()
{
    const std::vector<View*> views = m_views;
    for (View* view : views) view->OnInitialUpdate();
}
