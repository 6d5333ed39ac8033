// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/UnreadableFoldersDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/CDorvaneDoc.h"
#include "document/DocumentTree.h"
#include "document/FileManagerCall.h"
#include "engine/FolderNotes.h"

namespace {

// Lists the session's unreadable folders and acts on the rows chosen. Each row holds its path
// twice: as decoded text, which is shown and copied, and as the original bytes, which Explore and
// Refresh use through ChosenPaths. Reload rebuilds the rows from the session, at the start and
// after each Refresh.
QString FromBytes(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// Decoding can lose bytes: in a UTF-8 locale a lone 0xE9 becomes a replacement character, and the
// folder could not be found again from the shown text.
constexpr int kPathRole = Qt::UserRole;  // the path's bytes, as the file system gave them

}  // namespace

UnreadableFoldersDialog::UnreadableFoldersDialog(CDorvaneDoc& doc, QWidget* parent)
    : QDialog(parent), m_doc(doc)
{
    setWindowTitle(QStringLiteral("Unreadable Folders"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("unreadableFolders"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Folder"), QStringLiteral("Reason")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    QPushButton* explore = buttons->addButton(QStringLiteral("&Explore"), QDialogButtonBox::ActionRole);
    QPushButton* refresh = buttons->addButton(QStringLiteral("&Refresh"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, &UnreadableFoldersDialog::OnCopy);
    connect(explore, &QPushButton::clicked, this, &UnreadableFoldersDialog::OnExplore);
    connect(refresh, &QPushButton::clicked, this, &UnreadableFoldersDialog::OnRefresh);
    // Close has the reject role, so this signal covers it; the three action buttons leave the
    // dialog open.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 360);
    // Needs m_list, so it follows the list's creation.
    Reload();
}

void UnreadableFoldersDialog::Reload()
{
    // Deletes the old rows and with them the selection, so after a Refresh nothing is selected.
    m_list->clear();
    for (const UnreadableFolder& f : m_doc.Session()->UnreadableFolders()) {
        auto* item = new QTreeWidgetItem({FromBytes(f.path), QString::fromStdString(ErrorText(f.error))});
        item->setData(0, kPathRole, QByteArray::fromStdString(f.path));
        m_list->addTopLevelItem(item);
    }
}

// Gives the paths in list order, not in the order of the clicks: choosing the third row and then
// the first returns the first, then the third.
std::vector<std::string> UnreadableFoldersDialog::ChosenPaths(bool allWhenNone) const
{
    std::vector<std::string> paths;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected() || (allWhenNone && m_list->selectedItems().isEmpty()))
            paths.push_back(item->data(0, kPathRole).toByteArray().toStdString());
    }
    return paths;
}

void UnreadableFoldersDialog::OnCopy()
{
    QStringList lines;
    const bool all = m_list->selectedItems().isEmpty();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (all || item->isSelected()) lines << item->text(0) + QLatin1Char('\t') + item->text(1);
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void UnreadableFoldersDialog::OnExplore()
{
    const std::vector<std::string> paths = ChosenPaths(false);
    // Unlike Copy and Refresh, no selection means nothing to do here; of several selected rows
    // only the topmost is opened.
    if (paths.empty()) return;
    ShowInFileManager(this, paths.front(),
                      "the folder " + QFile::decodeName(QByteArray::fromStdString(paths.front())),
                      m_doc.Services());
}

void UnreadableFoldersDialog::OnRefresh()
{
    DocumentTree* tree = m_doc.GetTreeView();
    if (!tree) return;
    // The paths are copied out before the first refresh, so the loop does not depend on the rows
    // or on the session's list while folders are being scanned.
    for (const std::string& path : ChosenPaths(true)) tree->RefreshFolderAt(path);
    Reload();
}
