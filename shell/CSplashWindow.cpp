// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/CSplashWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "resources/ProgramBitmaps.h"
#include "resources/ResourceIds.h"
#include "shell/CMainFrame.h"

int g_splashEnabled = 0;
CSplashWindow* g_splashWindow = nullptr;
int CSplashWindow::s_displayMilliseconds = 1500;

namespace {

bool IsClosingInput(const QEvent* event)
{
    switch (event->type()) {
        case QEvent::KeyPress:  // with or without Alt
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress: {
            const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
            return button == Qt::LeftButton || button == Qt::RightButton ||
                   button == Qt::MiddleButton;
        }
        default:
            return false;
    }
}

}  // namespace

void EnableSplash(bool enabled)
{
    g_splashEnabled = enabled ? 1 : 0;
}

void ShowSplash(QWidget* parent)
{
    if (!g_splashEnabled || g_splashWindow) return;
    auto* splash = new CSplashWindow;
    g_splashWindow = splash;
    if (!splash->Create(parent)) {
        delete splash;
        return;
    }
    splash->repaint();
}

bool InterceptInput(QEvent* event)
{
    if (!g_splashWindow) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed, so that no accelerator fires; the key press that follows ends the splash.
        event->accept();
        return true;
    }
    if (!IsClosingInput(event)) return false;
    if (!g_splashWindow->IsShown()) {
        // Inside the window's own show(): closing it there would pull it from under Create and
        // start the sequence before the main window is complete.
        g_splashWindow->CloseAtFirstTick();
        return true;
    }
    HideSplash();
    return true;
}

void HideSplash()
{
    CSplashWindow* splash = g_splashWindow;
    if (!splash) return;
    QPointer<QWidget> owner = splash->Owner();
    splash->DestroyWindow();
    auto* frame = qobject_cast<CMainFrame*>(owner.data());
    if (!frame) return;
    frame->repaint();
    // After the event that closed the splash has been dealt with: the sequence may open a modal
    // dialog, which must not run inside an event filter or a timer's signal.
    QTimer::singleShot(0, frame, [frame] { frame->RunStartupSequence(); });
}

CSplashWindow::~CSplashWindow()
{
    if (g_splashWindow == this) g_splashWindow = nullptr;
}

bool CSplashWindow::Create(QWidget* owner)
{
    m_bitmap = ProgramBitmaps::Load(Res::IDB_SPLASH);
    if (m_bitmap.isNull()) return false;
    m_owner = owner;
    setParent(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_bitmap.deviceIndependentSize().toSize());
    CenterWindow();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [] { HideSplash(); });
    // show() runs the pending events (timers, queued input) for a splash window before the event
    // loop runs; the timer starts afterwards, so that it cannot fire in there, and the display
    // time counts from the moment the picture shows.
    show();
    m_shown = true;
    m_timer.start(m_closeAtFirstTick ? 0 : s_displayMilliseconds);
    return true;
}

void CSplashWindow::CenterWindow()
{
    // Over the main window when it shows and is not minimised, else over the screen; always
    // inside the screen's work area. Where the compositor places windows it places the splash too.
    if (!CanPlaceWindows()) return;
    const bool overOwner = m_owner && m_owner->isVisible() && !m_owner->isMinimized();
    QScreen* screen = overOwner ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    const QPoint centre = overOwner ? m_owner->frameGeometry().center() : work.center();
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(centre);
    placed.moveLeft(
        std::clamp(placed.left(), work.left(), std::max(work.left(), work.right() - width() + 1)));
    placed.moveTop(
        std::clamp(placed.top(), work.top(), std::max(work.top(), work.bottom() - height() + 1)));
    move(placed.topLeft());
}

void CSplashWindow::DestroyWindow()
{
    m_timer.stop();
    hide();
    if (g_splashWindow == this) g_splashWindow = nullptr;
    deleteLater();
}

void CSplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}
