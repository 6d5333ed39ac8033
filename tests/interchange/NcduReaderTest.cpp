// SPDX-License-Identifier: GPL-3.0-or-later

// The ncdu JSON reader on its own: what it hands on, and how it refuses bad data.

#include "interchange/NcduReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>

#include "interchange/NcduImport.h"
#include "tests/support/ScanFixtures.h"
#include "tests/support/TempTree.h"

namespace {

// Records what the reader hands on, one line per call.
class Recorder : public NcduSink {
public:
    // An empty string from a callback tells the reader to go on. Every callback here returns one,
    // so whatever ends a read early in these tests comes from the reader itself or from the data.
    std::string Begin(const NcduHeader& h) override
    {
        log += "begin " + std::to_string(h.majorVersion) + "." + std::to_string(h.minorVersion) +
               " " + h.progname + " " + std::to_string(h.timestamp) + "\n";
        return {};
    }
    std::string Folder(const NcduInfo& info) override { return Line("folder", info); }
    std::string Entry(const NcduInfo& info) override { return Line("entry", info); }
    std::string EndFolder() override
    {
        log += "end\n";
        return {};
    }
    // Builds one log line that the tests compare as text. Sizes are printed even when the entry
    // lacks them, so a missing asize shows as 0, while the flags appear when set:
    // "read_error":false and no read_error at all log the same. `nlink` and `dev` are not logged,
    // so a change in how they are read would pass unnoticed here.
    std::string Line(const char* kind, const NcduInfo& i)
    {
        log += std::string(kind) + " [" + std::string(i.name) + "] " + std::to_string(i.asize) +
               " " + std::to_string(i.dsize);
        // Nanoseconds are printed without leading zeros: a time of 1.25 gives t1.250000000, but a
        // whole 5 gives t5.0. Expected strings have to follow that form.
        if (i.hasMtime)
            log += " t" + std::to_string(i.mtimeSeconds) + "." + std::to_string(i.mtimeNanoseconds);
        // The inode number is logged for entries marked as hard links; an ino without the mark
        // leaves no trace in the log.
        if (i.hardLink) log += " link" + std::to_string(i.ino);
        if (i.excluded) log += " excluded:" + std::string(i.excludedReason);
        if (i.readError) log += " read_error";
        if (i.notRegular) log += " notreg";
        log += "\n";
        return {};
    }
    // Grows over the life of the recorder, so a test that reads the same text twice needs a new
    // Recorder for each read.
    std::string log;
};

// A source that gives `text` in pieces of `piece` bytes, then, when `endless`, that byte for ever.
struct TextSource {
    std::string text;
    size_t piece = 1 << 20;
    // A byte value to repeat, or -1 for a source that ends with its text. It is an int so that -1
    // stays apart from the 256 byte values.
    int endless = -1;
    // Position in `text`. The repeated bytes do not move it, so it stops at text.size() even when
    // the source goes on.
    size_t at = 0;

