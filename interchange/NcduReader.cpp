// SPDX-License-Identifier: GPL-3.0-or-later

#include "interchange/NcduReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "interchange/ScanFileInput.h"

namespace {

// Reads an ncdu JSON export as a stream and hands its header, folders and entries to a sink in the
// order of the text, without building a tree. Bytes come through one buffer that Refill replaces;
// Peek and Get sit on it, the string and number readers on those, then ReadInfo for one entry and
// ReadFolders for the nesting. The first failure, from the source, the text or the sink, is kept
// with its byte offset, and each level then returns false up to Run. What was passed to the sink
// before a failure is not taken back.
constexpr size_t kChunkSize = 256 * 1024;
// Bounds the text copied into a Number, so a number can be gathered across a refill without
// allocating; a 65th character is refused.
constexpr size_t kMaxNumberLength = 64;
// Sizes stop at the largest signed 64-bit value although they are held unsigned; the counts read
// by ReadCount may use the full unsigned range.
constexpr uint64_t kMaxSize = static_cast<uint64_t>(INT64_MAX);
// Times beyond about year 33,000 cannot be file times.
constexpr uint64_t kMaxTimeSeconds = 1000000000000ull;

// `c` must be a byte value, not the -1 that Peek gives at the end; callers test for that first. A
// space falls outside the quoted range, so it shows as "byte 0x20" rather than as an invisible
// character between quotes.
std::string DescribeByte(int c)
{
    if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    static const char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[(c >> 4) & 15] + kHex[c & 15];
}

// Picks the shortest form by range: 0xe9 gives the two bytes c3 a9, and 0x20ac the three bytes e2
// 82 ac. Surrogates are not checked here, so callers must have joined or refused them, as
// ReadEscape does.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF). Keys must be: only names may hold raw bytes.
bool IsUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80) continue;
        size_t more = 0;
        // Only the second byte has a range that depends on the first. After e0 it starts at a0,
        // which shuts out overlong forms; after ed it ends at 9f, which shuts out surrogates; f0
        // and f4 do the same for overlong four-byte forms and for the upper limit.
        unsigned low = 0x80, high = 0xbf;  // the range of the second byte
        if (c >= 0xc2 && c <= 0xdf)
            more = 1;
        else if (c == 0xe0)
            more = 2, low = 0xa0;
        else if (c == 0xed)
            more = 2, high = 0x9f;
        else if (c >= 0xe1 && c <= 0xef)
            more = 2;
        else if (c == 0xf0)
            more = 3, low = 0x90;
        else if (c >= 0xf1 && c <= 0xf3)
            more = 3;
        else if (c == 0xf4)
            more = 3, high = 0x8f;
        else
            return false;
        // The length test must come first: it keeps the reads of *p, and those in the loop below,
        // inside the text when a sequence is cut off at its end.
        if (static_cast<size_t>(end - p) < more || *p < low || *p > high) return false;
        for (size_t i = 1; i < more; ++i)
            if (p[i] < 0x80 || p[i] > 0xbf) return false;
        p += more;
    }
    return true;
}

// A JSON number as read: sign, whole part, the digits after the point, the exponent.
struct Number {
    bool negative = false;
    // Once this is set, `whole` has wrapped around and must not be used as a value.
    bool overflow = false;  // the whole part does not fit 64 bits
    uint64_t whole = 0;
    // Views the digits inside this object's own `text`, so a copied Number would still point into
    // the one it was copied from. It is passed by reference for that reason.
    std::string_view fraction;
    bool hasExponent = false;
    // One byte more than the longest number, for the closing zero that strtod and the error
    // messages rely on.
    char text[kMaxNumberLength + 1];
};

// ReadInfo uses each value's position as a bit number in a 32-bit mask, so the list must stay
// within 32 values.
enum class Key { Other, Name, Asize, Dsize, Dev, Ino, Nlink, Items, Hlnkc, ReadError, NotReg,
                 Mtime, Excluded, Ignored };

// The keys the reader takes a value from: one of them twice in an entry is refused, as the
// two values would disagree on what the entry counts.
constexpr bool IsCounted(Key key)
{
    return key != Key::Other && key != Key::Ignored;
}

// Serves one read: the buffer position, the end-of-source mark and the first error are never
// reset, so Run is meant to be called once. The source, its error function and the sink are held
// by reference and must outlive the parser.
class Parser {
public:
    Parser(const NcduByteSource& read, const std::function<std::string()>& readError,
           NcduSink& sink)
        : m_read(read), m_readError(readError), m_sink(sink), m_buffer(new char[kChunkSize])
    {
        m_p = m_end = m_buffer.get();
    }

