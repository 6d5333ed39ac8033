// SPDX-License-Identifier: GPL-3.0-or-later

#include "interchange/ScanFileInput.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace {

// Both the size of the buffer for undecoded file bytes and the most that one read call can bring
// in.
constexpr size_t kRawBufferSize = 256 * 1024;

// The size is compared first, so that memcmp never looks past the bytes that were read; a file
// shorter than the magic simply does not match.
bool StartsWith(const char* data, size_t size, const unsigned char* magic, size_t magicSize)
{
    return size >= magicSize && std::memcmp(data, magic, magicSize) == 0;
}

}  // namespace

// Holds the state of whichever decompressor Open picked; for plain data it stays unused.
struct ScanFileInput::Decoder {
    z_stream gzip{};
    // Set only after inflateInit2 succeeded, so that the destructor does not end a stream that was
    // never set up.
    bool gzipStarted = false;
    // True between the end of one gzip member and the first byte of the next. The end of the file
    // is a proper end only in this state.
    bool gzipMemberEnded = false;
    ZSTD_DStream* zstd = nullptr;
    // What ZSTD_decompressStream last returned: 0 once a frame is fully decoded and flushed,
    // otherwise more is expected.
    size_t zstdLastResult = 0;

    ~Decoder()
    {
        if (gzipStarted) inflateEnd(&gzip);
        if (zstd) ZSTD_freeDStream(zstd);
    }
};

ScanFileInput::ScanFileInput() : m_raw(new char[kRawBufferSize]) {}

// Defined here, where Decoder is a complete type, because the unique_ptr member has to delete it.
// Standard input is left open, as it was not opened by this object.
ScanFileInput::~ScanFileInput()
{
    if (m_ownsFd && m_fd >= 0) close(m_fd);
}

bool ScanFileInput::Open(const std::string& path)
{
    if (path == "-") {
        m_fd = STDIN_FILENO;
    } else {
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = std::strerror(errno);
            return false;
        }
        m_ownsFd = true;
    }
    // Enough of the start to tell the kind of data (a pipe may give it in pieces).
    while (m_rawEnd < 4 && !m_eof)
        if (!FillRaw()) return false;
    // The bytes examined stay in m_raw and are decoded by the first Read, so nothing has to be
    // rewound, which a pipe could not do. An empty or very short file matches neither magic and is
    // read as plain data.
    static const unsigned char kGzip[] = {0x1f, 0x8b};
    static const unsigned char kZstd[] = {0x28, 0xb5, 0x2f, 0xfd};
    m_decoder = std::make_unique<Decoder>();
    if (StartsWith(m_raw.get(), m_rawEnd, kGzip, sizeof kGzip)) {
        m_compression = ScanFileCompression::Gzip;
        // 15 + 16: a gzip wrapper with the largest window.
        if (inflateInit2(&m_decoder->gzip, 15 + 16) != Z_OK) {
            m_error = "cannot start the gzip decoder";
            return false;
        }
        m_decoder->gzipStarted = true;
    } else if (StartsWith(m_raw.get(), m_rawEnd, kZstd, sizeof kZstd)) {
        m_compression = ScanFileCompression::Zstd;
        m_decoder->zstd = ZSTD_createDStream();
        if (!m_decoder->zstd || ZSTD_isError(ZSTD_initDStream(m_decoder->zstd))) {
            m_error = "cannot start the zstd decoder";
            return false;
        }
    }
    return true;
}

// Appends what the file gives to the raw buffer (moving unread bytes to its start first).
bool ScanFileInput::FillRaw()
{
    // There must be free room in the buffer: with none, read would be asked for 0 bytes, return 0
    // and be taken for the end of the file. The callers refill only an empty buffer, or one with
    // under 4 bytes in Open.
    if (m_rawBegin > 0) {
        std::memmove(m_raw.get(), m_raw.get() + m_rawBegin, m_rawEnd - m_rawBegin);
        m_rawEnd -= m_rawBegin;
        m_rawBegin = 0;
    }
    for (;;) {
        const ssize_t n = read(m_fd, m_raw.get() + m_rawEnd, kRawBufferSize - m_rawEnd);
        if (n > 0) {
            m_rawEnd += static_cast<size_t>(n);
            m_fileBytes += static_cast<uint64_t>(n);
            return true;
        }
        if (n == 0) {
            // The end also returns true, so callers must look at m_eof or at the buffer to see
            // whether anything was added.
            m_eof = true;
            return true;
        }
        if (errno == EINTR) continue;
        m_error = std::strerror(errno);
        return false;
    }
}

// Stores the message and returns -1, so that a decoder can fail in one statement. As Read tests
// m_error first, the failure is permanent.
ssize_t ScanFileInput::Fail(std::string message)
{
    m_error = std::move(message);
    return -1;
}

