// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Writes the ncdu JSON export format (version 1.2, extended mode) to a stream through one
// fixed buffer, so that memory does not grow with the data written.
//
// Names are written as the bytes they are: only '"', '\' and control characters are escaped,
// as ncdu does, so that names that are not valid UTF-8 survive. Keys within an info object
// follow ncdu's order (name, asize, dsize, dev, ino, hlnkc, nlink, uid, gid, mode, mtime, ...).
//
// Call order: Begin, then Folder / Entry / EndFolder nested as the tree is (the first Folder is
// the top folder, whose name is its path), then Finish. One thread.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// One entry as written; zero and false fields are left out.
struct NcduRecord {
    std::string_view name;
    uint64_t asize = 0;
    uint64_t dsize = 0;
    bool writeDev = false;
    uint64_t dev = 0;
    // ino, hlnkc and nlink, for files with several links.
    bool hardLink = false;
    uint64_t ino = 0;
    uint64_t nlink = 0;
    bool extended = false;  // uid, gid, mode, mtime
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint32_t mode = 0;
    int64_t mtime = 0;
    bool readError = false;
    bool notRegular = false;
    std::string_view excluded;  // "otherfs", "pattern", ...: not read
};

// Appends `bytes` as a JSON string (with its quotes).
void AppendNcduString(std::string& out, std::string_view bytes);
// Appends one info object.
void AppendNcduInfo(std::string& out, const NcduRecord& record);

class NcduWriter {
public:
    explicit NcduWriter(std::ostream& out);
    NcduWriter(const NcduWriter&) = delete;
    NcduWriter& operator=(const NcduWriter&) = delete;

    void Begin(std::string_view progver, int64_t timestamp, std::string_view host);
    void Folder(const NcduRecord& info);
    void Entry(const NcduRecord& info);
    void EndFolder();
    // Entries already made with AppendNcduInfo, each preceded by ",\n", after a Folder.
    void Raw(std::string_view text);
    // Writes what is left; false if any write failed (Error() says why).
    bool Finish();

    bool Failed() const { return m_errno != 0; }
    int Error() const { return m_errno; }
    uint64_t BytesWritten() const { return m_written; }

private:
    void Separate();
    void FlushIfFull();
    void Flush();

    std::ostream& m_out;
    std::string m_buffer;
    uint64_t m_written = 0;
    int m_errno = 0;
    bool m_firstInFolder = true;
};
