#include "shell/CommandLineInfo.h"

#include <QDir>

namespace {

bool IsSplashSwitch(const QString& argument)
{
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
    const QString name = argument.mid(1);
    return name.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0;
}

std::string AbsoluteFolder(const QString& argument)
{
    // Bytes as the shell gave them, made absolute without resolving links.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    return absolute.toLocal8Bit().toStdString();
}

}  // namespace

CommandLineInfo CommandLineInfo::Parse(const QStringList& arguments)
{
    CommandLineInfo info;
    for (const QString& argument : arguments) {
        if (IsSplashSwitch(argument)) {
            info.m_bShowSplash = false;
        } else if (argument == QLatin1String("--bench-startup")) {
            info.m_bBenchStartup = true;
        } else if (!argument.startsWith('-') && !argument.isEmpty()) {
            info.m_folders.push_back(AbsoluteFolder(argument));
        }
    }
    return info;
}