    // Follows the convention of read(2): the count of bytes stored, and 0 at the end of the data.
    // The text and the repeated byte do not share a call, so the last piece of text may be shorter
    // than `piece`.
    long operator()(char* buffer, size_t capacity)
    {
        if (at < text.size()) {
            const size_t n = std::min({capacity, piece, text.size() - at});
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return static_cast<long>(n);
        }
        if (endless < 0) return 0;
        std::memset(buffer, endless, capacity);
        return static_cast<long>(capacity);
    }
};

// The source comes in by value, so each read starts at position 0. It is handed on through
// std::ref so that `at` advances in this one object, even if the reader copies the callable it is
// given.
NcduReadResult Read(TextSource source, Recorder& recorder)
{
    return ReadNcdu(std::ref(source), nullptr, recorder);
}

// An opening that is valid up to the top folder. The tests append that folder and whatever they
// need after it.
const char* const kHead = "[1,2,{\"progname\":\"ncdu\",\"timestamp\":1700000000},\n";

TEST(NcduReaderTest, HandsOnEveryEntryInOrderWithNamesAsBytes)
{
    // Besides plain entries this holds an unknown key with a nested value, an unknown null, an
    // excluded folder, and a further element and blanks after the top folder. All of these must be
    // passed over or handed on without an error.
    const std::string text = std::string(kHead) +
                             "[{\"name\":\"/srv/data\",\"asize\":4096,\"dev\":7,\"mtime\":5},\n"
                             "{\"name\":\"tab\\tnl\\nq\\\"bs\\\\sl\\/\",\"asize\":3,\"dsize\":4096},\n"
                             "{\"name\":\"raw\xff\xfe\",\"asize\":1,\"unknown\":{\"a\":[1,{}]}},\n"
                             "{\"name\":\"\\u00e9\\uD83D\\uDCC1\\u0001\",\"mtime\":1.25},\n"
                             "[{\"name\":\"sub\",\"future\":null},\n"
                             " {\"name\":\"l\",\"asize\":9,\"ino\":42,\"hlnkc\":true,\"nlink\":2}],\n"
                             "[{\"name\":\"mnt\",\"excluded\":\"othfs\"}],\n"
                             "{\"name\":\"fifo\",\"notreg\":true,\"read_error\":false}\n"
                             "], \"a later element\"]\n  ";
    // One byte at a time too: every token may be cut anywhere.
    for (size_t piece : {size_t(1) << 20, size_t(1)}) {
        Recorder r;
        const NcduReadResult result = Read({text, piece}, r);
        ASSERT_TRUE(result.ok) << result.message << " at " << result.offset;
        // The surrogate pair D83D DCC1 joins to 0x10000 + 0x3D * 0x400 + 0xC1 = 0x1F4C1, which is
        // f0 9f 93 81 in UTF-8, while the raw bytes ff fe come through unchanged. The excluded
        // folder still gets its own "end", so folder and end lines stay paired.
        EXPECT_EQ(r.log,
                  "begin 1.2 ncdu 1700000000\n"
                  "folder [/srv/data] 4096 0 t5.0\n"
                  "entry [tab\tnl\nq\"bs\\sl/] 3 4096\n"
                  "entry [raw\xff\xfe] 1 0\n"
                  "entry [\xc3\xa9\xf0\x9f\x93\x81\x01] 0 0 t1.250000000\n"
                  "folder [sub] 0 0\n"
                  "entry [l] 9 0 link42\n"
                  "end\n"
                  "folder [mnt] 0 0 excluded:othfs\n"
                  "end\n"
                  "entry [fifo] 0 0 notreg\n"
                  "end\n")
            << "pieces of " << piece;
    }
}

TEST(NcduReaderTest, NegativeAndExponentTimes)
{
    Recorder r;
    const std::string text = std::string(kHead) +
                             "[{\"name\":\"/\",\"mtime\":-1.25},{\"name\":\"e\",\"mtime\":1.5e3}]]";
    ASSERT_TRUE(Read({text}, r).ok);
    // Seconds are rounded down and the nanoseconds are never negative: -1.25 is -2 seconds plus
    // 750000000 nanoseconds, logged as t-2.750000000.
    EXPECT_NE(r.log.find("folder [/] 0 0 t-2.750000000"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("entry [e] 0 0 t1500.0"), std::string::npos) << r.log;
}

struct BadCase {
    const char* name;
    std::string text;
    const char* message;  // a part of the message
    // Counted from 0 at the first byte of the text; the error message has to start with "byte
    // <offset>:".
    uint64_t offset;
};

// Opens `depth` folders and closes none of them. Each level adds 14 bytes, so the folder that is
// one too many for a limit of 65536 begins at head.size() + 65536 * 14.
std::string Nested(size_t depth)
{
    std::string text = kHead;
    for (size_t i = 0; i < depth; ++i) text += "[{\"name\":\"d\"},";
    return text;
}

TEST(NcduReaderTest, RefusesBadDataWithWhereAndWhy)
{
    const std::string head = kHead;  // 51 bytes
    // Leaves the top folder open, so a case goes on with a comma and its entry, or with the
    // closing brackets.
    const std::string top = head + "[{\"name\":\"/r\"}";
    // The offset is where the offending item begins, not where reading stopped. After `top`, the
    // text ,{"name":"a","asize": takes up bytes 0 to 20, so a bad size is reported at top.size() +
    // 21. An overlong number is reported at its 65th digit, 21 + 64, and truncated data at its
    // full length. Changing the text before the fault in a case means counting again.
    const BadCase cases[] = {
        {"empty", "", "ends early", 0},
        {"not json", "hello", "expected '[' (the start of an ncdu JSON export), found 'h'", 0},
        {"major version 2", "[2,0,{},[{\"name\":\"/\"}]]", "format version 2 is not supported", 1},
        {"minor version too large", "[1,10001,{},[{\"name\":\"/\"}]]", "out of range", 3},
        {"truncated in a folder", top + ",{\"name\":\"a\"}", "ends early", top.size() + 13},
        {"truncated in a string", top + ",{\"name\":\"ab", "ends early", top.size() + 12},
        {"top item an object", head + "{\"name\":\"/\"}]", "the top folder (an array)",
         head.size()},
        {"array where the info belongs", head + "[[{\"name\":\"/\"}]]", "info object first",
         head.size() + 1},
        {"array where an object belongs", top + ",[[]]]]", "info object first", top.size() + 2},
        {"number where an entry belongs", top + ",5]]", "an entry (an object) or a folder",
         top.size() + 1},
        {"no name", top + ",{\"asize\":1}]]", "without a name", top.size() + 1},
        {"name not a string", top + ",{\"name\":5}]]", "a string for \"name\"", top.size() + 9},
        {"huge number", top + ",{\"name\":\"a\",\"asize\":99999999999999999999}]]", "out of range",
         top.size() + 21},
        {"size beyond 2^63", top + ",{\"name\":\"a\",\"asize\":9223372036854775808}]]",
         "out of range", top.size() + 21},
        {"negative size", top + ",{\"name\":\"a\",\"dsize\":-4096}]]", "negative",
         top.size() + 21},
        {"fractional size", top + ",{\"name\":\"a\",\"asize\":1.5}]]", "whole number",
         top.size() + 21},
        {"long number", top + ",{\"name\":\"a\",\"asize\":" + std::string(80, '1') + "}]]",
         "longer than 64", top.size() + 21 + 64},
        {"invalid escape", top + ",{\"name\":\"a\\qb\"}]]", "invalid escape \\q",
         top.size() + 11},
        {"short \\u escape", top + ",{\"name\":\"\\u12\"}]]", "four hex digits", top.size() + 10},
        {"lone high surrogate", top + ",{\"name\":\"\\ud800x\"}]]", "without its low",
         top.size() + 10},
        {"lone low surrogate", top + ",{\"name\":\"\\udc00\"}]]", "without its high",
         top.size() + 10},
        {"control byte in a string", top + ",{\"name\":\"a\x01\"}]]", "control character",
         top.size() + 11},
        {"flag not a flag", top + ",{\"name\":\"a\",\"hlnkc\":1}]]", "true or false",
         top.size() + 21},
        {"name with a slash", top + ",{\"name\":\"a/b\"}]]", "holds a \"/\"", top.size() + 1},
        {"data after the end", top + "]] x", "expected the end of the data, found 'x'",
         top.size() + 3},
        {"nesting 100,000 deep", Nested(100000), "nested more than 65536 deep",
         head.size() + 65536 * 14},
        {"skipped values nested deep",
         top + ",{\"name\":\"a\",\"x\":" + std::string(1000, '[') + "}]]", "nested more than 256",
         top.size() + 17 + 255},
    };
    for (const BadCase& c : cases) {
        // Through the import, so that the checks on names apply too.
        auto session = NewSession();
        TextSource source{c.text};
        const NcduImportResult result = ImportNcdu(std::ref(source), *session, {});
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_NE(result.message.find(c.message), std::string::npos)
            << c.name << ": " << result.message;
        // Comparing everything before the first colon makes the number match exactly; a search for
        // "byte 12" would also accept "byte 120".
        EXPECT_EQ(result.message.substr(0, result.message.find(':')),
                  "byte " + std::to_string(c.offset))
            << c.name << ": " << result.message;
    }
}

// What RFC 8259 refuses in keys and numbers, and a counted key given twice, is refused however
// the data is cut into reads; names may still hold raw bytes (the seed of every case does).
TEST(NcduReaderTest, RefusesWhatStrictJsonRefusesInKeysAndNumbers)
{
    const std::string head = kHead;
    const std::string top = head + "[{\"name\":\"/r\"}";
    // An entry that is sound so far, with the raw byte ff in its name. It shows that the rule on
    // UTF-8 applies to keys and not to names.
    const std::string entry = top + ",{\"name\":\"raw\xff\",";
    // The 16 bytes are the comma and brace (2), "name" and its colon (7), the quoted four-byte
    // name (6) and the closing comma (1).
    const size_t key = top.size() + 16;  // where the entry's next key begins
    // A control character is reported at its own byte, a key that is not UTF-8 at its opening
    // quote, a repeated key at its second appearance, and a bad number at its first character. For
    // "asize":5,"asize" the second key starts 10 bytes after the first. Some literals are split
    // after a \x escape because a following "e" would be read as another hex digit, and the NUL is
    // added through std::string because a literal would end there.
    const BadCase cases[] = {
        {"NUL in a key", entry + "\"as" + std::string(1, '\0') + "ze\":5}]]", "control character",
         key + 3},
        {"control byte in a key", entry + "\"nlin\x1fk\":2}]]", "control character", key + 5},
        {"newline in a key", entry + "\"\nno\":7}]]", "control character", key + 1},
        {"key not UTF-8",
         entry + "\"asiz\xff"
                 "e\":5}]]",
         "key that is not UTF-8", key},
        {"metadata key not UTF-8",
         "[1,2,{\"ti\x93"
         "estamp\":1},[{\"name\":\"/\"}]]",
         "key that is not UTF-8", 6},
        {"key of a skipped object not UTF-8", entry + "\"x\":{\"\xc0\xaf\":1}}]]",
         "key that is not UTF-8", key + 5},
        {"leading zero in a size", entry + "\"asize\":04096}]]", "leading zero: 04096", key + 8},
        {"leading zero in a skipped number", entry + "\"uid\":00}]]", "leading zero: 00", key + 6},
        {"leading zero in a skipped array", entry + "\"x\":[1,01]}]]", "leading zero: 01", key + 7},
        {"negative leading zero", entry + "\"mtime\":-01}]]", "leading zero: -01", key + 8},
        {"leading zero in the timestamp", "[1,2,{\"timestamp\":017},[{\"name\":\"/\"}]]",
         "leading zero: 017", 18},
        {"leading zero in the version", "[01,2,{},[{\"name\":\"/\"}]]", "leading zero: 01", 1},
        {"asize twice", entry + "\"asize\":5,\"asize\":0}]]", "\"asize\" twice in one entry",
         key + 10},
        {"dsize twice", entry + "\"dsize\":5,\"dsize\":5}]]", "\"dsize\" twice", key + 10},
        {"ino twice", entry + "\"ino\":5,\"ino\":6}]]", "\"ino\" twice", key + 8},
        {"nlink twice", entry + "\"nlink\":2,\"nlink\":1}]]", "\"nlink\" twice", key + 10},
        {"name twice", entry + "\"name\":\"b\"}]]", "\"name\" twice", key},
        {"the top folder's name twice", head + "[{\"name\":\"/r\",\"name\":\"/s\"}]]",
         "\"name\" twice", head.size() + 14},
        {"escaped key twice", entry + "\"asize\":5,\"a\\u0073ize\":5}]]", "\"asize\" twice",
         key + 10},
    };
    for (const BadCase& c : cases) {
        // With reads of one byte, every key, escape and number is cut between reads. Message and
        // offset must come out the same as for one large read.
        for (const size_t piece : {size_t{1} << 20, size_t{1}}) {
            auto session = NewSession();
            TextSource source{c.text, piece};
            const NcduImportResult result = ImportNcdu(std::ref(source), *session, {});
            EXPECT_FALSE(result.ok) << c.name << ", pieces of " << piece;
            EXPECT_NE(result.message.find(c.message), std::string::npos)
                << c.name << ", pieces of " << piece << ": " << result.message;
            EXPECT_EQ(result.message.substr(0, result.message.find(':')),
                      "byte " + std::to_string(c.offset))
                << c.name << ", pieces of " << piece << ": " << result.message;
        }
    }
    // What strict JSON allows stays accepted: zeros, UTF-8 and escapes in keys, unknown or
    // uncounted keys twice.
    const std::string good = entry +
                             "\"asize\":0,\"gr\xc3\xb6\xc3\x9f\x65\":-0.0e0,\"x\\n\":[0,-0,0.5],"
                             "\"uid\":0,\"uid\":10,\"x\":1,\"x\":1,\"dsize\":4096}]]";
    for (const size_t piece : {size_t{1} << 20, size_t{1}}) {
        Recorder r;
        const NcduReadResult result = Read({good, piece}, r);
        EXPECT_TRUE(result.ok) << "pieces of " << piece << ": " << result.message;
        // The sizes of 0 and 4096 show that the skipped and repeated keys between them left the
        // counted ones alone.
        EXPECT_NE(r.log.find("entry [raw\xff] 0 4096"), std::string::npos) << r.log;
    }
}

TEST(NcduReaderTest, AStringOfGigabytesStopsAtTheLimit)
{
    Recorder r;
    // The name's string is opened and then filled with 'a' without end, so no closing quote and no
    // end of data can stop the reader; a limit of its own must.
    TextSource source{std::string(kHead) + "[{\"name\":\"", 1 << 20, 'a'};
    // Calls ReadNcdu directly because Read() works on a copy, and `source.at` is needed
    // afterwards.
    const NcduReadResult result = ReadNcdu(std::ref(source), nullptr, r);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("longer than 1 MiB"), std::string::npos) << result.message;
    EXPECT_LT(source.at + result.offset, uint64_t(8) << 20);  // nowhere near 2 GB were read
}

// Gzip data of `prefix` then `blocks` MiB of spaces, each MiB compressed once and repeated
// (a full flush makes every block stand alone): a small file of enormous content.
std::string GzipBomb(const std::string& prefix, size_t blocks)
{
    // Zeroing the struct also clears the allocator fields, which makes zlib use its default
    // allocator; deflateInit2 reads them.
    z_stream z{};
    // 15 is the largest window, and adding 16 asks for a gzip header instead of a zlib one.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    // Feeds one input to the shared stream and returns the bytes it gave. The stream state carries
    // over between calls, so the prefix must go in first for the gzip header to come out ahead of
    // it.
    auto compress = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        // Room for data that does not shrink, plus the header and flush marker, so that a single
        // deflate call can finish the flush.
        std::string chunk(in.size() + 1024, '\0');
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        deflate(&z, flush);
        // avail_out is now the unused room, so the difference is the number of bytes written.
        chunk.resize(chunk.size() - z.avail_out);
        return chunk;
    };
    out += compress(prefix, Z_FULL_FLUSH);
    // The flush after the prefix has reset the window and ended on a whole byte, so this block
    // refers to nothing before it and can follow itself any number of times.
    const std::string block = compress(std::string(1 << 20, ' '), Z_FULL_FLUSH);
    for (size_t i = 0; i < blocks; ++i) out += block;
    // The stream has seen the prefix and one block, whatever `blocks` is, so a trailer from it
    // would hold the checksum and length of other data. The output ends at a flush point without
    // one.
    deflateEnd(&z);
    return out;
}

