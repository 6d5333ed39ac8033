// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/FileTrash.h"

#include <sys/stat.h>

#include <QFile>
#include <cstring>

namespace {

// For messages only: decoding may lose bytes that are not valid in the file name encoding, so the
// result must not be used to open the file.
QString Shown(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString FileChanged(const std::string& path)
{
    return QStringLiteral(
               "The file %1 has changed since the scan; it was not moved. Scan "
               "its folder again to see it as it is now.")
        .arg(Shown(path));
}

// Each test catches what the others miss: a rewrite of equal length shows in the time, another
// file put under the same name in the identity. An unknown identity fails, even if all else
// agrees.
bool SameAsSeen(const struct stat& st, const ScannedFile& seen)
{
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return S_ISREG(st.st_mode) && size == seen.bytes &&
           FileTimeFromTimespec(st.st_mtim) == seen.modified && seen.identity.Known() &&
           IdentityOf(st) == seen.identity;
}

// The root may carry its final "/": "/srv/" and "/srv" both match the folder "/srv".
bool IsRootEntry(const std::string& root, const std::string& folder)
{
    return root == folder || root == folder + "/";
}

}  // namespace

// The branches follow the outcome of reaching the entry, and the order matters: the status is
// compared last, once every failure has been ruled out. An empty problem means that the file
// passed.
TrashCandidate CheckFileUnchanged(const std::string& root, const std::string& path,
                                  const ScannedFile& seen)
{
    TrashCandidate candidate{ReachEntryBelow(root, path), {}};
    const ReachedEntry& entry = candidate.entry;
    if (entry.Failure() == ReachFailure::Gone) {
        candidate.problem =
            QStringLiteral("The file %1 is no longer there; the totals stay as they are.")
                .arg(Shown(path));
    } else if (entry.Failure() == ReachFailure::Failed) {
        candidate.problem =
            QStringLiteral("The file %1 cannot be reached (%2); it was not moved.")
                .arg(Shown(path), QString::fromLocal8Bit(std::strerror(entry.Error())));
    } else if (entry.Failure() == ReachFailure::Changed || !SameAsSeen(entry.Status(), seen)) {
        candidate.problem = FileChanged(path);
    }
    return candidate;
}

TrashCandidate CheckFolderUnchanged(const std::string& root, const std::string& folder)
{
    TrashCandidate candidate{ReachEntryBelow(root, folder), {}};
    const ReachedEntry& entry = candidate.entry;
    // Reached() comes first, so the status is read only for an entry that was reached.
    const bool notAFolder =
        entry.Reached() && !IsRootEntry(root, folder) && !S_ISDIR(entry.Status().st_mode);
    if (entry.Failure() == ReachFailure::Changed || notAFolder)
        candidate.problem = QStringLiteral(
                                "The folder %1 has changed since the scan; it was not "
                                "moved. Scan its folder again to see it as it is now.")
                                .arg(Shown(folder));
    return candidate;
}
