/*
 * Shows messages and status lines through the window on the user-interface thread, and brings each
 * ScanOutcome from whichever thread reports it to the receiver by a queued call on the application
 * object.
 */
#include "tree/WindowDocumentHost.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusBar>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/ProgramMessageBox.h"

namespace {

constexpr int kStatusMessageMs = 10000;

}  // namespace

WindowDocumentHost::WindowDocumentHost() : m_receiver(std::make_shared<Receiver>()) {}

void WindowDocumentHost::SetScanReceiver(std::function<void(const ScanOutcome&)> receiver)
{
    m_receiver->receive = std::move(receiver);
}

void WindowDocumentHost::ShowMessage(std::string_view text)
{
    ProgramMessageBox::Show(m_window.data(),
                            QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void WindowDocumentHost::ShowStatusMessage(const QString& text)
{
    // A destroyed window leaves the QPointer null, and the cast then gives null, so the text is
    // dropped.
    auto* frame = qobject_cast<QMainWindow*>(m_window.data());
    if (frame && frame->statusBar()) frame->statusBar()->showMessage(text, kStatusMessageMs);
}

void WindowDocumentHost::BeginBusyCursor()
{
    BusyCursor::Begin();
}

void WindowDocumentHost::EndBusyCursor()
{
    BusyCursor::End();
}

void WindowDocumentHost::ScanFinished(const ScanOutcome& outcome)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // The receiver is read on the user-interface thread only, where it is set and cleared.
    QMetaObject::invokeMethod(
        app,
        [receiver = m_receiver, outcome] {
            // The lambda's own shared_ptr keeps the receiver alive even if the host goes first; an
            // empty function drops the outcome.
            if (receiver->receive) receiver->receive(outcome);
        },
        Qt::QueuedConnection);
}
