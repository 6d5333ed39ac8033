#include "tree/FileTrash.h"

#include <sys/stat.h>

#include <QFile>

QString CheckFileUnchanged(const std::string& path, uint64_t bytes, FileTime modified)
{
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return QStringLiteral("The file %1 is no longer there; the totals stay as they are.")
            .arg(shown);
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (!S_ISREG(st.st_mode) || size != bytes || FileTimeFromTimespec(st.st_mtim) != modified)
        return QStringLiteral("The file %1 has changed since the scan; it was not moved. Scan "
                              "its folder again to see it as it is now.")
            .arg(shown);
    return {};
}