    NcduReadResult Run()
    {
        NcduReadResult result;
        result.ok = ReadDocument();
        if (!result.ok) {
            result.offset = m_errorOffset;
            result.message = m_error;
        }
        return result;
    }

private:
    // ---- bytes ----

    int Peek()
    {
        // The byte is returned as unsigned, so 0xff becomes 255 and cannot be mistaken for the -1
        // that stands for no more data. That -1 covers a failed read too; m_sourceError tells the
        // two apart.
        if (m_p == m_end && !Refill()) return -1;
        return static_cast<unsigned char>(*m_p);
    }
    // After a Get that returned a byte, m_p is past the start of the buffer, so a caller may step
    // back once with --m_p to put an error on that byte. After -1 nothing was taken, hence the `c
    // >= 0` tests before each such step.
    int Get()
    {
        const int c = Peek();
        if (c >= 0) ++m_p;
        return c;
    }
    // Counts from the start of the stream, not of the buffer, so an offset saved before a refill
    // stays right after it.
    uint64_t Offset() const { return m_base + static_cast<uint64_t>(m_p - m_buffer.get()); }

    // Call only when the buffer is used up: it overwrites it, and every pointer or view into the
    // old bytes then refers to other data. The base moves on before the read, so Offset stays
    // correct even when nothing more arrives.
    bool Refill()
    {
        if (m_sourceDone) return false;
        m_base += static_cast<uint64_t>(m_end - m_buffer.get());
        m_p = m_end = m_buffer.get();
        const long n = m_read(m_buffer.get(), kChunkSize);
        if (n <= 0) {
            // Set for the end of the data and for a failure alike, so the source is not called
            // again after either.
            m_sourceDone = true;
            if (n < 0) m_sourceError = m_readError ? m_readError() : "cannot read the data";
            // A non-empty m_sourceError is the only sign of a failed read, so an error function
            // that returns no text must still leave something here. Otherwise the failure would
            // pass for the end of the data.
            if (n < 0 && m_sourceError.empty()) m_sourceError = "cannot read the data";
            return false;
        }
        m_end = m_buffer.get() + n;
        return true;
    }

    void SkipSpace()
    {
        for (;;) {
            while (m_p < m_end) {
                const char c = *m_p;
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
                ++m_p;
            }
            if (!Refill()) return;
        }
    }

    // ---- errors ----

    bool Fail(std::string message) { return FailAt(Offset(), std::move(message)); }
    bool FailAt(uint64_t offset, std::string message)
    {
        // The first message wins. Inner readers can thus report the exact cause, and an outer one
        // may call FailAt again on its way out without hiding it: a bad hex digit in a low
        // surrogate keeps its own message.
        if (m_error.empty()) {
            m_errorOffset = offset;
            m_error = std::move(message);
        }
        return false;
    }
    // What was found where `expected` should be.
    bool Unexpected(std::string_view expectedText)
    {
        const std::string expected(expectedText);
        // A failed read looks like the end of the data to Peek, so its cause is reported before
        // the file is called cut short.
        if (!m_sourceError.empty()) return Fail(m_sourceError);
        const int c = Peek();
        if (c < 0) return Fail("the data ends early (the file is cut short?): expected " + expected);
        return Fail("expected " + expected + ", found " + DescribeByte(c));
    }
    bool Expect(char c, const char* expected)
    {
        SkipSpace();
        if (Peek() != static_cast<unsigned char>(c)) return Unexpected(expected);
        ++m_p;
        return true;
    }
    bool SinkResult(uint64_t offset, std::string error)
    {
        // The sink signals failure by returning text; an empty string means go on. The offset is
        // passed in because the reader has often moved past the entry that the sink refused.
        if (error.empty()) return true;
        return FailAt(offset, std::move(error));
    }

    // ---- values ----

    // At the opening quote.
    bool ReadString(std::string& out)
    {
        ++m_p;
        out.clear();
        for (;;) {
            // Each round copies one run of ordinary bytes, so a string may cross any number of
            // refills. Bytes from 0x80 up pass through unchanged and unchecked; ReadKeyText adds
            // the UTF-8 test where one is wanted.
            if (m_p == m_end && !Refill()) return Unexpected("the end of a string");
            const char* start = m_p;
            while (m_p < m_end) {
                const auto c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++m_p;
            }
            out.append(start, static_cast<size_t>(m_p - start));
            // Checked after every run, including the empty run that follows an escape, so a string
            // made only of escapes is limited too. A closing quote is accepted only after this
            // test.
            if (out.size() > kNcduMaxString) return Fail("a string longer than 1 MiB");
            if (m_p == m_end) continue;
            const auto c = static_cast<unsigned char>(*m_p++);
            if (c == '"') return true;
            if (c != '\\') {
                --m_p;
                return Fail("a control character (" + DescribeByte(c) + ") inside a string");
            }
            if (!ReadEscape(out)) return false;
        }
    }

