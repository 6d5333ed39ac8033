// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Plays the user at the next file dialog the program opens (the real dialog, not a seam):
// records the folder the dialog opened in, then types `choice`, an absolute file or folder, into
// its name field and accepts, so that the file dialog's own checks run.
//
// The answer never depends on timing: selectFile() alone leaves the name field as it is when
// that field has the keyboard focus (the window system may activate the dialog before or after
// the first look), so the choice is also typed in. A dialog that does not close on the answer
// (it refused the name, or asked back, as "File not found" or "replace it?") is not left
// waiting: what it said becomes Answered()'s failure, and the question and the dialog are
// cancelled, so that the call that opened the dialog returns. A modal window of another kind
// where a file dialog was expected is cancelled the same way.
//
// Threading: the GUI thread; it lives on the stack around the call that opens the dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString choice) : m_choice(std::move(choice))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Look(); });
        m_timer.start();
    }

    // Success once the dialog closed on the answer; otherwise what went wrong.
    testing::AssertionResult Answered() const
    {
        const bool open = m_dialog && m_dialog->isVisible();
        if (m_failure.isEmpty() && m_acceptReturned && !open) return testing::AssertionSuccess();
        if (!m_failure.isEmpty()) return testing::AssertionFailure() << m_failure.toStdString();
        const char* what = !m_acceptQueued ? "no file dialog opened for "
                           : open          ? "the file dialog is still open after "
                                           : "the file dialog closed before it took ";
        return testing::AssertionFailure() << what << m_choice.toStdString();
    }
    // The folder the dialog showed when it opened.
    QString OpenedIn() const { return m_openedIn; }

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!m_dialog) {
            if (m_acceptQueued) return Finish();  // the dialog went away with the answer
            if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible())
                return Answer(dialog);
            if (modal && modal->isVisible())
                return Cancel(modal, "a window other than a file dialog opened");
            return;
        }
        if (!m_dialog->isVisible()) return Finish();
        if (modal && modal != m_dialog) return Cancel(modal, "the file dialog asked back");
        if (m_acceptReturned) {
            Fail("the file dialog did not take " + m_choice + ": it shows " +
                 m_dialog->directory().absolutePath());
            m_dialog->reject();
        }
    }

    void Answer(QFileDialog* dialog)
    {
        m_dialog = dialog;
        m_openedIn = dialog->directory().absolutePath();
        dialog->selectFile(m_choice);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(m_choice);
        // Queued, so that this timer keeps looking while accept() waits on a question it asks.
        m_acceptQueued = true;
        QMetaObject::invokeMethod(
            dialog,
            [this, dialog] {
                static_cast<QDialog*>(dialog)->accept();
                m_acceptReturned = true;
            },
            Qt::QueuedConnection);
    }

    // Closes an unexpected modal window, keeping what it said.
    void Cancel(QWidget* modal, const char* what)
    {
        QString said = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) said = box->text();
        Fail(QString::fromUtf8(what) + " (" + modal->metaObject()->className() + "): " + said);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    void Fail(const QString& failure)
    {
        if (m_failure.isEmpty()) m_failure = failure;
    }

    void Finish() { m_timer.stop(); }

    QString m_choice;
    QTimer m_timer;
    QPointer<QFileDialog> m_dialog;
    QString m_openedIn;
    QString m_failure;
    bool m_acceptQueued = false;
    bool m_acceptReturned = false;
};