TEST(NcduReaderTest, RefusesACompressionBombAndCutOrDamagedCompressedData)
{
    TempTree tree;
    // Ends after a comma, where JSON allows any amount of white space. The spaces that follow are
    // therefore valid, and it is their volume that has to be refused.
    const std::string prefix = std::string(kHead) + "[{\"name\":\"/r\"},";
    const std::string bomb = GzipBomb(prefix, 10000);  // 10 GB of spaces in a few MB
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the import opens it.
    std::ofstream(tree / "bomb.gz", std::ios::binary) << bomb;
    // The first half of a real gzip file, and one with a damaged body.
    const std::string whole = GzipBomb(prefix + "{\"name\":\"a\"}]]", 0);
    std::ofstream(tree / "cut.gz", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::string damaged = GzipBomb(prefix, 3);
    // Starting at byte 20 leaves the 10-byte gzip header whole, so the file is still recognised as
    // gzip and the fault lies in the compressed body.
    for (size_t i = 20; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(0xff);
    std::ofstream(tree / "damaged.gz", std::ios::binary) << damaged;
    // The last file is not created, so its case covers a failure to open.
    const std::pair<const char*, const char*> cases[] = {
        {"bomb.gz", "compression bomb"},
        {"cut.gz", "cut short"},
        {"damaged.gz", "damaged"},
        {"missing.json", "No such file"},
    };
    for (const auto& [file, message] : cases) {
        auto session = NewSession();
        const NcduImportResult result = ImportNcduFile(tree / file, *session, {});
        EXPECT_FALSE(result.ok) << file;
        EXPECT_NE(result.message.find(message), std::string::npos) << file << ": " << result.message;
        // rfind with position 0 can match at the very start alone, so this checks that the message
        // begins with the path.
        EXPECT_EQ(result.message.rfind(tree / file, 0), 0u) << result.message;  // names the file
    }
}

}  // namespace
