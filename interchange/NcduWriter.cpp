// SPDX-License-Identifier: GPL-3.0-or-later

#include "interchange/NcduWriter.h"

#include <cerrno>
#include <charconv>

namespace {

// Serialises a folder tree as ncdu JSON into one memory buffer, which goes to the output stream
// whenever it reaches this size. Calls must follow document order: Begin, then the top Folder with
// its entries and nested folders, an EndFolder for each Folder, then Finish. Write failures don't
// interrupt the calls; the first one is kept in m_errno and shows in the result of Finish.
constexpr size_t kBufferSize = 1 << 20;

void AppendNumber(std::string& out, uint64_t value)
{
    // 24 characters hold the longest 64-bit value, 20 digits; to_chars adds no terminator, so the
    // length comes from its end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

void AppendSigned(std::string& out, int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

// Starts with a comma, so a member must already precede it in the object; the key is not escaped.
void AppendKey(std::string& out, std::string_view key, uint64_t value)
{
    out += ",\"";
    out += key;
    out += "\":";
    AppendNumber(out, value);
}

}  // namespace

// Copies unescaped runs whole: `plain` marks the start of the run not yet written. Bytes from 0x80
// up pass unchanged, so names that aren't valid UTF-8 survive.
void AppendNcduString(std::string& out, std::string_view bytes)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(bytes.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out.append(bytes.data() + plain, bytes.size() - plain);
    out += '"';
}

void AppendNcduInfo(std::string& out, const NcduRecord& r)
{
    out += "{\"name\":";
    AppendNcduString(out, r.name);
    // Zero sizes are left out, since a missing field reads back as 0.
    if (r.asize) AppendKey(out, "asize", r.asize);
    if (r.dsize) AppendKey(out, "dsize", r.dsize);
    if (r.writeDev) AppendKey(out, "dev", r.dev);
    if (r.hardLink) {
        AppendKey(out, "ino", r.ino);
        out += ",\"hlnkc\":true";
        AppendKey(out, "nlink", r.nlink);
    }
    if (r.extended) {
        AppendKey(out, "uid", r.uid);
        AppendKey(out, "gid", r.gid);
        AppendKey(out, "mode", r.mode);
        out += ",\"mtime\":";
        // Times before 1970 are written as 0.
        AppendSigned(out, r.mtime < 0 ? 0 : r.mtime);
    }
    if (r.readError) out += ",\"read_error\":true";
    if (r.notRegular) out += ",\"notreg\":true";
    if (!r.excluded.empty()) {
        out += ",\"excluded\":";
        AppendNcduString(out, r.excluded);
    }
    out += '}';
}

NcduWriter::NcduWriter(std::ostream& out) : m_out(out)
{
    // The spare 64 KiB lets the record that crosses the flush limit fit, as a rule, without
    // reallocating.
    m_buffer.reserve(kBufferSize + 64 * 1024);
}

void NcduWriter::Begin(std::string_view progver, int64_t timestamp, std::string_view host)
{
    m_buffer += "[1,2,{\"progname\":\"kestova-scan\",\"progver\":";
    AppendNcduString(m_buffer, progver);
    m_buffer += ",\"timestamp\":";
    AppendSigned(m_buffer, timestamp);
    if (!host.empty()) {
        m_buffer += ",\"host\":";
        AppendNcduString(m_buffer, host);
    }
    m_buffer += '}';
    m_firstInFolder = false;
}

// The folder's own info object comes first in its array, so even its first entry needs a comma:
// [{a},\n{b}].
void NcduWriter::Separate()
{
    if (!m_firstInFolder) m_buffer += ",\n";
    m_firstInFolder = false;
}

void NcduWriter::Folder(const NcduRecord& info)
{
    Separate();
    m_buffer += '[';
    AppendNcduInfo(m_buffer, info);
    FlushIfFull();
}

void NcduWriter::Entry(const NcduRecord& info)
{
    Separate();
    AppendNcduInfo(m_buffer, info);
    FlushIfFull();
}

void NcduWriter::EndFolder()
{
    m_buffer += ']';
    m_firstInFolder = false;
    FlushIfFull();
}

// Adds no separator, so the text must bring its own commas.
void NcduWriter::Raw(std::string_view text)
{
    if (m_buffer.size() + text.size() > kBufferSize) Flush();
    if (text.size() >= kBufferSize) {
        // Overwriting loses nothing: the check above has already flushed any pending bytes.
        m_buffer = text;
        Flush();
        return;
    }
    m_buffer += text;
}

bool NcduWriter::Finish()
{
    // Closes the outer array opened by Begin, not a folder.
    m_buffer += "]\n";
    Flush();
    if (m_errno == 0) {
        errno = 0;
        m_out.flush();
        if (!m_out) m_errno = errno ? errno : EIO;
    }
    return m_errno == 0;
}

void NcduWriter::FlushIfFull()
{
    if (m_buffer.size() >= kBufferSize) Flush();
}

void NcduWriter::Flush()
{
    if (m_errno == 0 && !m_buffer.empty()) {
        // Clearing errno keeps an older error from being reported; EIO stands in when the stream
        // sets none.
        errno = 0;
        m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        if (m_out) m_written += m_buffer.size();
        else m_errno = errno ? errno : EIO;
    }
    // Cleared even after a failure, so memory stays bounded while later output is dropped.
    m_buffer.clear();
}
