#pragma once
// Plays the user at the next file dialog the program opens (the real dialog, not a seam):
// records the folder the dialog opened in, then accepts `choice`, an absolute file or folder.

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString choice) : m_choice(std::move(choice))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Answer(); });
        m_timer.start();
    }

    bool Answered() const { return m_answered; }
    // The folder the dialog showed when it opened.
    QString OpenedIn() const { return m_openedIn; }

private:
    void Answer()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        m_timer.stop();
        m_openedIn = dialog->directory().absolutePath();
        dialog->selectFile(m_choice);
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own checks run
        m_answered = true;
    }

    QString m_choice;
    QTimer m_timer;
    QString m_openedIn;
    bool m_answered = false;
};
