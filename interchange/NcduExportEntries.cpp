// SPDX-License-Identifier: GPL-3.0-or-later

#include "interchange/NcduExportEntries.h"

#include "engine/ClusterSize.h"

// Takes what a record needs from lstat's answer. A negative size becomes 0, since the cast would
// turn it into a huge one; blocks stay a count until RecordOf makes bytes of them.
ExportMeta MetaOf(std::string name, const struct stat& st)
{
    ExportMeta m;
    m.name = std::move(name);
    m.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    m.blocks = static_cast<uint64_t>(st.st_blocks);
    m.ino = st.st_ino;
    m.nlink = st.st_nlink;
    m.dev = st.st_dev;
    m.uid = st.st_uid;
    m.gid = st.st_gid;
    m.mode = st.st_mode;
    m.mtime = st.st_mtim.tv_sec;
    return m;
}

// The name is passed apart from the meta, so AppendHeldEntry can leave the meta's own name empty.
NcduRecord RecordOf(const ExportMeta& m, std::string_view name)
{
    NcduRecord r;
    r.name = name;
    r.asize = m.size;
    r.dsize = BlocksToBytes(m.blocks);
    r.extended = true;
    r.uid = m.uid;
    r.gid = m.gid;
    r.mode = m.mode;
    r.mtime = m.mtime;
    // A folder's link count says nothing of hard links to it: on many file systems each
    // subfolder's ".." raises it.
    if (!S_ISDIR(m.mode)) {
        r.notRegular = !S_ISREG(m.mode);
        if (m.nlink > 1) {
            r.hardLink = true;
            r.ino = m.ino;
            r.nlink = m.nlink;
        }
    }
    return r;
}

// The false for a folder keeps Export::File from counting it among the files.
bool AppendHeldEntry(std::string& held, const char* name, const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) {
        AppendExcludedFolder(held, name, st, "otherfs");
        return false;
    }
    held += ",\n";
    AppendNcduInfo(held, RecordOf(MetaOf({}, st), name));
    return true;
}

void AppendExcludedFolder(std::string& held, const char* name, const struct stat& st,
                          const char* why)
{
    held += ",\n";
    NcduRecord r;
    r.name = name;
    r.writeDev = true;
    r.dev = st.st_dev;
    r.excluded = why;
    held += '[';
    AppendNcduInfo(held, r);
    held += ']';
}

NcduRecord FolderRecord(const ExportMeta& self, bool top, bool readError, bool otherDevice)
{
    NcduRecord info = RecordOf(self, self.name);
    // Below a folder without a dev of its own, a reader takes over the parent's, as
    // ImportSink::ChildFrame does.
    info.writeDev = top || otherDevice;
    info.dev = self.dev;
    info.readError = readError;
    return info;
}
