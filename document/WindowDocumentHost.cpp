// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/WindowDocumentHost.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <algorithm>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/ProgramMessageBox.h"

namespace {

constexpr int kStatusMessageMs = 10000;
// The text the bar shows for the message whose whole text is in its tooltip.
constexpr char kShortenedMessage[] = "kestovaShortenedMessage";

// The width the bar gives a message, as QStatusBar lays it out: from its left margin to the
// first pane still shown beside the message (or the bar's right margin).
int MessageRoom(const QStatusBar& bar)
{
    int right = bar.width() - 12;
    for (const QWidget* pane : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (pane->isVisible() && pane->x() > 6) right = std::min(right, pane->x() - 2);
    return right - 6;
}

// The tooltip goes with the shortened message: when the bar shows anything else (a command's
// prompt, nothing), it is cleared.
void ClearTooltipWhenTheMessageGoes(QStatusBar& bar)
{
    if (bar.property(kShortenedMessage).isValid()) return;
    bar.setProperty(kShortenedMessage, QString());
    QObject::connect(&bar, &QStatusBar::messageChanged, &bar, [&bar](const QString& now) {
        if (now != bar.property(kShortenedMessage).toString()) {
            bar.setProperty(kShortenedMessage, QString());
            bar.setToolTip(QString());
        }
    });
}

}  // namespace

WindowDocumentHost::WindowDocumentHost() : m_receiver(std::make_shared<Receiver>()) {}

void WindowDocumentHost::SetScanReceiver(std::function<void(const ScanOutcome&)> receiver)
{
    m_receiver->receive = std::move(receiver);
}

void WindowDocumentHost::ShowMessage(std::string_view text)
{
    ProgramMessageBox::Show(
        m_window.data(), QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void WindowDocumentHost::ShowStatusMessage(const QString& text, const QString& whole)
{
    auto* frame = qobject_cast<QMainWindow*>(m_window.data());
    QStatusBar* bar = frame ? frame->statusBar() : nullptr;
    if (!bar) return;
    ClearTooltipWhenTheMessageGoes(*bar);
    // Shown first so that the bar hides the panes a message covers before the room is measured.
    bar->showMessage(text, kStatusMessageMs);
    // The bar cuts a message at the panes on its right: one too long is shortened in its middle,
    // so that its start and its end (what became of the request) stay, and is whole in the tooltip.
    const QString shown =
        bar->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(MessageRoom(*bar), 0));
    const QString tip = !whole.isEmpty() ? whole : shown != text ? text : QString();
    if (tip.isEmpty()) return;
    bar->setProperty(kShortenedMessage, shown);
    if (shown != text) bar->showMessage(shown, kStatusMessageMs);
    bar->setToolTip(tip);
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
            if (receiver->receive) receiver->receive(outcome);
        },
        Qt::QueuedConnection);
}
