// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A streaming reader of the ncdu JSON export format (major version 1):
//
//   [1, <minor>, {metadata}, [{info of the top folder}, entry, entry, ...]]
//
// where an entry is a folder (an array: its info object, then its entries) or anything else
// (an info object). The reader never holds the document: it reads the bytes in fixed chunks and
// hands each info object to a sink as soon as it is complete, so memory is the chunk, one name
// and the depth of the folder being read.
//
// Names are bytes: the file may hold bytes that are not valid UTF-8, and they are passed on as
// they are; \uXXXX escapes (surrogate pairs included) are decoded to UTF-8. Everything else is
// strict JSON (RFC 8259): keys are UTF-8 without control bytes, numbers have no leading zeros,
// and a key whose value the reader takes (name, asize, dsize, dev, ino, nlink, items, mtime and
// the flags) given twice in one info object is refused, as its two values would disagree.
// Unknown keys and their values are skipped, whatever valid JSON they hold.
//
// Limits (a file past them is refused, never a crash or an endless read): strings of at most
// kMaxString bytes, folders nested at most kMaxDepth deep, skipped values nested at most
// kMaxSkipDepth deep, numbers of at most 64 characters; sizes are whole numbers from 0 to
// 2^63 - 1.
//
// Call order: ReadNcdu calls Begin once, then Folder / Entry / EndFolder in document order
// (each Folder is matched by one EndFolder), and nothing after a failure. One thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One info object. Fields the file leaves out are 0 / false / empty.
struct NcduInfo {
    std::string_view name;  // valid until the sink returns
    uint64_t asize = 0;
    uint64_t dsize = 0;
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint64_t nlink = 0;
    uint64_t items = 0;  // folders of some gdu versions: entries below the folder
    bool hasDev = false;
    bool hasAsize = false;
    bool hasItems = false;
    bool hardLink = false;  // hlnkc
    bool readError = false;
    bool notRegular = false;  // notreg
    bool excluded = false;
    std::string_view excludedReason;  // "pattern", "otherfs", "othfs", "kernfs", "frmlnk", ...
    bool hasMtime = false;
    int64_t mtimeSeconds = 0;
    uint32_t mtimeNanoseconds = 0;
};

struct NcduHeader {
    uint64_t majorVersion = 0;
    uint64_t minorVersion = 0;
    std::string progname;
    std::string progver;
    std::string host;  // "host" or "hostname" in the metadata, when a writer gives one
    bool hasTimestamp = false;
    int64_t timestamp = 0;  // seconds since 1970 (UTC)
};

// What the reader calls. A non-empty return is an error: the reader stops and reports it at the
// offset of the entry concerned.
class NcduSink {
public:
    virtual ~NcduSink() = default;
    virtual std::string Begin(const NcduHeader& header) = 0;
    // A folder's info; its entries follow, then EndFolder. The first call is the top folder,
    // whose name is a path.
    virtual std::string Folder(const NcduInfo& info) = 0;
    virtual std::string Entry(const NcduInfo& info) = 0;
    virtual std::string EndFolder() = 0;
};

struct NcduReadResult {
    bool ok = false;
    uint64_t offset = 0;  // of the (decompressed) data, where the error was found
    std::string message;  // empty when ok
};

inline constexpr size_t kNcduMaxString = 1u << 20;
inline constexpr size_t kNcduMaxDepth = 65536;
inline constexpr size_t kNcduMaxSkipDepth = 256;

// `read` fills a buffer and returns the bytes given, 0 at the end, -1 on an error (then
// `readError` says why).
using NcduByteSource = std::function<long(char* buffer, size_t capacity)>;

NcduReadResult ReadNcdu(const NcduByteSource& read, const std::function<std::string()>& readError,
                        NcduSink& sink);

// Reads a file (gzip or zstd data too, told by their first bytes); "-" is standard input.
// Messages name the file and the byte offset.
NcduReadResult ReadNcduFile(const std::string& path, NcduSink& sink);
