// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The bytes of a scan file, decompressed on the way when the file is gzip or zstd data (told by
// its first bytes, never by its name).
//
// Call order: Open, then Read until it returns 0 (the end) or -1 (Error() says why). One thread;
// nothing is shared. Memory is two fixed buffers whatever the size of the file.
//
// A file whose data expands far beyond what any scan compresses to (more than kMaxExpansion
// times its compressed size once past kExpansionGrace bytes) is refused as a compression bomb,
// so that a small file cannot keep the reader busy for hours.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

enum class ScanFileCompression { None, Gzip, Zstd };

class ScanFileInput {
public:
    static constexpr uint64_t kMaxExpansion = 200;
    static constexpr uint64_t kExpansionGrace = 64ull << 20;

    ScanFileInput();
    ~ScanFileInput();
    ScanFileInput(const ScanFileInput&) = delete;
    ScanFileInput& operator=(const ScanFileInput&) = delete;

    // `path` "-" reads standard input. False (with Error()) when the file cannot be opened.
    bool Open(const std::string& path);
    // Up to `capacity` decompressed bytes; 0 at the end of the data, -1 on an error.
    ssize_t Read(char* buffer, size_t capacity);

    ScanFileCompression Compression() const { return m_compression; }
    const std::string& Error() const { return m_error; }
    // Bytes read from the file so far (compressed bytes for compressed files).
    uint64_t FileBytesRead() const { return m_fileBytes; }

private:
    struct Decoder;

    bool FillRaw();
    ssize_t ReadPlain(char* buffer, size_t capacity);
    ssize_t ReadGzip(char* buffer, size_t capacity);
    ssize_t ReadZstd(char* buffer, size_t capacity);
    bool CheckExpansion();
    ssize_t Fail(std::string message);

    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_eof = false;
    ScanFileCompression m_compression = ScanFileCompression::None;
    std::unique_ptr<char[]> m_raw;
    size_t m_rawBegin = 0;
    size_t m_rawEnd = 0;
    uint64_t m_fileBytes = 0;
    uint64_t m_produced = 0;
    std::unique_ptr<Decoder> m_decoder;
    std::string m_error;
};
