#pragma once
// What the statistics document asks of the window: message boxes over the main window, and the
// busy cursor while scans run.
//
// Threading: ShowMessage on the user-interface thread; the cursor calls come from scan threads
// and are posted to the user-interface thread (BusyCursor), never waited for. The host is shared
// with the scan workers and stays callable after the window has gone (it then shows nothing).

#include <QPointer>
#include <QWidget>

#include "engine/DocumentHost.h"

class WindowDocumentHost : public DocumentHost {
public:
    // Set on the user-interface thread when the main window exists.
    void SetWindow(QWidget* window) { m_window = window; }

    void ShowMessage(std::string_view text) override;
    void BeginBusyCursor() override;
    void EndBusyCursor() override;

private:
    QPointer<QWidget> m_window;
};
