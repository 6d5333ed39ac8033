// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's numbered strings, read once from the compiled-in table (resources/strings.tsv).
//
// A command's string holds its status-bar prompt, then after a line break its tooltip; a
// command without a tooltip part has only the prompt. Numbers are resource identifiers and stay
// stable. Threading: the table is loaded on first use; call it from the user-interface thread.

#include <QString>
#include <QStringList>
#include <optional>

class StringTable {
public:
    // The string with that number, or nothing when the table has none.
    static std::optional<QString> Find(int id);
    // The string with that number, or an empty string.
    static QString Load(int id);
    // The fields of a string separated by line breaks ("prompt", "tooltip").
    static QStringList Fields(int id);
    static QString Prompt(int id);
    static QString Tooltip(int id);
    // The program's title, the caption of its message boxes.
    static QString AppTitle();

    // Parses the table's text (for tests and for the loader); malformed lines are skipped.
    static QHash<int, QString> Parse(const QString& text);
};
