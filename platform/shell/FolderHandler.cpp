// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/shell/FolderHandler.h"

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

namespace {

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// The order is the precedence: DesktopFilePath takes the first hit, so a user's own desktop file
// wins over a system one of the same id.
std::vector<std::string> DataFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user)
        folders.push_back(std::string(user) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const size_t colon = list.find(':');
        // An empty piece is skipped, or it would make a lookup start at "/applications/". "/a::/b"
        // gives "/a" and "/b"; the last piece has no colon and is taken whole.
        if (colon != 0) folders.emplace_back(list.substr(0, colon));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return folders;
}

}  // namespace

FolderHandlers ParseGioMime(std::string_view text)
{
    // "Default application for “inode/directory”: org.gnome.Nautilus.desktop", then indented
    // ids under "Registered applications:" and "Recommended applications:".
    FolderHandlers handlers;
    handlers.known = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line without a newline uses up the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view line = Trimmed(raw);
        if (line.empty()) continue;
        if (line.starts_with("Default application for")) {
            // Without a default line, defaultId stays empty, which DefaultHandlerIsOurs counts as
            // ours.
            const size_t colon = line.rfind(": ");
            if (colon != std::string_view::npos)
                handlers.defaultId = std::string(Trimmed(line.substr(colon + 2)));
        } else if (raw.front() == '\t' || raw.front() == ' ') {
            // An id listed under both headings is kept once, at its first place.
            if (std::find(handlers.other.begin(), handlers.other.end(), line) ==
                handlers.other.end())
                handlers.other.emplace_back(line);
        }
    }
    return handlers;
}

FolderHandlers QueryFolderHandlers()
{
    QProcess gio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // gettext may prefer LANGUAGE to the locale, and translated output would not match the English
    // words ParseGioMime looks for.
    environment.remove(QStringLiteral("LANGUAGE"));
    gio.setProcessEnvironment(environment);
    gio.start(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("inode/directory")});
    // Blocks the caller for up to five seconds. On failure known stays false, so
    // OpenFolderInFileManager leaves the choice to the desktop.
    if (!gio.waitForFinished(5000) || gio.exitStatus() != QProcess::NormalExit ||
        gio.exitCode() != 0)
        return {};
    return ParseGioMime(gio.readAllStandardOutput().toStdString());
}

bool DefaultHandlerIsOurs(const FolderHandlers& handlers)
{
    return handlers.known &&
           (handlers.defaultId.empty() || handlers.defaultId == kOwnDesktopFileId);
}

std::string OtherFolderHandler(const FolderHandlers& handlers)
{
    for (const std::string& id : handlers.other)
        if (id != kOwnDesktopFileId) return id;
    return {};
}

std::string DesktopFilePath(const std::string& id)
{
    // OtherFolderHandler returns an empty id when it finds none; joined to a folder, that would
    // name "applications/" itself and pass the access check.
    if (id.empty() || id.find('/') != std::string::npos) return {};
    for (const std::string& folder : DataFolders()) {
        const std::string path = folder + "/applications/" + id;
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return {};
}
