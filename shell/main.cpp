// SPDX-License-Identifier: GPL-3.0-or-later

// kestova: the disk-usage analyser's window.
//   kestova [FOLDER...]
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "document/SystemDesktopServices.h"
#include "platform/ProgramVersion.h"
#include "platform/fs/DirectoryReader.h"
#include "shell/CKestovaApp.h"
#include "shell/CommandLineInfo.h"

namespace {

// --help and --version are answered before Qt starts, so they need no display.
bool PrintAndQuit(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineInfo info = CommandLineInfo::Parse(arguments);
    if (info.m_bPrintHelp) {
        std::fputs(CommandLineInfo::Usage(), stdout);
    } else if (info.m_bPrintVersion) {
        std::printf("kestova %s\n", kProgramVersion);
    } else {
        return false;
    }
    return true;
}

// Qt's own answer to a missing display is an abort with advice to reinstall. With no platform
// named (QT_QPA_PLATFORM or -platform), the window needs an X or Wayland display.
bool HasDisplay(int argc, char** argv)
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument.starts_with("-platform=")) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (PrintAndQuit(argc, argv)) return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    if (!HasDisplay(argc, argv)) {
        std::fputs(
            "kestova: cannot open a display (DISPLAY and WAYLAND_DISPLAY are unset); use "
            "kestova-scan for a terminal\n",
            stderr);
        return 1;
    }
    RaiseOpenFileLimit();  // scans keep more folders open (always within the limit)
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestova"));
    QApplication::setApplicationVersion(QStringLiteral(KESTOVA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.kestova.Kestova"));
    CKestovaApp app(std::make_shared<SystemDesktopServices>());
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments)) return 0;
    return QApplication::exec();
}
