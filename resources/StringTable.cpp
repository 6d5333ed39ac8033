// SPDX-License-Identifier: GPL-3.0-or-later

#include "resources/StringTable.h"

#include <QFile>
#include <QHash>

namespace {

constexpr int kAppTitleString = 57344;

// Only "\n" and "\t" are escaped in the data file; everything else is literal text.
QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A recognised pair is consumed whole, so a doubled backslash followed by n gives a
        // backslash and an n, not a line break. A backslash before another character, or at the
        // end, is kept as it stands.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'n') { out += u'\n'; ++i; continue; }
            if (next == u't') { out += u'\t'; ++i; continue; }
            if (next == u'\\') { out += u'\\'; ++i; continue; }
        }
        out += text[i];
    }
    return out;
}

// Reads the table on the first call and keeps it for the rest of the run. If the resource cannot
// be opened, the empty table is kept too, and lookups find nothing.
const QHash<int, QString>& Table()
{
    static const QHash<int, QString> table = [] {
        QFile file(QStringLiteral(":/kestova/strings.tsv"));
        if (!file.open(QIODevice::ReadOnly)) return QHash<int, QString>();
        return StringTable::Parse(QString::fromUtf8(file.readAll()));
    }();
    return table;
}

}  // namespace

QHash<int, QString> StringTable::Parse(const QString& text)
{
    QHash<int, QString> table;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype tab = line.indexOf(u'\t');
        // Skips lines with no tab (-1) and lines with nothing before it (0).
        if (tab <= 0) continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok) continue;
        QStringView body = line.mid(tab + 1);
        // Drops the carriage return left by files with Windows line ends.
        if (body.endsWith(u'\r')) body.chop(1);
        // When a number occurs twice, the later line wins.
        table.insert(id, Unescape(body));
    }
    return table;
}

std::optional<QString> StringTable::Find(int id)
{
    const auto& table = Table();
    const auto it = table.find(id);
    if (it == table.end()) return std::nullopt;
    return *it;
}

QString StringTable::Load(int id)
{
    return Find(id).value_or(QString());
}

QStringList StringTable::Fields(int id)
{
    // An empty or unknown string still gives one empty field, not an empty list.
    return Load(id).split(u'\n');
}

QString StringTable::Prompt(int id)
{
    return Fields(id).value(0);
}

QString StringTable::Tooltip(int id)
{
    // value() gives an empty string when there is no second field, so a command without a tooltip
    // needs no special case.
    return Fields(id).value(1);
}

QString StringTable::AppTitle()
{
    return Load(kAppTitleString);
}
