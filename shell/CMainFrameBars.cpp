// SPDX-License-Identifier: GPL-3.0-or-later

// The main frame's menu, accelerators, toolbar and status bar, built from the resources.
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "resources/AcceleratorResource.h"
#include "resources/MenuResource.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "resources/ToolbarImages.h"
#include "resources/ToolbarResource.h"
#include "shell/CMainFrame.h"

namespace {

constexpr int kFolderPaneWidth = 400;
// In milliseconds, as QTimer::start takes it: 250 gives about four updates a second.
constexpr int kStatusIdlePeriod = 250;

}  // namespace

// A null parent means a top-level menu on the menu bar. Only those enter m_popups, so its order is
// the menu bar's order, which FileMenu relies on.
QMenu* CMainFrame::AddPopup(QMenu* parent, const QString& text)
{
    QMenu* popup = parent ? parent->addMenu(text) : menuBar()->addMenu(text);
    Router().WatchMenu(popup);
    if (!parent) m_popups.push_back(popup);
    return popup;
}

// The resource is a flat list, and the stack restores its nesting. Popup A, Item 1, Popup B, Item
// 2, EndPopup, Item 3, EndPopup puts items 1 and 3 in A and item 2 in B, itself inside A.
void CMainFrame::BuildMenu()
{
    std::vector<QMenu*> open;  // the popups being filled, innermost last
    for (const MenuEntry& entry : MenuResource::Load(Res::IDR_MAINFRAME)) {
        // Taken before the switch pushes anything, so a new popup hangs under the one enclosing
        // it. Null at the top level, where separators and items are not added to a menu.
        QMenu* current = open.empty() ? nullptr : open.back();
        switch (entry.kind) {
            case MenuEntry::Popup:
                open.push_back(AddPopup(current, QString::fromUtf8(entry.text)));
                break;
            case MenuEntry::EndPopup:
                // Needs an open popup: each EndPopup in the resource must close an earlier Popup,
                // since pop_back on an empty vector is undefined.
                open.pop_back();
                break;
            case MenuEntry::Separator:
                if (current) current->addSeparator();
                break;
            case MenuEntry::Item: {
                QAction* action = Router().Action(entry.id);
                // The text after the tab names the accelerator; the menu shows it right-aligned.
                action->setText(QString::fromUtf8(entry.text));
                if (entry.checked) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
                if (current) current->addAction(action);
                break;
            }
        }
    }
}

