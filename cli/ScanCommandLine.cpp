// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/ScanCommandLine.h"

#include <charconv>
#include <iterator>
#include <map>

#include "cli/SnapshotCommands.h"
#include "engine/SkipPatterns.h"

// Turns the program's arguments into one checked ScanCommandLine, or into a message saying what is
// wrong with them. ParseScanCommandLine walks the arguments once, setting plain flags through a
// table of member pointers and handing options with values to ApplyValue, which checks each value
// by itself. Contradictions between options are judged only after the walk, so the order in which
// they were typed does not matter there. The first problem found ends the parse. Limits quoted in
// the usage text are enforced by separate numbers in ApplyValue and ApplyTreemapSize, so the two
// places have to change together.
const char* const kScanUsage =
    "Usage: kestova-scan [OPTIONS] FOLDER\n"
    "       kestova-scan [OPTIONS] --import FILE\n"
    "Scans FOLDER and writes the rows of the folder tree, tab-delimited, CR LF line ends.\n"
    "Sizes are what the file system reports: allocation from st_blocks, a file with several\n"
    "hard links counted once, folders whose names begin with \".\" counted. Files are\n"
    "counted, not the folders' own entries (du counts those too).\n"
    "\n"
    "  --depth N           rows down to N levels below FOLDER (default 0: FOLDER alone)\n"
    "  --files             add the Files column\n"
    "  --long              columns Path, Size, Allocated, Files, Newest (UTC ISO 8601)\n"
    "  --sort KEY          order of each folder's children: name (default), size, total,\n"
    "                      files, age\n"
    "  --raw               for scripts: numbers as plain integers, LF line ends, no\n"
    "                      underline (every kind of output)\n"
    "  --json              for scripts: the same rows as one JSON array of objects, the\n"
    "                      column names as keys, numbers as numbers; a byte of a name that\n"
    "                      is not UTF-8 as \\udcXX\n"
    "  --clusters          round each file up to the drive's cluster size instead\n"
    "  --cluster-size B    round to clusters of B bytes instead (0 to 32768; 0 does not\n"
    "                      round); implies --clusters unless --disk-usage is given\n"
    "  --count-links-each  count a file with several hard links at each of its names\n"
    "  --skip-dot-folders  do not count folders whose names begin with \".\"\n"
    "  --disk-usage, --count-links-once, --hidden\n"
    "                      the defaults, by name (each contradicts its opposite above)\n"
    "  --jobs N            threads for the scan (default: the processors, 1 on a spinning\n"
    "                      disk)\n"
    "  --largest N         write the N largest files below FOLDER instead of folder rows:\n"
    "                      Size, Allocated, Modified (UTC ISO 8601), Path\n"
    "  --types             write the file types instead of folder rows: Type, Files, Size,\n"
    "                      Allocated, largest first\n"
    "  --owners            write the files' owners instead of folder rows: Owner, Files,\n"
    "                      Size, Allocated, largest first (with --compare SNAP: Before and\n"
    "                      Change, each owner's size in that snapshot of FOLDER and since)\n"
    "  --older-than DAYS   with --largest: only files not written for more than DAYS days\n"
    "  --newer-than DAYS   with --largest: only files written within the last DAYS days\n"
    "  -o FILE             write to FILE instead of standard output (- for standard output)\n"
    "  --list-unreadable   name each folder that could not be read, and why, on standard\n"
    "                      error\n"
    "  --exclude PATTERN   do not enter folders matching PATTERN (repeatable): a shell glob\n"
    "                      against the folder's name, or its whole path when PATTERN has a \"/\"\n"
    "  --exclude-from FILE the same for each line of FILE (blank lines and lines beginning\n"
    "                      with \"#\" are ignored; at most 1 MiB, lines of at most 4096 bytes)\n"
    "  --cross-mounts      enter other file systems mounted below FOLDER (kernel file systems\n"
    "                      such as proc and sysfs never)\n"
    "  --drive-usage       instead of rows, scan the whole file system that holds FOLDER and\n"
    "                      print where its used space went, as lines LABEL<TAB>BYTES\n"
    "  --ncdu              write the scan of FOLDER in the ncdu JSON export format (every\n"
    "                      file and folder) instead of rows\n"
    "  --import FILE       the rows of an ncdu JSON export (ncdu -o, gdu -o, --ncdu; gzip or\n"
    "                      zstd compressed too; - for standard input) instead of a scan;\n"
    "                      allocated is the file's disk usage unless --cluster-size is given\n"
    "  --prometheus        write the scan's metrics in the Prometheus text format (for\n"
    "                      node_exporter's textfile collector) instead of rows: each folder\n"
    "                      down to --depth, with -o FILE written whole and then renamed\n"
    "  --save              store the finished scan as a snapshot\n"
    "  --db FILE|URI       use FILE as the snapshot file instead of\n"
    "                      $XDG_DATA_HOME/Kestova/snapshots.sqlite, or the shared history of\n"
    "                      a PostgreSQL server (postgresql://USER@HOST/DATABASE; a password\n"
    "                      only from ~/.pgpass or PGPASSWORD)\n"
    "  --host NAME         the host a saved snapshot and the metrics name (default: this\n"
    "                      machine's host name)\n"
    "  --compare SNAP      add the columns Before and Change: each row's size in snapshot\n"
    "                      SNAP (an id, 'latest': the newest of FOLDER before this scan, or\n"
    "                      YYYY-MM-DD: the newest of FOLDER taken on or before that day, UTC)\n"
    "                      and the change since\n"
    "  --snapshots         list the snapshots of FOLDER and of the folders below it (all\n"
    "                      without FOLDER) and exit without scanning\n"
    "  --from-snapshot ID  write the rows of snapshot ID instead of scanning; FOLDER, when\n"
    "                      given, is the row to start from\n"
    "  --treemap FILE      write the map of FOLDER (or of --import's or --from-snapshot's\n"
    "                      tree) to FILE as SVG instead of rows: each folder a rectangle of\n"
    "                      its size, what it holds inside, each tile's path and size as its\n"
    "                      tooltip (no --raw, --json or --prometheus with it)\n"
    "  --size WxH          the map's width and height in pixels (16x16 to 16384x16384,\n"
    "                      default 1280x800)\n"
    "  --color-by KEY      the tiles' colour: type (the main file type, default), age (of the\n"
    "                      newest file) or growth (since the snapshot --compare names, else\n"
    "                      the latest before)\n"
    "  --help, --version\n";

