// SPDX-License-Identifier: GPL-3.0-or-later

// The folder tree: its context menu (menu 135), opened by a right click, the menu key or
// Shift+F10, with its items enabled and checked by the command route like the main menu's.
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <memory>

#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "platform/ui/CommandMenu.h"
#include "platform/ui/Frame.h"
#include "resources/ResourceIds.h"
#include "tree/CDorvaneView.h"

void CDorvaneView::InstallContextMenu()
{
    // A right click reaches the viewport; the keyboard's requests reach the focused tree.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
}

bool CDorvaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        const bool pointer = request->reason() == QContextMenuEvent::Mouse;
        if (pointer && watched == m_tree->viewport()) {
            OnTreeRightClick(request->pos(), request->globalPos());
            return true;
        }
        if (!pointer && watched == m_tree) {
            OnContextMenuKey();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == m_tree) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The desktop turns the menu key into a request of its own; Shift+F10 it leaves to us.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            OnContextMenuKey();
            return true;
        }
        // "*" expands everything below the selected folder, as the tree control does, but
        // listing many folders at once and laying the rows out once.
        if (key->key() == Qt::Key_Asterisk) {
            ExpandAllBelow(m_tree->SelectedItem());
            return true;
        }
        // Esc in the tree is Stop Scan.
        CDorvaneDoc* doc = GetDoc();
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && doc &&
            doc->AnyScanRunning()) {
            doc->StopScans();
            return true;
        }
    }
    return View::eventFilter(watched, event);
}

void CDorvaneView::OnTreeRightClick(const QPoint& viewportPos, const QPoint& globalPos)
{
    // Below the last row the selection stays as it was.
    if (FolderNode* item = m_tree->HitTest(viewportPos)) m_tree->SelectItem(item);
    TrackContextMenu(globalPos);
}

void CDorvaneView::OnContextMenuKey()
{
    const QRect visible = m_tree->viewport()->rect();
    QPoint position = visible.topLeft();
    if (FolderNode* item = m_tree->SelectedItem()) {
        const QRect row = m_tree->visualRect(m_tree->Model().IndexOf(item));
        // Under the selected row's name, kept inside the tree when the row is scrolled away.
        position = QPoint(std::clamp(row.left(), visible.left(), visible.right()),
                          std::clamp(row.bottom(), visible.top(), visible.bottom()));
    }
    TrackContextMenu(m_tree->viewport()->mapToGlobal(position));
}

void CDorvaneView::TrackContextMenu(const QPoint& globalPos)
{
    auto* frame = qobject_cast<Frame*>(window());
    if (!frame) return;
    // The chosen command goes to the tree first, on the row just selected.
    m_tree->setFocus(Qt::PopupFocusReason);
    frame->SetActiveView(this);
    CommandRouter& router = frame->Router();
    std::unique_ptr<QMenu> menu(
        CommandMenu::CreatePopup(Res::IDR_TREE_CONTEXT_MENU, 0, router, this));
    if (!menu) return;
    CommandMenu::UpdateItems(*menu, router);
    if (CDorvaneDoc* doc = GetDoc()) doc->Services().RunPopupMenu(*menu, globalPos);
}
