// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/Document.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "resources/CommandIds.h"
#include "platform/ui/DialogStartFolder.h"
#include "platform/ui/ProgramMessageBox.h"
#include "resources/StringTable.h"

#include "platform/ui/View.h"

// Links a document with its views in both directions and saves it to a file. AddView and
// RemoveView change the list and the view's side together. Save runs from OnCommand through
// OnFileSave, which asks for a name only while no path is known, to DoSave.
Document::~Document()
{
    // The loop walks the list itself, so DetachDocument must not add or remove views here.
    for (View* view : m_views) view->DetachDocument();
}

void Document::AddView(View* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    // A view belongs to one document at a time; without this the old document would keep a pointer
    // to it.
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

namespace {

constexpr int kDocumentStrings = 128;
constexpr int kFilterField = 3;
constexpr int kExtensionField = 4;

}  // namespace

bool Document::OnCommand(int id)
{
    if (id != Cmd::ID_FILE_SAVE) return CommandTarget::OnCommand(id);
    OnFileSave();
    return true;
}

bool Document::OnUpdateCommand(CommandUpdate& update)
{
    if (update.Id() != Cmd::ID_FILE_SAVE) return CommandTarget::OnUpdateCommand(update);
    update.MarkHandled();
    update.Enable(true);
    return true;
}

std::optional<QString> Document::AskSaveFileName() const
{
    // The replacement stands in for all of the steps below, including the added extension and the
    // remembered folder.
    if (m_askSaveFileName) return m_askSaveFileName();
    const QStringList fields = StringTable::Fields(kDocumentStrings);
    const QString filter = fields.value(kFilterField);
    const QString extension = fields.value(kExtensionField);
    QString name = QFileDialog::getSaveFileName(
        nullptr, QString(), DialogStartFolder(DialogKind::WriteFile), filter);
    if (name.isEmpty()) return std::nullopt;
    // The extension is appended as it stands, so it must bring its own dot: "scan" and ".abc" give
    // "scan.abc".
    if (!extension.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += extension;
    RememberDialogChoice(DialogKind::WriteFile, name);
    return name;
}

void Document::OnFileSave()
{
    if (!m_pathName.isEmpty()) {
        DoSave(m_pathName);
        return;
    }
    if (const std::optional<QString> name = AskSaveFileName()) DoSave(*name);
}

bool Document::DoSave(const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves the old file intact.
    QSaveFile file(fileName);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        Serialize(file);
        // Commit also fails if an earlier write did, which is why Serialize returns no result.
        saved = file.commit();
    }
    if (!saved) {
        ProgramMessageBox::Show(nullptr, QStringLiteral("Could not save ") + fileName);
        return false;
    }
    // Set only after success, so a failed first save asks for a name again.
    m_pathName = fileName;
    return true;
}

void Document::Serialize(QIODevice&) {}
