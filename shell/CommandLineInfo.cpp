// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/CommandLineInfo.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

bool IsSplashSwitch(const QString& argument)
{
    // A lone "/" or "-" has no name to compare. A path such as "/home" gets past this test but
    // matches neither name, so Parse goes on to treat it as a folder.
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
    const QString name = argument.mid(1);
    return name.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0;
}

std::string AbsoluteFolder(const QString& argument)
{
    // Resolved through the file system, as cd and ls do: a link to a folder leads to the folder,
    // and ".." after a link is the parent of the folder reached, not of the link's own name.
    const QByteArray given = QFile::encodeName(QDir::current().absoluteFilePath(argument));
    // With a null buffer realpath allocates the result itself, so it is copied into the string and
    // then freed here.
    if (char* resolved = realpath(given.constData(), nullptr)) {
        std::string folder = resolved;
        free(resolved);
        return folder;
    }
    // Nothing there (or not reachable): the name as given, made absolute, for the report.
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName(given))).toStdString();
}

}  // namespace

const char* CommandLineInfo::Usage()
{
    return "Usage: kestova [OPTIONS] [FOLDER...]\n"
           "Opens the disk-usage window. Each FOLDER is added to the top of the folder tree after\n"
           "the drives; the first is scanned when the splash picture closes.\n"
           "\n"
           "  -Embedding, -Automation  start without the splash picture, and so without New User\n"
           "                           Tips or the scan at start-up (also as /Embedding)\n"
           "  --import FILE...         open scan files (ncdu JSON exports: kestova-scan --ncdu,\n"
           "                           ncdu -o, gdu -o; gzip or zstd too), each as a top-level\n"
           "                           item \"FOLDER on HOST (FILE, DATE)\"\n"
           "  --help, --version\n"
           "\n"
           "Qt's own options (-platform, -display, -style, ...) are accepted as well.\n";
}

// Sorts each argument by the first test that matches, so the order of the branches matters. For
// "/data --import a.json -Embedding b.json" the result is one folder, two import files and no
// splash picture.
CommandLineInfo CommandLineInfo::Parse(const QStringList& arguments)
{
    CommandLineInfo info;
    bool importing = false;
    for (const QString& argument : arguments) {
        // The prefix is nine characters long, and the rest is the file. This form leaves the
        // importing state alone, so a plain argument after it can still be a folder.
        if (argument.startsWith(QLatin1String("--import="))) {
            info.m_importFiles.push_back(QFile::encodeName(argument.mid(9)).toStdString());
        } else if (argument == QLatin1String("--import")) {
            // Stays on for the rest of the line: folders have to come before this switch, since
            // later plain arguments are taken as scan files.
            importing = true;
        } else if (importing && !argument.startsWith('-') && !argument.isEmpty()) {
            info.m_importFiles.push_back(QFile::encodeName(argument).toStdString());
        } else if (IsSplashSwitch(argument)) {
            // Tested ahead of the folder branch, because "/Embedding" does not begin with "-" and
            // would otherwise be added to the tree as a path.
            info.m_bShowSplash = false;
        } else if (argument == QLatin1String("--bench-startup")) {
            info.m_bBenchStartup = true;
        } else if (argument == QLatin1String("--help")) {
            info.m_bPrintHelp = true;
        } else if (argument == QLatin1String("--version")) {
            info.m_bPrintVersion = true;
        } else if (!argument.startsWith('-') && !argument.isEmpty()) {
            // Unknown "-" options and empty arguments match no branch and are dropped without a
            // message.
            info.m_folders.push_back(AbsoluteFolder(argument));
        }
    }
    return info;
}
