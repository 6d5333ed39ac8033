// SPDX-License-Identifier: GPL-3.0-or-later

// --raw and --json for every kind of output, read back by real clients: Python's json module
// (the document must be valid JSON whatever the names' bytes) and sort -n (the numbers plain).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "tests/cli/InProcessScan.h"
#include "tests/support/TempTree.h"

namespace {

// The rows of a --json document written back as --raw writes them (a heading from the first
// object's keys, "?" for tabs and line ends, surrogate escapes back to their bytes), after
// checking that the counting columns hold numbers. Empty when Python refuses the document.
const char* const kJsonToRaw = R"(
import json, sys
rows = json.load(open(sys.argv[1], encoding='utf-8'))
assert isinstance(rows, list)
numbers = {'Size', 'Allocated', 'Files', 'Bytes', 'Id', 'Folders', 'Before', 'Change'}
out = sys.stdout.buffer
def field(v):
    if v is None: return b''
    if isinstance(v, str):
        return v.encode('utf-8', 'surrogateescape').replace(b'\t', b'?').replace(b'\r', b'?').replace(b'\n', b'?')
    return str(v).encode()
if rows and sys.argv[2] == 'heading': out.write('\t'.join(rows[0].keys()).encode() + b'\n')
for row in rows:
    for key, value in row.items():
        assert key not in numbers or value is None or (type(value) is int), (key, value)
    out.write(b'\t'.join(field(v) for v in row.values()) + b'\n')
)";

std::string RunShell(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (pipe) {
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return text;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The value of column `column` (1 first) of a --raw line.
long long ColumnValue(const std::string& line, int column)
{
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < column; ++i) std::getline(fields, field, '\t');
    return std::stoll(field);
}

TEST(ScriptOutputTest, RawAndJsonHoldTheSameRowsForEveryKindOfOutput)
{
    TempTree tree, files;
    tree.DenseFile("Alpha/one.txt", 100);
    tree.DenseFile("Alpha/two.TXT", 5000);
    tree.DenseFile("beta/deeper/x.img", 7000);
    tree.DenseFile("Gamma/tab\there/f", 300);
    tree.DenseFile("Gamma/bad\xff\"quote\\/f.bin", 60);
    tree.DenseFile("Gamma/caf\xc3\xa9 \xf0\x9f\x93\x81/f", 40);
    tree.DenseFile(".cache/big", 100000);
    tree.File("huge.img", 1ULL << 40);  // sparse: its size is far above what it takes
    const std::string db = files / "snapshots.sqlite";
    ASSERT_EQ(Scan({"--save", "--db", db, tree.Key()}).status, 0);
    tree.DenseFile("Alpha/three", 12345);
    ASSERT_EQ(Scan({"--save", "--db", db, tree.Path("Alpha")}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int sortColumn;  // a column of numbers
        bool heading;
    };
    const Case cases[] = {
        {{"--depth", "2", tree.Key()}, 2, true},
        {{"--depth", "3", "--files", "--sort", "size", tree.Key()}, 3, true},
        {{"--depth", "3", "--long", tree.Key()}, 3, true},
        {{"--depth", "1", "--db", db, "--compare", "1", tree.Key()}, 4, true},
        {{"--db", db, "--from-snapshot", "1", "--depth", "2", "--long"}, 2, true},
        {{"--largest", "5", tree.Key()}, 1, true},
        {{"--types", tree.Key()}, 3, true},
        {{"--snapshots", "--db", db}, 5, true},
    };
    const std::string script = files / "to-raw.py";
    std::ofstream(script) << kJsonToRaw;
    for (const Case& c : cases) {
        std::vector<std::string> raw = c.args, json = c.args;
        raw.insert(raw.begin(), "--raw");
        json.insert(json.begin(), "--json");
        const ScanRun rawRun = Scan(raw), jsonRun = Scan(json);
        ASSERT_EQ(rawRun.status, 0) << rawRun.err;
        ASSERT_EQ(jsonRun.status, 0) << jsonRun.err;
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(rawRun.out.find('\r'), std::string::npos) << what;
        EXPECT_EQ(rawRun.out.find("----"), std::string::npos) << what;
        const std::string document = files / "rows.json";
        std::ofstream(document, std::ios::binary) << jsonRun.out;
        EXPECT_EQ(RunShell("python3 " + script + " " + document + (c.heading ? " heading" : " -")),
                  rawRun.out)
            << what << "\n"
            << jsonRun.out;
        // The rows below the heading, ordered by sort -n on a column of numbers.
        const std::string rows = files / "rows.tsv";
        std::ofstream(rows, std::ios::binary) << rawRun.out.substr(rawRun.out.find('\n') + 1);
        const std::string col = std::to_string(c.sortColumn);
        std::istringstream sorted(RunShell("LC_ALL=C sort -t\"$(printf '\\t')\" -k" + col + "," +
                                           col + "n " + Quoted(rows)));
        long long previous = std::numeric_limits<long long>::min();
        size_t count = 0;
        for (std::string line; std::getline(sorted, line); ++count) {
            const long long value = ColumnValue(line, c.sortColumn);
            EXPECT_LE(previous, value) << what << ": " << line;
            previous = value;
        }
        EXPECT_GE(count, 2u) << what << "\n" << rawRun.out;
    }
}

// Contradictions and what --raw and --json cannot be combined with.
TEST(ScriptOutputTest, StylesThatCannotGoTogetherAreUsageErrors)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--raw", "--json", "/x"}, {"--json", "--ncdu", "/x"}}) {
        const ScanRun run = Scan(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
