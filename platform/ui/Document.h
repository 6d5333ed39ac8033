#pragma once
// A document and its views, in the order they were attached (the order is meaningful to the
// program: its first view is the tree, the second the size chart).
//
// The document does not own its views: they are widgets owned by their parents, and a view
// leaves its document's list when it is destroyed. Threading: user-interface thread only.

#include <QObject>
#include <cstddef>
#include <vector>

#include "platform/ui/CommandTarget.h"

class View;

class Document : public CommandTarget {
public:
    Document() = default;
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void AddView(View* view);
    void RemoveView(View* view);
    const std::vector<View*>& Views() const { return m_views; }
    // The view at that position of the list, or null.
    View* GetView(size_t index) const;

    // Every view but `sender` gets OnUpdate(sender, hint, hintObject).
    void UpdateAllViews(View* sender, int hint = 0, QObject* hintObject = nullptr);
    // Every view gets its OnInitialUpdate, as after the document was created or reset.
    void SendInitialUpdate();

private:
    std::vector<View*> m_views;
};
