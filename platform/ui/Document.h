// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A document and its views, in the order they were attached (the order is meaningful to the
// program: its first view is the tree, the second the size chart).
//
// The document does not own its views: they are widgets owned by their parents, and a view
// leaves its document's list when it is destroyed. Threading: user-interface thread only.

#include <QIODevice>
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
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

    // The standard save command (57603): the first save asks for a file name with the document
    // template's filter (string 128), later ones write to the same file. What is written is
    // what Serialize writes; a file that cannot be written is reported in a message box.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;
    bool DoSave(const QString& fileName);
    virtual void Serialize(QIODevice& file);
    const QString& GetPathName() const { return m_pathName; }
    // The save dialog; tests replace it. Nothing when the user cancels.
    std::function<std::optional<QString>()> m_askSaveFileName;

private:
    void OnFileSave();
    std::optional<QString> AskSaveFileName() const;

    std::vector<View*> m_views;
    QString m_pathName;
};
