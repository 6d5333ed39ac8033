// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What an update handler says about one command: enabled, checked, and optionally a new text.
// The router runs one per command along the command route and applies it to the command's
// QAction. A command that nobody on the route handles is left disabled.

#include <QString>
#include <optional>

class QAction;

class CommandUpdate {
public:
    explicit CommandUpdate(int id) : m_id(id) {}

    int Id() const { return m_id; }
    void Enable(bool enabled = true) { m_enabled = enabled; }
    void SetCheck(bool checked = true) { m_checked = checked; }
    void SetText(const QString& text) { m_text = text; }

    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    const std::optional<QString>& Text() const { return m_text; }

    // Set by the router once a handler on the route has answered for the command.
    bool IsHandled() const { return m_handled; }
    void MarkHandled() { m_handled = true; }

    void ApplyTo(QAction& action) const;

private:
    int m_id;
    bool m_enabled = false;
    bool m_checked = false;
    bool m_handled = false;
    std::optional<QString> m_text;
};