    bool ReadEscape(std::string& out)
    {
        // The backslash has just been consumed, so this is its offset. It marks the whole escape
        // in errors, however many of its characters were read before one proved wrong.
        const uint64_t at = Offset() - 1;
        const int c = Get();
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default:
            if (c < 0) return Unexpected("an escape");
            return FailAt(at, "an invalid escape \\" + std::string(1, static_cast<char>(c)));
        }
        uint32_t code = 0;
        if (!ReadHex4(code, at)) return false;
        if (code >= 0xdc00 && code <= 0xdfff)
            return FailAt(at, "an escaped low surrogate without its high surrogate");
        if (code >= 0xd800 && code <= 0xdbff) {
            uint32_t low = 0;
            if (Get() != '\\' || Get() != 'u' || !ReadHex4(low, at) || low < 0xdc00 ||
                low > 0xdfff)
                return FailAt(at, "an escaped high surrogate without its low surrogate");
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
        AppendUtf8(out, code);
        return true;
    }

    // Adds digits to what `code` already holds, so the caller must pass zero. The end of the data
    // leaves `digit` at -1 and fails like any other character that is not a hex digit.
    bool ReadHex4(uint32_t& code, uint64_t at)
    {
        for (int i = 0; i < 4; ++i) {
            const int c = Get();
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) return FailAt(at, "an invalid \\u escape (four hex digits expected)");
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    // Gathers every character that could belong to a number and leaves the grammar to
    // ParseNumberText, so "1-2" is refused as one bad number instead of being read as 1 with
    // something odd after it. `n` must be fresh, as its flags and whole part are only added to.
    bool ReadNumber(Number& n)
    {
        size_t length = 0;
        for (;;) {
            const int c = Peek();
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' ||
                  c == 'E'))
                break;
            if (length == kMaxNumberLength) return Fail("a number longer than 64 characters");
            n.text[length++] = static_cast<char>(c);
            ++m_p;
        }
        n.text[length] = 0;
        return ParseNumberText(n, length);
    }

    bool ParseNumberText(Number& n, size_t length)
    {
        const char* s = n.text;
        const char* end = s + length;
        // The text was just consumed in full, so stepping back by its length gives its first
        // character, even if a refill came in between.
        const uint64_t at = Offset() - length;
        if (s < end && *s == '-') n.negative = true, ++s;
        const char* digits = s;
        if (end - s > 1 && s[0] == '0' && s[1] >= '0' && s[1] <= '9')
            return FailAt(at, "a number with a leading zero: " + std::string(n.text));
        for (; s < end && *s >= '0' && *s <= '9'; ++s) {
            const uint64_t d = static_cast<uint64_t>(*s - '0');
            // Tests before multiplying. With 1844674407370955161 so far, a next digit 5 gives
            // exactly the 64-bit maximum and passes; a 6 lowers the quotient to
            // 1844674407370955160 and sets the flag.
            if (n.whole > (UINT64_MAX - d) / 10) n.overflow = true;
            n.whole = n.whole * 10 + d;
        }
        bool valid = s > digits;
        if (valid && s < end && *s == '.') {
            const char* fraction = ++s;
            while (s < end && *s >= '0' && *s <= '9') ++s;
            n.fraction = std::string_view(fraction, static_cast<size_t>(s - fraction));
            valid = !n.fraction.empty();
        }
        if (valid && s < end && (*s == 'e' || *s == 'E')) {
            n.hasExponent = true;
            if (++s < end && (*s == '+' || *s == '-')) ++s;
            const char* exponent = s;
            while (s < end && *s >= '0' && *s <= '9') ++s;
            valid = s > exponent;
        }
        // Also catches leftovers after a valid start, such as the second point in "1.2.3". A
        // length of zero means that no number character stood here at all.
        if (!valid || s != end)
            return FailAt(at, length ? "not a number: " + std::string(n.text) : "a value expected");
        return true;
    }

    // The common case, digits that end within the buffer: read in place. False (nothing
    // read) for anything else, which the general path then reads.
    bool ReadPlainDigits(uint64_t& value)
    {
        const char* p = m_p;
        // Nineteen digits are at most 9999999999999999999, which fits 64 bits, so the loop needs
        // no overflow test. A twentieth digit is seen below and sends the number to the general
        // path.
        const char* end = m_end - p > 19 ? p + 19 : m_end;
        uint64_t v = 0;
        while (p < end && *p >= '0' && *p <= '9') v = v * 10 + static_cast<uint64_t>(*p++ - '0');
        // Digits that reach the end of the buffer may continue in the next one, so they are not
        // taken here. This function never refills, which is what lets callers save m_p and restore
        // it.
        if (p == m_p || p == m_end) return false;
        if (*m_p == '0' && p - m_p > 1) return false;  // a leading zero: refused there
        const char c = *p;
        if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')
            return false;
        m_p = p;
        value = v;
        return true;
    }

    // A whole number for `key`, at most `max`.
    bool ReadWhole(const char* key, uint64_t max, uint64_t& value)
    {
        const char* start = m_p;  // the general path reads a number out of range again
        if (ReadPlainDigits(value)) {
            if (value <= max) return true;
            // Steps back so that ReadNumber sees the same digits again and the range error can
            // quote them.
            m_p = start;
        }
        const uint64_t at = Offset();
        Number n;
        if (!ReadNumber(n)) return false;
        if (n.hasExponent || !n.fraction.empty())
            return FailAt(at, std::string("\"") + key + "\" must be a whole number");
        // "-0" passes as zero; a minus sign is refused only before a non-zero whole part.
        if (n.negative && n.whole != 0)
            return FailAt(at, std::string("\"") + key + "\" is negative: " + n.text);
        if (n.overflow || n.whole > max)
            return FailAt(at, std::string("\"") + key + "\" is out of range: " + n.text);
        value = n.whole;
        return true;
    }

    bool ReadTime(NcduInfo& info)
    {
        uint64_t plain = 0;
        const char* start = m_p;
        if (ReadPlainDigits(plain)) {
            if (plain <= kMaxTimeSeconds) {
                info.mtimeSeconds = static_cast<int64_t>(plain);
                info.mtimeNanoseconds = 0;
                info.hasMtime = true;
                return true;
            }
            m_p = start;
        }
        const uint64_t at = Offset();
        Number n;
        if (!ReadNumber(n)) return false;
        double seconds = 0;
        if (n.hasExponent) {
            seconds = std::strtod(n.text, nullptr);
        } else {
            // An overflowed whole part becomes infinity, so that the range test below refuses it
            // instead of trusting the wrapped value.
            seconds = n.overflow ? HUGE_VAL : static_cast<double>(n.whole);
        }
        // Must come before the casts to int64_t, which are undefined for a double out of range.
        // Written as a negated <=, it would refuse a NaN too.
        if (!(std::fabs(seconds) <= static_cast<double>(kMaxTimeSeconds)))
            return FailAt(at, std::string("\"mtime\" is out of range: ") + n.text);
        int64_t whole = n.hasExponent ? static_cast<int64_t>(std::floor(std::fabs(seconds)))
                                      : static_cast<int64_t>(n.whole);
        uint32_t nanoseconds = 0;
        if (n.hasExponent) {
            // An exponent makes the time go through a double, so its fraction is only as exact as
            // that double; plain decimals keep their digits exactly in the branch below.
            nanoseconds = static_cast<uint32_t>((std::fabs(seconds) - static_cast<double>(whole)) * 1e9);
        } else {
            // The first digit counts tenths of a second: ".25" gives 2 * 100000000 + 5 * 10000000
            // = 250000000. The scale reaches zero after nine digits, and further ones are dropped,
            // not rounded.
            uint32_t scale = 100000000;
            for (size_t i = 0; i < n.fraction.size() && scale > 0; ++i, scale /= 10)
                nanoseconds += static_cast<uint32_t>(n.fraction[i] - '0') * scale;
        }
        const bool negative = n.hasExponent ? seconds < 0 : n.negative;
        // The nanoseconds must count forward from the whole second, so a negative time with a
        // fraction moves to the second before it. -0.5 becomes second -1 plus 500000000.
        if (negative && nanoseconds > 0) {  // -1.25 is 2 seconds back, then 0.75 forward
            whole += 1;
            nanoseconds = 1000000000 - nanoseconds;
        }
        info.mtimeSeconds = negative ? -whole : whole;
        info.mtimeNanoseconds = nanoseconds;
        info.hasMtime = true;
        return true;
    }

    // true, false or null (null as false).
    bool ReadFlag(const char* key, bool& value)
    {
        const int c = Peek();
        if (c == 't' || c == 'f' || c == 'n') {
            const uint64_t at = Offset();
            const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
            if (!ReadWord(word)) return FailAt(at, std::string("\"") + key + "\": not a value");
            value = c == 't';
            return true;
        }
        return Unexpected(std::string("true or false for \"") + key + "\"");
    }

    // Sets no error itself, so each caller reports the failure at the offset where the word began.
    // On a mismatch the bytes read so far stay consumed.
    bool ReadWord(std::string_view word)
    {
        for (char w : word)
            if (Get() != static_cast<unsigned char>(w)) return false;
        return true;
    }

    // Looks at one letter only; SkipNull then checks the whole word, so a value such as "nope"
    // without quotes is still refused.
    bool IsNull() { return Peek() == 'n'; }
    bool SkipNull()
    {
        const uint64_t at = Offset();
        if (!ReadWord("null")) return FailAt(at, "not a value");
        return true;
    }

    // Any JSON value, nested at most kNcduMaxSkipDepth deep.
    bool SkipValue(size_t depth)
    {
        SkipSpace();
        const int c = Peek();
        if (c == '"') return ReadString(m_scratch);
        if (c == '{' || c == '[') {
            // SkipValue and SkipContainer call each other, so this limit also bounds the call
            // stack. Callers inside an object start at depth 1, and the elements after the top
            // folder at 0.
            if (depth >= kNcduMaxSkipDepth)
                return Fail("values nested more than " + std::to_string(kNcduMaxSkipDepth) +
                            " deep");
            return SkipContainer(c == '{', depth);
        }
        if (c == 't') return ReadWordValue("true");
        if (c == 'f') return ReadWordValue("false");
        if (c == 'n') return ReadWordValue("null");
        if (c == '-' || (c >= '0' && c <= '9')) {
            Number n;
            return ReadNumber(n);
        }
        return Unexpected("a value");
    }

    bool ReadWordValue(std::string_view word)
    {
        const uint64_t at = Offset();
        if (!ReadWord(word)) return FailAt(at, "not a value (" + std::string(word) + "?)");
        return true;
    }

    bool SkipContainer(bool object, size_t depth)
    {
        const char close = object ? '}' : ']';
        ++m_p;
        SkipSpace();
        // An empty container is accepted only here. After a comma the loop demands another key or
        // value, so "[1,]" is refused.
        if (Peek() == static_cast<unsigned char>(close)) return ++m_p, true;
        for (;;) {
            if (object) {
                SkipSpace();
                if (Peek() != '"') return Unexpected("a key");
                if (!ReadKeyText(m_scratch) || !Expect(':', "':'")) return false;
            }
            if (!SkipValue(depth + 1)) return false;
            SkipSpace();
            const int c = Get();
            if (c == ',') continue;
            if (c == static_cast<unsigned char>(close)) return true;
            if (c >= 0) --m_p;
            return Unexpected(std::string("',' or '") + close + "'");
        }
    }

    // ---- the format ----

    bool ReadDocument()
    {
        // The order is fixed: major version, minor version, metadata, top folder. The sink gets
        // Begin once the metadata is complete and before any folder, so it can refuse the file
        // from its header alone.
        SkipSpace();
        if (Peek() != '[')
            return Unexpected("'[' (the start of an ncdu JSON export)");
        ++m_p;
        NcduHeader header;
        if (!ReadVersion(header) || !ReadMetadata(header)) return false;
        if (!SinkResult(Offset(), m_sink.Begin(header))) return false;
        if (!Expect(',', "',' and the top folder")) return false;
        SkipSpace();
        if (Peek() != '[') return Unexpected("the top folder (an array)");
        if (!ReadFolders()) return false;
        // Later minor versions may add elements: skipped.
        for (;;) {
            SkipSpace();
            if (Peek() != ',') break;
            ++m_p;
            if (!SkipValue(0)) return false;
        }
        if (!Expect(']', "']' (the end of the export)")) return false;
        SkipSpace();
        if (Peek() >= 0) return Unexpected("the end of the data");
        // A read that fails after the last bracket looks like a proper end to Peek; without this
        // test such a file would be reported as read in full.
        if (!m_sourceError.empty()) return Fail(m_sourceError);
        return true;
    }

    bool ReadVersion(NcduHeader& header)
    {
        SkipSpace();
        if (!(Peek() >= '0' && Peek() <= '9')) return Unexpected("the major version number");
        const uint64_t at = Offset();
        // Any 64-bit number is let through here so that the next test can name the version it
        // refuses.
        if (!ReadWhole("major version", UINT64_MAX, header.majorVersion)) return false;
        if (header.majorVersion != 1)
            return FailAt(at, "format version " + std::to_string(header.majorVersion) +
                                  " is not supported (only version 1 is)");
        if (!Expect(',', "',' and the minor version")) return false;
        SkipSpace();
        if (!(Peek() >= '0' && Peek() <= '9')) return Unexpected("the minor version number");
        if (!ReadWhole("minor version", 10000, header.minorVersion)) return false;
        return Expect(',', "',' and the metadata");
    }

    bool ReadMetadata(NcduHeader& header)
    {
        SkipSpace();
        if (Peek() != '{') return Unexpected("the metadata (an object)");
        ++m_p;
        SkipSpace();
        if (Peek() == '}') return ++m_p, true;
        for (;;) {
            SkipSpace();
            if (Peek() != '"') return Unexpected("a key");
            if (!ReadKeyText(m_key) || !Expect(':', "':'")) return false;
            SkipSpace();
            if (!ReadMetadataValue(header)) return false;
            SkipSpace();
            const int c = Get();
            if (c == ',') continue;
            if (c == '}') return true;
            if (c >= 0) --m_p;
            return Unexpected("',' or '}'");
        }
    }

    bool ReadMetadataValue(NcduHeader& header)
    {
        // A known key whose value is not a string is skipped, not refused, since metadata does not
        // affect the counting. A repeated key, or "host" beside "hostname", leaves the last
        // string.
        std::string* text = m_key == "progname" ? &header.progname
                            : m_key == "progver" ? &header.progver
                            : m_key == "host" || m_key == "hostname" ? &header.host
                                                                     : nullptr;
        if (text && Peek() == '"') return ReadString(*text);
        if (m_key == "timestamp" && (Peek() == '-' || (Peek() >= '0' && Peek() <= '9'))) {
            // Borrows the time reader with a throwaway entry. Only whole seconds are kept, so a
            // fraction is lost toward the earlier second.
            NcduInfo time;
            if (!ReadTime(time)) return false;
            header.hasTimestamp = true;
            header.timestamp = time.mtimeSeconds;
            return true;
        }
        return SkipValue(1);
    }

    // At the '[' of the top folder; reads it and everything below it without recursion.
    bool ReadFolders()
    {
        // Counts the open folders in place of a call stack, so deep nesting costs no stack space.
        // The sink must follow the nesting itself: it gets Folder, then that folder's entries and
        // subfolders, then EndFolder.
        size_t depth = 0;
        if (!OpenFolder(depth)) return false;
        for (;;) {
            SkipSpace();
            const int c = Get();
            if (c == ']') {
                if (!SinkResult(Offset() - 1, m_sink.EndFolder())) return false;
                if (--depth == 0) return true;
                continue;
            }
            if (c != ',') {
                if (c >= 0) --m_p;
                return Unexpected("',' or ']' after an entry");
            }
            SkipSpace();
            const int next = Peek();
            if (next == '{') {
                const uint64_t at = Offset();
                if (!ReadInfo()) return false;
                if (!SinkResult(at, m_sink.Entry(m_info))) return false;
            } else if (next == '[') {
                if (!OpenFolder(depth)) return false;
            } else {
                return Unexpected("an entry (an object) or a folder (an array)");
            }
        }
    }

    bool OpenFolder(size_t& depth)
    {
        // Checked while still at the bracket, so the error points at the folder that goes too
        // deep. The count goes up only after the info object was read, just before the sink hears
        // of the folder.
        if (depth >= kNcduMaxDepth)
            return Fail("folders nested more than " + std::to_string(kNcduMaxDepth) + " deep");
        ++m_p;
        SkipSpace();
        if (Peek() != '{') return Unexpected("the folder's info object first in its array");
        const uint64_t at = Offset();
        if (!ReadInfo()) return false;
        ++depth;
        return SinkResult(at, m_sink.Folder(m_info));
    }

    // At the '{' of an info object; fills m_info (its name in m_name).
    bool ReadInfo()
    {
        const uint64_t at = Offset();
        ++m_p;
        // The same object serves every entry, so it must be reset; otherwise a key absent here
        // would keep the value of the entry before.
        m_info = NcduInfo();
        bool named = false;
        uint32_t seen = 0;  // a bit per counted key
        SkipSpace();
        if (Peek() == '}') {
            ++m_p;
        } else {
            for (;;) {
                SkipSpace();
                if (Peek() != '"') return Unexpected("a key");
                const uint64_t keyAt = Offset();
                Key key;
                if (!ReadKey(key)) return false;
                if (IsCounted(key)) {
                    const uint32_t bit = 1u << static_cast<unsigned>(key);
                    // The bit is set before the value is read, so a null counts as a use of the
                    // key: "asize":null followed by "asize":5 is refused as well.
                    if (seen & bit)
                        return FailAt(keyAt,
                                      "\"" + std::string(m_keyView) + "\" twice in one entry");
                    seen |= bit;
                }
                if (!Expect(':', "':'")) return false;
                SkipSpace();
                if (!ReadInfoValue(key, named)) return false;
                SkipSpace();
                const int c = Get();
                if (c == ',') continue;
                if (c == '}') break;
                if (c >= 0) --m_p;
                return Unexpected("',' or '}' in an info object");
            }
        }
        // A null name does not set `named`, so it fails here just like a missing one.
        if (!named) return FailAt(at, "an entry without a name");
        m_info.name = m_name;
        return true;
    }

    // By length and bytes: this runs for every key of every entry.
    // At the opening quote. A key of plain ASCII whole in the buffer is classified in place;
    // any other (escapes, control or non-ASCII bytes, the buffer's end) is read as a string.
    bool ReadKey(Key& key)
    {
        const char* begin = m_p + 1;
        const char* p = begin;
        while (p < m_end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p;
        }
        // On success nothing is copied, and the key is a view into the buffer. Otherwise m_p still
        // stands at the opening quote, and ReadKeyText starts the key afresh.
        if (p < m_end && *p == '"') {
            m_keyView = std::string_view(begin, static_cast<size_t>(p - begin));
            m_p = p + 1;
        } else {
            if (!ReadKeyText(m_key)) return false;
            m_keyView = m_key;
        }
        key = Classify(m_keyView);
        return true;
    }

    // At the opening quote of a key: a string that must be UTF-8 (JSON text is; only names
    // are let through with raw bytes, as ncdu writes them).
    bool ReadKeyText(std::string& out)
    {
        const uint64_t at = Offset();
        if (!ReadString(out)) return false;
        if (!IsUtf8(out)) return FailAt(at, "a key that is not UTF-8");
        return true;
    }

    static Key Classify(std::string_view k)
    {
        // Compares k.size() bytes without looking at the word's own length, so each word must
        // stand under the case of exactly its length. A shorter word there would be read past its
        // end.
        auto is = [&](std::string_view word) { return std::memcmp(k.data(), word.data(), k.size()) == 0; };
        switch (k.size()) {
        case 3:
            if (is("dev")) return Key::Dev;
            if (is("ino")) return Key::Ino;
            if (is("uid") || is("gid")) return Key::Ignored;
            break;
        case 4:
            if (is("name")) return Key::Name;
            if (is("mode")) return Key::Ignored;
            break;
        case 5:
            switch (k[0]) {
            case 'a': return is("asize") ? Key::Asize : Key::Other;
            case 'd': return is("dsize") ? Key::Dsize : Key::Other;
            case 'n': return is("nlink") ? Key::Nlink : Key::Other;
            case 'i': return is("items") ? Key::Items : Key::Other;
            case 'h': return is("hlnkc") ? Key::Hlnkc : Key::Other;
            case 'm': return is("mtime") ? Key::Mtime : Key::Other;
            }
            break;
        case 6:
            if (is("notreg")) return Key::NotReg;
            break;
        case 8:
            if (is("excluded")) return Key::Excluded;
            break;
        case 10:
            if (is("read_error")) return Key::ReadError;
            break;
        }
        return Key::Other;
    }

    bool ReadInfoValue(Key key, bool& named)
    {
        // For every key, null means the same as leaving the key out: the default from the reset
        // stays and flags such as hasAsize are not set.
        if (IsNull()) return SkipNull();
        switch (key) {
        case Key::Name:
            if (Peek() != '"') return Unexpected("a string for \"name\"");
            named = true;
            return ReadString(m_name);
        case Key::Asize: m_info.hasAsize = true; return ReadSize("asize", m_info.asize);
        case Key::Dsize: return ReadSize("dsize", m_info.dsize);
        case Key::Dev: m_info.hasDev = true; return ReadCount("dev", m_info.dev);
        case Key::Ino: return ReadCount("ino", m_info.ino);
        case Key::Nlink: return ReadCount("nlink", m_info.nlink);
        case Key::Items: m_info.hasItems = true; return ReadCount("items", m_info.items);
        case Key::Hlnkc: return ReadFlag("hlnkc", m_info.hardLink);
        case Key::ReadError: return ReadFlag("read_error", m_info.readError);
        case Key::NotReg: return ReadFlag("notreg", m_info.notRegular);
        case Key::Mtime:
            if (Peek() != '-' && !(Peek() >= '0' && Peek() <= '9'))
                return Unexpected("a number for \"mtime\"");
            return ReadTime(m_info);
        case Key::Excluded: return ReadExcluded();
        case Key::Ignored: {
            uint64_t unused;  // uid, gid and mode: numbers, read past quickly
            // Nothing is consumed when this fails, so a value of another form can still be skipped
            // whole below.
            if (ReadPlainDigits(unused)) return true;
            break;
        }
        case Key::Other: break;
        }
        return SkipValue(1);
    }

    bool ReadSize(const char* key, uint64_t& value) { return ReadNumberFor(key, kMaxSize, value); }
    bool ReadCount(const char* key, uint64_t& value)
    {
        return ReadNumberFor(key, UINT64_MAX, value);
    }
    bool ReadNumberFor(const char* key, uint64_t max, uint64_t& value)
    {
        const int c = Peek();
        // Rules out other kinds of value before ReadWhole, so the error names the key. Its Peek
        // also refills an empty buffer, without which the quick path would find no digits.
        if (c != '-' && !(c >= '0' && c <= '9'))
            return Unexpected(std::string("a number for \"") + key + "\"");
        return ReadWhole(key, max, value);
    }

    // A string marks the entry excluded whatever it says and is kept as the reason; true marks it
    // without one, and false or null leaves it counted.
    bool ReadExcluded()
    {
        const int c = Peek();
        if (c == '"') {
            if (!ReadString(m_excluded)) return false;
            m_info.excluded = true;
            m_info.excludedReason = m_excluded;
            return true;
        }
        return ReadFlag("excluded", m_info.excluded);
    }

    const NcduByteSource& m_read;
    const std::function<std::string()>& m_readError;
    NcduSink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    // Stream offset of the buffer's first byte.
    uint64_t m_base = 0;
    bool m_sourceDone = false;
    std::string m_sourceError;

    std::string m_error;
    uint64_t m_errorOffset = 0;

    NcduInfo m_info;
    std::string m_key;
    // Refers to the buffer or to m_key, so it holds only until the next refill or key. ReadInfo
    // uses it before it looks for the colon, which may refill.
    std::string_view m_keyView;
    std::string m_name;
    std::string m_excluded;
    // Takes skipped strings and the keys inside skipped values. It is separate from m_name and
    // m_excluded, so skipping an unknown key cannot overwrite what the current entry already
    // holds.
    std::string m_scratch;
};

}  // namespace