namespace {

// Accepts decimal digits and nothing else: from_chars skips no blanks and takes no sign for an
// unsigned type, and the test of `ptr` against the end refuses trailing text. "12" gives 12, while
// "12k", " 12", "+12", "-1" and an empty text give nothing, as does a number too large for the
// type. Callers therefore need to test only the range.
std::optional<unsigned long long> ParseNumber(const std::string& text)
{
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Keys match exactly, case included, so "Size" finds nothing and ApplyValue answers with its list
// of keys. A new key needs an entry here and a mention in that message and in the usage text.
std::optional<RowSort> ParseSort(const std::string& key)
{
    static const std::map<std::string, RowSort> kKeys = {{"name", RowSort::Name},
                                                         {"size", RowSort::Size},
                                                         {"total", RowSort::Total},
                                                         {"files", RowSort::Files},
                                                         {"age", RowSort::Age}};
    auto it = kKeys.find(key);
    if (it == kKeys.end()) return std::nullopt;
    return it->second;
}

// An empty `line` is what marks a failed parse: RunScanCommand tests it before anything else,
// prints the message and exits with status 2. Options applied before the failure are dropped with
// the local line.
ParseResult Fail(std::string message)
{
    return ParseResult{std::nullopt, std::move(message)};
}

// --size WxH, each side from 16 to 16384 pixels.
std::string ApplyTreemapSize(ScanCommandLine& line, const std::string& value)
{
    // Splits at the first "x": "1280x800" gives "1280" and "800". Without an "x" the width is the
    // whole text and the height is empty, so "800" is refused; in "10x20x30" the height would be
    // "20x30", which ParseNumber refuses.
    const size_t x = value.find('x');
    const auto width = ParseNumber(value.substr(0, x));
    const auto height = x == std::string::npos ? std::nullopt : ParseNumber(value.substr(x + 1));
    if (!width || !height || *width < 16 || *height < 16 || *width > 16384 || *height > 16384)
        return "--size needs WIDTHxHEIGHT, each from 16 to 16384, not '" + value + "'";
    // The line is touched only after both sides have passed, so a refused size never leaves one
    // side changed. Both are at most 16384 here, so the casts lose nothing.
    line.treemapWidth = static_cast<unsigned>(*width);
    line.treemapHeight = static_cast<unsigned>(*height);
    return {};
}

// Applies an option that takes a value; an error message, or empty.
std::string ApplyValue(ScanCommandLine& line, const std::string& name, const std::string& value)
{
    if (name == "-o") {
        if (value.empty()) return "-o needs a file name";
        // "-" is stored as an empty name because the writers read an empty outputFile as standard
        // output. That also makes a later "-o -" undo an earlier "-o FILE": for this option the
        // last one given counts.
        line.outputFile = value == "-" ? std::string() : value;
        return {};
    }
    if (name == "--import") {
        if (value.empty()) return "--import needs a file name";
        line.importFile = value;
        return {};
    }
    if (name == "--exclude") {
        // The pattern is checked here so that a bad one is a usage error before any folder or
        // pattern file is opened. The lines of an --exclude-from file cannot be checked yet;
        // ReadSkipPatterns does that when it reads the file.
        if (auto why = SkipPatterns::CheckPattern(value))
            return "--exclude '" + value + "': " + *why;
        line.excludes.push_back(value);
        return {};
    }
    if (name == "--exclude-from") {
        if (value.empty()) return "--exclude-from needs a file name";
        line.excludeFiles.push_back(value);
        return {};
    }
    if (name == "--db") {
        if (value.empty()) return "--db needs a file name";
        line.snapshotFile = value;
        return {};
    }
    if (name == "--host") {
        if (value.empty() || value.find_first_of("\t\r\n") != std::string::npos)
            return "--host needs a name without tabs or line ends";
        line.host = value;
        return {};
    }
    if (name == "--compare") {
        // An id is all digits, does not begin with 0 and has at most 18 of them, which keeps it
        // within a signed 64-bit number without parsing it. "20240131" therefore counts as an id,
        // while "2024-01-31" has dashes and goes on to the date check.
        const bool id = !value.empty() && value[0] != '0' &&
                        value.find_first_not_of("0123456789") == std::string::npos &&
                        value.size() < 19;
        // EndOfDayMs is asked only about text that is neither "latest" nor an id; a negative
        // answer means it is not a usable date. The value stays as text, since which snapshot it
        // names is settled only when the baseline is loaded.
        if (value != "latest" && !id && EndOfDayMs(value) < 0)
            return "--compare needs a snapshot id, 'latest' or a date YYYY-MM-DD, not '" + value +
                   "'";
        line.compare = value;
        return {};
    }
    if (name == "--from-snapshot") {
        auto id = ParseNumber(value);
        // The upper bound is the largest signed 64-bit number, so the cast below cannot turn a
        // large id negative. Zero is refused as well.
        if (!id || *id < 1 || *id > 0x7FFFFFFFFFFFFFFFULL)
            return "--from-snapshot needs a snapshot id (a whole number from 1)";
        line.fromSnapshot = static_cast<int64_t>(*id);
        return {};
    }
    if (name == "--treemap") {
        if (value.empty()) return "--treemap needs a file name";
        line.treemapFile = value;
        return {};
    }
    // Remembers that one of the two was given at all, which the stored size and colour cannot show
    // when they equal the defaults. CheckTreemapOptions uses it to refuse, for example, "--size
    // 1280x800" without --treemap.
    if (name == "--size" || name == "--color-by") line.treemapStyled = true;
    if (name == "--size") return ApplyTreemapSize(line, value);
    if (name == "--color-by") {
        static const std::map<std::string, TreemapColourBy> kKeys = {
            {"type", TreemapColourBy::Type},
            {"age", TreemapColourBy::Age},
            {"growth", TreemapColourBy::Growth}};
        auto it = kKeys.find(value);
        if (it == kKeys.end()) return "unknown --color-by key '" + value + "' (type, age, growth)";
        line.treemapColour = it->second;
        return {};
    }
    if (name == "--sort") {
        auto sort = ParseSort(value);
        if (!sort) return "unknown sort key '" + value + "' (name, size, total, files, age)";
        line.sort = *sort;
        return {};
    }
    // The remaining options all take a number, so it is parsed once here and each branch tests
    // both that it exists and that it is in its own range. Every bound is low enough for the cast
    // that follows it.
    auto number = ParseNumber(value);
    if (name == "--depth") {
        if (!number || *number > 1000000) return "--depth needs a whole number";
        line.depth = static_cast<unsigned>(*number);
    } else if (name == "--cluster-size") {
        // Zero is a real choice and differs from no option: the optional then holds 0, and
        // ApplyOptions stops using the drive's own cluster size as soon as it holds anything. Test
        // whether clusterSize is set, not whether its value is nonzero.
        if (!number || *number > 32768) return "--cluster-size needs a number from 0 to 32768";
        line.clusterSize = static_cast<uint32_t>(*number);
    } else if (name == "--largest") {
        if (!number || *number < 1 || *number > 10000000)
            return "--largest needs a number from 1 to 10000000";
        line.largest = static_cast<size_t>(*number);
    } else if (name == "--older-than" || name == "--newer-than") {
        // Both ages share this check and the line below picks the field. Zero days is allowed:
        // AgeWindow then subtracts nothing and the bound is the present moment.
        if (!number || *number > 1000000) return name + " needs a number of days from 0 to 1000000";
        (name == "--older-than" ? line.olderThanDays : line.newerThanDays) = *number;
    } else if (name == "--jobs") {
        if (!number || *number < 1 || *number > 1024) return "--jobs needs a number from 1 to 1024";
        line.jobs = static_cast<unsigned>(*number);
    }
    // A name that no branch above handles also ends here without an error. An option added to
    // kValued but not to this function would be accepted and have no effect.
    return {};
}

// The accounting flags in pairs: the first of each is the default and the second gives back
// the old behaviour; naming both is a contradiction.
struct AccountingFlag {
    const char* on;
    const char* off;
    // A pointer to member lets each table row carry the field it sets, so one loop serves all the
    // pairs. The field is true for `on` and false for `off`.
    bool ScanCommandLine::*field;
};
// The first pair must stay first: ResolveAccounting looks at index 0 for --disk-usage and
// --clusters. Pairs added after the others need no further code, since the arrays of
// AccountingSeen take their size from this table.
constexpr AccountingFlag kAccountingFlags[] = {
    {"--disk-usage", "--clusters", &ScanCommandLine::actualAllocation},
    {"--count-links-once", "--count-links-each", &ScanCommandLine::countLinksOnce},
    {"--hidden", "--skip-dot-folders", &ScanCommandLine::includeDotFolders}};

// The accounting flags seen so far, by their place in kAccountingFlags.
struct AccountingSeen {
    // Both sides are recorded because the field in the line keeps only the latest choice. After
    // "--hidden --skip-dot-folders" it is just false, and the contradiction would go unnoticed.
    bool on[std::size(kAccountingFlags)] = {};
    bool off[std::size(kAccountingFlags)] = {};
};

// Sets the accounting choice `arg` names; false when it names none.
bool ApplyAccountingFlag(ScanCommandLine& line, const std::string& arg, AccountingSeen& seen)
{
    for (size_t i = 0; i < std::size(kAccountingFlags); ++i) {
        const AccountingFlag& flag = kAccountingFlags[i];
        if (arg != flag.on && arg != flag.off) continue;
        const bool on = arg == flag.on;
        (on ? seen.on : seen.off)[i] = true;
        // A later flag simply overwrites an earlier one here; whether the two contradict each
        // other is left to ResolveAccounting, when all the arguments have been read.
        line.*(flag.field) = on;
        return true;
    }
    return false;
}

// Both flags of a pair; --cluster-size rounds unless --disk-usage is asked for by name. An
// error message, or empty.
std::string ResolveAccounting(ScanCommandLine& line, const AccountingSeen& seen)
{
    // Only opposites of the same pair clash. Repeating one flag, or mixing flags of different
    // pairs, passes.
    for (size_t i = 0; i < std::size(kAccountingFlags); ++i)
        if (seen.on[i] && seen.off[i])
            return std::string(kAccountingFlags[i].off) + " and " + kAccountingFlags[i].on +
                   " cannot be combined";
    // "--cluster-size 4096" alone turns actualAllocation off, so sizes are rounded to 4096. With
    // --disk-usage also typed, seen.on[0] is set and the choice stays. The test needs what was
    // typed, since the field is the same whether --disk-usage was given or merely the default.
    if (line.clusterSize && !seen.on[0]) line.actualAllocation = false;
    if (!line.importFile.empty() && seen.off[0] && !line.clusterSize)
        return "--clusters asks each drive for its cluster size, which an import has not: give "
               "--cluster-size B";
    return {};
}

// Options that cannot go together; an error message, or empty.
std::string CheckSnapshotOptions(const ScanCommandLine& line)
{
    // --snapshots only lists, so it leaves no rows to save or compare. --compare together with
    // --from-snapshot is not refused: WriteStoredRows compares one stored snapshot with another.
    if (line.listSnapshots && (line.save || line.fromSnapshot || !line.compare.empty()))
        return "--snapshots lists snapshots only: no --save, --compare or --from-snapshot";
    if (line.fromSnapshot && line.save) return "--save stores a scan, not a stored snapshot";
    return {};
}

// --owners replaces the rows as --types does; the age bounds narrow --largest.
std::string CheckOwnerAndAgeOptions(const ScanCommandLine& line)
{
    // This comes before the early return for lines without --owners, because the age bounds need
    // --largest whether or not owners are asked for.
    if ((line.olderThanDays || line.newerThanDays) && !line.largest)
        return "--older-than and --newer-than go with --largest";
    if (!line.owners) return {};
    if (line.largest || line.types) return "--owners cannot be combined with --largest or --types";
    if (line.ncdu || line.driveUsage || line.prometheus || !line.treemapFile.empty() ||
        line.fromSnapshot || line.listSnapshots)
        return "--owners writes the owners of a scan: no --ncdu, --drive-usage, --prometheus, "
               "--treemap, --from-snapshot or --snapshots";
    return {};
}

// --treemap replaces the rows: nothing else that replaces them goes with it (the metrics of
// --prometheus neither), and --size and --color-by go only with it. `styleFlag` is --raw or
// --json when given: they shape rows, and the map writes none.
std::string CheckTreemapOptions(const ScanCommandLine& line, const std::string& styleFlag)
{
    // Without a map the only thing left to refuse is a styling option that would have no effect;
    // an empty text means the line passes.
    if (line.treemapFile.empty()) {
        return line.treemapStyled ? "--size and --color-by go with --treemap" : "";
    }
    if (line.ncdu || line.largest || line.types || line.driveUsage || line.listSnapshots ||
        line.prometheus)
        return "--treemap writes a map instead of rows: no --ncdu, --largest, --types, "
               "--drive-usage, --snapshots or --prometheus";
    if (!styleFlag.empty()) return styleFlag + " writes rows: --treemap writes an SVG map";
    return {};
}

}  // namespace

// Expects the arguments without the program's name, which would otherwise count as a folder. On
// success the line holds options that were checked against each other, but nothing on disk has
// been looked at: whether the folder exists is for RunScanCommand to find out.
ParseResult ParseScanCommandLine(const std::vector<std::string>& args)
{
    // Options without a value, matched by their whole text. "--files=1" is not found here, nor
    // among the valued names below, and so ends as an unknown option.
    static const std::map<std::string, bool ScanCommandLine::*> kFlags = {
        {"--files", &ScanCommandLine::filesColumn},
        {"--long", &ScanCommandLine::longFormat},
        {"--ncdu", &ScanCommandLine::ncdu},
        {"--list-unreadable", &ScanCommandLine::listUnreadable},
        {"--cross-mounts", &ScanCommandLine::crossMounts},
        {"--drive-usage", &ScanCommandLine::driveUsage},
        {"--prometheus", &ScanCommandLine::prometheus},
        {"--types", &ScanCommandLine::types},
        {"--owners", &ScanCommandLine::owners},
        {"--help", &ScanCommandLine::help},
        {"--version", &ScanCommandLine::version},
        {"--save", &ScanCommandLine::save},
        {"--snapshots", &ScanCommandLine::listSnapshots}};
    // Must agree with the names ApplyValue handles: a name missing here is reported as unknown
    // before ApplyValue is reached.
    static const char* const kValued[] = {
        "--depth",        "--sort",       "--cluster-size",  "--jobs",    "-o",
        "--db",           "--compare",    "--from-snapshot", "--largest", "--exclude",
        "--exclude-from", "--import",     "--host",          "--treemap", "--size",
        "--color-by",     "--older-than", "--newer-than"};

    ScanCommandLine line;
    AccountingSeen accounting;
    std::string styleFlag;  // --raw or --json, once given
    std::vector<std::string> folders;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // An empty argument is kept as a folder so that the end of the parse can say that FOLDER
        // is empty instead of that none was given. A lone "-" is a folder name here; as the value
        // of -o or --import it is consumed below and does not come this way.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            folders.push_back(arg);
            continue;
        }
        // Lets a folder whose name begins with "-" be scanned, as in "-- -old". A second "--" is
        // itself taken as a folder.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (auto flag = kFlags.find(arg); flag != kFlags.end()) {
            line.*(flag->second) = true;
            continue;
        }
        if (ApplyAccountingFlag(line, arg, accounting)) continue;
        if (arg == "--raw" || arg == "--json") {
            // Repeating the same style is harmless; only the other one clashes. The text is kept
            // beside line.style so that later messages can name the option as typed.
            if (!styleFlag.empty() && styleFlag != arg)
                return Fail("--raw and --json cannot be combined");
            styleFlag = arg;
            line.style = arg == "--raw" ? OutputStyle::Raw : OutputStyle::Json;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Cuts at the first "=" only, so a value may hold more of them. "--sort=" has a value, an
        // empty one, and does not swallow the next argument; hasValue exists to tell that from
        // "--sort". The short form joins directly: "-orows.txt" writes to rows.txt.
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        } else if (arg.starts_with("-o") && arg.size() > 2) {
            name = "-o";
            value = arg.substr(2);
            hasValue = true;
        }
        bool known = false;
        for (const char* v : kValued) known = known || name == v;
        if (!known) return Fail("unknown option '" + arg + "'");
        if (!hasValue) {
            if (i + 1 >= args.size()) return Fail(name + " needs a value");
            // The next argument is taken whatever it looks like, which "-o -" needs. "--depth
            // --files" thus reads "--files" as the depth and fails on the number. Advancing `i`
            // keeps the value from being read again as a folder.
            value = args[++i];
        }
        if (std::string error = ApplyValue(line, name, value); !error.empty()) return Fail(error);
    }
    // Placed before the checks between options so that --help works without a folder and beside
    // options that clash. An unknown option or a bad value has already failed in the loop.
    if (line.help || line.version) return ParseResult{line, {}};
    // Runs before the import branch because it may change actualAllocation and also holds a rule
    // for imports.
    if (std::string error = ResolveAccounting(line, accounting); !error.empty()) return Fail(error);
    if (line.prometheus &&
        (!line.importFile.empty() || line.ncdu || line.largest || line.types ||
         line.listSnapshots || line.fromSnapshot || line.driveUsage || !line.compare.empty()))
        return Fail(
            "--prometheus writes the metrics of a scan: no --import, --ncdu, --largest, "
            "--types, --snapshots, --from-snapshot, --drive-usage or --compare");
    if (std::string error = CheckTreemapOptions(line, styleFlag); !error.empty())
        return Fail(error);
    if (std::string error = CheckOwnerAndAgeOptions(line); !error.empty()) return Fail(error);
    // An import takes no folder, so this branch returns by itself. A check meant for imports as
    // well has to stand above it or inside it.
    if (!line.importFile.empty()) {
        if (line.ncdu) return Fail("--ncdu writes a scan: it cannot be used with --import");
        if (line.largest || line.types || line.owners)
            return Fail("--largest, --types and --owners need a scan: an import has folders only");
        if (!line.excludes.empty() || !line.excludeFiles.empty() || line.crossMounts ||
            line.driveUsage)
            return Fail("--exclude, --cross-mounts and --drive-usage steer a scan, not --import");
        if (!folders.empty()) return Fail("--import reads FILE instead of scanning a FOLDER");
        return ParseResult{line, {}};
    }
    if (line.ncdu && line.style != OutputStyle::Export)
        return Fail(styleFlag + " writes rows: --ncdu writes its own JSON format");
    if (line.ncdu && (line.save || line.largest || line.types || line.listSnapshots ||
                      line.driveUsage))
        return Fail("--ncdu writes every file and folder of FOLDER's file system: no --save, "
                    "--largest, --types, --snapshots or --drive-usage");
    if (std::string error = CheckSnapshotOptions(line); !error.empty())
        return Fail(error);
    // These two can do without a folder: RunScanCommand then passes an empty key, which stands for
    // all snapshots in the list and for the snapshot's own folder in the stored rows. With a
    // folder given, they go through the folder checks below.
    if (folders.empty() && (line.listSnapshots || line.fromSnapshot)) return ParseResult{line, {}};
    if (folders.empty()) return Fail("no FOLDER given");
    if (folders.size() > 1) return Fail("only one FOLDER can be scanned at a time");
    if (folders[0].empty()) return Fail("FOLDER is empty (use . for the current folder)");
    if (line.largest && line.types) return Fail("--largest and --types cannot be combined");
    // Stored as typed, so that messages can repeat it; RunScanCommand resolves it into the
    // absolute key.
    line.folder = folders[0];
    return ParseResult{line, {}};
}