// The capacity must be above 0, since a result of 0 stands for the end. Plain data may come in
// short pieces while the decoders try to fill the buffer, so a short count does not mean the end.
ssize_t ScanFileInput::Read(char* buffer, size_t capacity)
{
    if (!m_error.empty()) return -1;
    ssize_t n = 0;
    switch (m_compression) {
    case ScanFileCompression::None: n = ReadPlain(buffer, capacity); break;
    case ScanFileCompression::Gzip: n = ReadGzip(buffer, capacity); break;
    case ScanFileCompression::Zstd: n = ReadZstd(buffer, capacity); break;
    }
    if (n > 0) {
        m_produced += static_cast<uint64_t>(n);
        // The bytes just decoded are already in the caller's buffer, but -1 tells the caller not
        // to use them.
        if (!CheckExpansion()) return -1;
    }
    return n;
}

bool ScanFileInput::CheckExpansion()
{
    if (m_compression == ScanFileCompression::None || m_produced <= kExpansionGrace) return true;
    // Dividing the output avoids an overflow from multiplying the input. At 100,000,000 bytes
    // produced, at least 500,000 must have been read from the file. m_fileBytes includes bytes
    // buffered but not yet decoded, which makes the limit slightly looser.
    if (m_produced / kMaxExpansion <= m_fileBytes) return true;
    m_error = "the " + std::string(m_compression == ScanFileCompression::Gzip ? "gzip" : "zstd") +
              " data expands more than " + std::to_string(kMaxExpansion) +
              " times (a compression bomb, not a scan)";
    return false;
}

ssize_t ScanFileInput::ReadPlain(char* buffer, size_t capacity)
{
    if (m_rawBegin == m_rawEnd) {
        if (m_eof) return 0;
        m_rawBegin = m_rawEnd = 0;
        if (!FillRaw()) return -1;
        // FillRaw succeeded without adding anything, so this is the end of the file.
        if (m_rawBegin == m_rawEnd) return 0;
    }
    const size_t n = std::min(capacity, m_rawEnd - m_rawBegin);
    std::memcpy(buffer, m_raw.get() + m_rawBegin, n);
    m_rawBegin += n;
    return static_cast<ssize_t>(n);
}

ssize_t ScanFileInput::ReadGzip(char* buffer, size_t capacity)
{
    z_stream& z = m_decoder->gzip;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(std::min<size_t>(capacity, 1u << 30));
    while (z.avail_out > 0) {
        // Input is fetched only when all of it is used up. The continue rechecks the buffer, as
        // the refill may have met the end instead of data.
        if (m_rawBegin == m_rawEnd) {
            if (m_eof) break;
            if (!FillRaw()) return -1;
            continue;
        }
        // Tested only when more bytes are there, so a file that stops right after a member keeps
        // the flag and is not reported as cut short.
        if (m_decoder->gzipMemberEnded) {
            // Another member follows (concatenated gzip files are one stream).
            inflateReset(&z);
            m_decoder->gzipMemberEnded = false;
        }
        z.next_in = reinterpret_cast<Bytef*>(m_raw.get() + m_rawBegin);
        z.avail_in = static_cast<uInt>(m_rawEnd - m_rawBegin);
        const int result = inflate(&z, Z_NO_FLUSH);
        // inflate lowers avail_in by what it used; the rest stays for the next round. With
        // m_rawEnd at 1000 and 200 bytes left over, reading goes on at 800.
        m_rawBegin = m_rawEnd - z.avail_in;
        if (result == Z_STREAM_END) {
            m_decoder->gzipMemberEnded = true;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            return Fail(std::string("the gzip data is damaged (") + (z.msg ? z.msg : "error") +
                        ")");
        }
    }
    const size_t produced = capacity - z.avail_out;
    // Only a call that produced nothing reports the cut. Bytes decoded just before it are returned
    // first, and the next Read gives the error.
    if (produced == 0 && m_eof && m_rawBegin == m_rawEnd && !m_decoder->gzipMemberEnded)
        return Fail("the gzip data is cut short");
    return static_cast<ssize_t>(produced);
}

ssize_t ScanFileInput::ReadZstd(char* buffer, size_t capacity)
{
    ZSTD_outBuffer out{buffer, capacity, 0};
    while (out.pos < out.size) {
        if (m_rawBegin == m_rawEnd) {
            if (m_eof) break;
            if (!FillRaw()) return -1;
            continue;
        }
        // The view starts at the first unused byte, with its own position at 0, so in.pos
        // afterwards is exactly the number of bytes used.
        ZSTD_inBuffer in{m_raw.get() + m_rawBegin, m_rawEnd - m_rawBegin, 0};
        const size_t result = ZSTD_decompressStream(m_decoder->zstd, &out, &in);
        m_rawBegin += in.pos;
        if (ZSTD_isError(result))
            return Fail(std::string("the zstd data is damaged (") + ZSTD_getErrorName(result) +
                        ")");
        // Kept across calls, because the end of the file may be noticed in a later Read that
        // decodes nothing. A following frame needs no reset here; the same stream goes on with it.
        m_decoder->zstdLastResult = result;
    }
    // A result above 0 at the end of the file: the last frame is incomplete.
    if (out.pos == 0 && m_eof && m_rawBegin == m_rawEnd && m_decoder->zstdLastResult != 0)
        return Fail("the zstd data is cut short");
    return static_cast<ssize_t>(out.pos);
}