// A key must not appear in both tables: Qt treats two equal shortcuts in one window as ambiguous
// and activates neither normally.
void CMainFrame::BuildAccelerators()
{
    for (const AcceleratorEntry& entry : AcceleratorResource::Load(Res::IDR_MAINFRAME)) {
        auto* shortcut = new QShortcut(QKeySequence(entry.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Copied for the lambda, which runs long after the loop's entry reference has gone.
        const QKeyCombination key = entry.key;
        connect(shortcut, &QShortcut::activated, this, [this, key] { RunAccelerator(key); });
    }
    for (const AcceleratorEntry& entry : AcceleratorResource::LoadItemKeys(Res::IDR_MAINFRAME)) {
        QAction* action = Router().Action(entry.id);
        action->setShortcut(QKeySequence(entry.key));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);  // the window's own, so the key works with the toolbar hidden too
    }
}

// The first entry with the key decides, even when its command is off; a later duplicate is never
// tried. False also means that no entry has the key.
bool CMainFrame::RunAccelerator(QKeyCombination key)
{
    for (const AcceleratorEntry& entry : AcceleratorResource::Load(Res::IDR_MAINFRAME)) {
        if (entry.key != key) continue;
        // A key does what its command's menu item would: nothing while the command is off.
        if (!Router().QueryState(entry.id).IsEnabled()) return false;
        return Router().Execute(entry.id);
    }
    return false;
}

// Relies on the resource listing this menu first: RebuildRecentFolderMenu appends the recent
// folders to whatever is returned here. Null until BuildMenu has added a top-level popup.
QMenu* CMainFrame::FileMenu() const
{
    return m_popups.empty() ? nullptr : m_popups.front();
}

bool CMainFrame::CreateToolBar()
{
    const auto buttons = ToolbarResource::Load(Res::IDR_MAINFRAME);
    if (buttons.empty()) return false;
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    // saveState and restoreState recognise a toolbar by its object name, so renaming it loses the
    // position users have stored.
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(ToolbarResource::kButtonImage);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setMovable(true);
    for (const int id : buttons) {
        if (id == ToolbarResource::ID_SEPARATOR) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = Router().Action(id);
        action->setIcon(ToolbarImages::Load(id));
        // Menus show their own check marks, not the button pictures.
        action->setIconVisibleInMenu(false);
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    const QString idle = StringTable::Load(57345);
    const QString folderIndicator = StringTable::Load(Res::ID_INDICATOR_FOLDER);
    // Tested before any pane is made, so a failure leaves no half-built status bar and no running
    // timer.
    if (idle.isEmpty() || folderIndicator.isEmpty()) return false;
    m_statusBar = statusBar();
    m_messagePane = new QLabel(idle, m_statusBar);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    m_folderPane = new QLabel(m_statusBar);
    m_folderPane->setObjectName(QStringLiteral("folderPane"));
    m_folderPane->setFixedWidth(kFolderPaneWidth);
    m_folderPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this QLabel guesses the format, and a folder name containing something like <b>
    // could be drawn as markup.
    m_folderPane->setTextFormat(Qt::PlainText);
    // Command prompts cover the message pane only; the folder pane stays.
    m_statusBar->addWidget(m_messagePane, 1);
    // What scans could not see and how far they are, beside the folder pane; shown as needed.
    m_countsPane = new QLabel(m_statusBar);
    m_countsPane->setObjectName(QStringLiteral("countsPane"));
    m_countsPane->hide();
    m_driveProgress = new QProgressBar(m_statusBar);
    m_driveProgress->setObjectName(QStringLiteral("driveProgress"));
    m_driveProgress->setRange(0, 100);
    m_driveProgress->setMaximumWidth(120);
    m_driveProgress->hide();
    m_unreadablePane = new QLabel(m_statusBar);
    m_unreadablePane->setObjectName(QStringLiteral("unreadablePane"));
    m_unreadablePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_unreadablePane->setToolTip(QStringLiteral("Double-click for the list"));
    // QLabel has no double-click signal, so the label's events are routed through the frame's
    // eventFilter.
    m_unreadablePane->installEventFilter(this);
    m_unreadablePane->hide();
    // Live updates: "Live" while watching, and how many folders are not watched.
    m_livePane = new QLabel(QStringLiteral("Live"), m_statusBar);
    m_livePane->setObjectName(QStringLiteral("livePane"));
    m_livePane->hide();
    m_unwatchedPane = new QLabel(m_statusBar);
    m_unwatchedPane->setObjectName(QStringLiteral("unwatchedPane"));
    m_unwatchedPane->setToolTip(
        QStringLiteral("Beyond the system's watches for this user: marked in the tree"));
    m_unwatchedPane->hide();
    // Permanent widgets sit at the right in the order added, so the folder pane ends up
    // right-most, and temporary messages do not cover them.
    m_statusBar->addPermanentWidget(m_livePane);
    m_statusBar->addPermanentWidget(m_unwatchedPane);
    m_statusBar->addPermanentWidget(m_countsPane);
    m_statusBar->addPermanentWidget(m_driveProgress);
    m_statusBar->addPermanentWidget(m_unreadablePane);
    m_statusBar->addPermanentWidget(m_folderPane);
    connect(&m_statusIdle, &QTimer::timeout, this, &CMainFrame::UpdateStatusPanes);
    m_statusIdle.start(kStatusIdlePeriod);
    return true;
}

void CMainFrame::changeEvent(QEvent* event)
{
    Frame::changeEvent(event);
    // A palette change can arrive while there is no toolbar, hence the null test.
    if (event->type() != QEvent::PaletteChange || !m_toolBar) return;
    for (QAction* action : m_toolBar->actions()) {
        bool ok = false;
        // The command id is read back from the action's data; ok turns false where that holds no
        // number, and such an action keeps its icon.
        const int id = action->data().toInt(&ok);
        if (ok && !action->isSeparator()) action->setIcon(ToolbarImages::Load(id));
    }
}
