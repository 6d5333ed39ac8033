#pragma once
// The splash picture (bitmap 102) shown while the main window is set up. It closes at its first
// timer tick (1.5 seconds) or at the first key or mouse press anywhere in the program, which it
// swallows; its closing starts the main window's start-up sequence. At most one exists per run.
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
    // Closes the window; the object deletes itself once the event loop runs again.
    void DestroyWindow();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void CenterWindow();

    QPixmap m_bitmap;
    QPointer<QWidget> m_owner;
    QTimer m_timer;
};

// Process-wide: whether a splash may be shown this run, and the one that shows.
extern int g_splashEnabled;
extern CSplashWindow* g_splashWindow;

void EnableSplash(bool enabled);
void ShowSplash(QWidget* parent);
// True when the event has been consumed by the splash window.
bool InterceptInput(QEvent* event);
void HideSplash();
