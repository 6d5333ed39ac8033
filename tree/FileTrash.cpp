/*
 * Compares a file's present type, size and modification time with the expected values and words
 * the outcome, with an empty string when they match. StatEntry supplies the present state.
 */
#include "tree/FileTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

#include "platform/fs/SubfolderListing.h"

namespace {

// lstat at any length of the path: a long one through its folder, opened piece by piece.
int StatEntry(const std::string& path, struct stat* st)
{
    if (lstat(path.c_str(), st) == 0) return 0;
    if (errno != ENAMETOOLONG) return -1;
    const size_t slash = path.rfind('/');
    // "/a/b/file" splits into the folder "/a/b/" and the name "file", so fstatat is handed just
    // the short last part.
    const int folder = OpenFolderPath(path.substr(0, slash + 1));
    if (folder < 0) return -1;
    // AT_SYMLINK_NOFOLLOW matches lstat: a link is described itself, and then fails the S_ISREG
    // test.
    const int result = fstatat(folder, path.c_str() + slash + 1, st, AT_SYMLINK_NOFOLLOW);
    close(folder);
    return result;
}

}  // namespace

QString CheckFileUnchanged(const std::string& path, uint64_t bytes, FileTime modified)
{
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    struct stat st {};
    if (StatEntry(path, &st) != 0)
        return QStringLiteral("The file %1 is no longer there; the totals stay as they are.")
            .arg(shown);
    // A negative st_size counts as 0 instead of wrapping to a huge unsigned number.
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (!S_ISREG(st.st_mode) || size != bytes || FileTimeFromTimespec(st.st_mtim) != modified)
        return QStringLiteral("The file %1 has changed since the scan; it was not moved. Scan "
                              "its folder again to see it as it is now.")
            .arg(shown);
    return {};
}
