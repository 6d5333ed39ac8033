// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the statistics document asks of the window: message boxes over the main window, the
// busy cursor while scans run, and word of each scan that ended.
//
// Threading: ShowMessage and ShowStatusMessage on the user-interface thread; the cursor calls
// and ScanFinished come from scan threads and are posted to the user-interface thread (the
// cursor to BusyCursor, the outcome to the receiver), never waited for. The host is shared with
// the scan workers and stays callable after the window has gone (it then shows nothing and
// hands nothing on).

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "engine/DocumentHost.h"

class WindowDocumentHost : public DocumentHost {
public:
    WindowDocumentHost();

    // Set on the user-interface thread when the main window exists.
    void SetWindow(QWidget* window) { m_window = window; }
    // Who hears of ended scans, on the user-interface thread; an empty function: nobody.
    void SetScanReceiver(std::function<void(const ScanOutcome&)> receiver);

    void ShowMessage(std::string_view text) override;
    // A message in the main window's status bar for a few seconds; one longer than the room
    // beside the bar's panes is shortened to fit. The bar's tooltip shows `whole` (the message
    // in full, with what does not belong in a status bar: a path) while the message lasts, or
    // the message itself when it was shortened.
    void ShowStatusMessage(const QString& text, const QString& whole = {});
    void BeginBusyCursor() override;
    void EndBusyCursor() override;
    void ScanFinished(const ScanOutcome& outcome) override;

private:
    struct Receiver {
        std::function<void(const ScanOutcome&)> receive;  // user-interface thread only
    };
    QPointer<QWidget> m_window;
    const std::shared_ptr<Receiver> m_receiver;
};
