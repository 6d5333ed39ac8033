// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The splash picture (bitmap 102) shown while the main window is set up. It closes at its first
// timer tick (1.5 seconds after it shows) or at the first key or mouse press anywhere in the
// program, which it swallows; its closing starts the main window's start-up sequence. At most one
// exists per run.
//
// Showing a splash window runs the pending events before the program's event loop starts (Qt
// does so, so that the picture appears at once). Nothing closes the window inside that: its timer
// starts only once it shows, and a press that arrives meanwhile is swallowed and closes it at the
// first tick of the event loop, after the main window is complete.
//
// The application passes every event through InterceptInput first (its event filter), so a
// press meant for the main window ends the splash and does nothing else. Keyboard shortcuts are
// held back too while the picture shows. Threading: user-interface thread only.

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CMainFrame;
class QEvent;

class CSplashWindow : public QWidget {
    Q_OBJECT
  public:
    // How long the picture stays without input; tests that must not race it lengthen it.
    static int s_displayMilliseconds;

    ~CSplashWindow() override;

    // False when bitmap 102 is missing: there is no window then.
    bool Create(QWidget* owner);
    QWidget* Owner() const { return m_owner.data(); }
    // False while Create is still showing the window.
    bool IsShown() const { return m_shown; }
    // A closing press that came while the window was being shown: it closes at the first tick.
    void CloseAtFirstTick() { m_closeAtFirstTick = true; }
    // Closes the window; the object deletes itself once the event loop runs again.
    void DestroyWindow();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void CenterWindow();

    QPixmap m_bitmap;
    QPointer<QWidget> m_owner;
    QTimer m_timer;
    bool m_shown = false;
    bool m_closeAtFirstTick = false;
};

// Process-wide: whether a splash may be shown this run, and the one that shows.
extern int g_splashEnabled;
extern CSplashWindow* g_splashWindow;

void EnableSplash(bool enabled);
void ShowSplash(QWidget* parent);
// True when the event has been consumed by the splash window.
bool InterceptInput(QEvent* event);
void HideSplash();