// Runs wholly on the calling thread and returns after the last sink call. Both functions are kept
// by reference, so they must live until then.
NcduReadResult ReadNcdu(const NcduByteSource& read, const std::function<std::string()>& readError,
                        NcduSink& sink)
{
    Parser parser(read, readError, sink);
    return parser.Run();
}

// "-" changes only the name shown in messages; the path goes to the input as given. Failures to
// open carry offset 0 and no "byte" part, as nothing was read yet.
NcduReadResult ReadNcduFile(const std::string& path, NcduSink& sink)
{
    ScanFileInput input;
    const std::string shown = path == "-" ? "standard input" : path;
    if (!input.Open(path)) return NcduReadResult{false, 0, shown + ": " + input.Error()};
    const NcduByteSource read = [&](char* buffer, size_t capacity) {
        return static_cast<long>(input.Read(buffer, capacity));
    };
    const std::function<std::string()> error = [&] { return input.Error(); };
    NcduReadResult result = ReadNcdu(read, error, sink);
    if (!result.ok) {
        // The parser sees the data after decompression, so for a compressed file the offset does
        // not match a position in the file itself; the added words say so.
        std::string where = "byte " + std::to_string(result.offset);
        if (input.Compression() == ScanFileCompression::Gzip) where += " of the gzip-decompressed data";
        if (input.Compression() == ScanFileCompression::Zstd) where += " of the zstd-decompressed data";
        result.message = shown + ": " + where + ": " + result.message;
    }
    return result;
}
