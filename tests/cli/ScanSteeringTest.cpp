// SPDX-License-Identifier: GPL-3.0-or-later

// kestova-scan's say in what a scan sees: --exclude and --exclude-from, --list-unreadable,
// --cross-mounts and --drive-usage.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "cli/ScanCommand.h"
#include "cli/ScanCommandLine.h"
#include "tests/cli/InProcessScan.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempTree.h"

namespace {

// The program itself, its standard error only.
ScanRun RunProgram(const std::string& prefix, const std::string& args)
{
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output alone goes to /dev/null. The other way round both would be thrown away. The
    // line is run by a shell, so callers must quote arguments that hold shell characters.
    const std::string command = prefix + std::string(KESTOVA_SCAN_BINARY) + " " + args + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string err;
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
    // A pipe that could not be opened gives -1, which WIFEXITED does not take for a normal exit,
    // so the caller sees status -1, as it does after a death by signal. The output field stays
    // empty because it was discarded.
    const int raw = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", err};
}

// With a cluster size of 1 the rows show plain byte counts: app comes to 10, the size of main.c,
// and not 1,010. The excluded folders keep a row of their own with 0, one level down for the
// option's pattern and two for the file's, hence the depth of 2.
TEST(ScanSteeringTest, ExcludedFoldersShowButCountNothing)
{
    TempTree tree;
    tree.File("app/node_modules/x", 1000);
    tree.File("app/main.c", 10);
    tree.File("logs.cache/l", 200);
    tree.File("keep/k", 3);
    const std::string list = tree / "patterns";
    // The stream is a temporary, closed at the end of this statement, so the list is complete on
    // disk before the scan reads it. The comment line and the empty line must be passed over; only
    // the third line, a full path with a wildcard in its last part, can hide node_modules.
    std::ofstream(list) << "# generated\n\n" << tree.Key() << "app/node_*\n";
    const ScanRun run = Scan({"--cluster-size", "1", "--depth", "2", "--exclude", "*.cache",
                              "--exclude-from", list, tree.Key()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("..node_modules\t0\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(".logs.cache\t0\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(".app\t10\r\n"), std::string::npos) << run.out;
}

TEST(ScanSteeringTest, TheNcduExportLeavesOutWhatAScanSkips)
{
    TempTree tree;
    tree.File("a/build/x/f", 12345);
    tree.File("a/src/g", 1);
    tree.File("b/build/h", 22);
    tree.File("c/k", 333);
    TempTree outputs;
    const std::string json = outputs / "out.json";
    // The same exclusion is asked for in four shapes: a bare name, a path of two parts, a full
    // path and a wildcard. Each goes through the export's walk with one thread and with several,
    // since both have to skip the same folders.
    for (const std::string& pattern :
         std::vector<std::string>{"build", "a/build", tree.Key() + "a/build", "b*"}) {
        for (const char* jobs : {"1", "4"}) {
            const std::string where = pattern + ", jobs " + jobs;
            const ScanRun exported =
                Scan({"--ncdu", "--jobs", jobs, "--exclude", pattern, "-o", json, tree.Key()});
            ASSERT_EQ(exported.status, 0) << where << exported.err;
            // Read back, the export gives the totals of a scan with the same pattern.
            const ScanRun imported = Scan({"--files", "--cluster-size", "0", "--import", json});
            const ScanRun scanned =
                Scan({"--files", "--cluster-size", "0", "--exclude", pattern, tree.Key()});
            ASSERT_EQ(scanned.status, 0) << where;
            EXPECT_EQ(imported.out, scanned.out) << where << imported.err;
            // Equal totals alone would also come from a pattern that matched nothing on either
            // side. The marker in the export proves that something was left out.
            EXPECT_NE(ReadFile(json).find("\"excluded\":\"pattern\""), std::string::npos) << where;
        }
    }
}

TEST(ScanSteeringTest, BadPatternsAreUsageErrors)
{
    TempTree tree;
    // The faulty pattern stands on the second line, so the message has to count lines and not just
    // name the file.
    std::ofstream(tree / "bad") << "fine\n[oops\n";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // In the last case the option takes the tree's path as its pattern, which leaves no folder to
    // scan. The other cases do name a folder, so the pattern or its file is what stops them.
    const Case cases[] = {
        {{"--exclude", "[oops", tree.Key()}, "--exclude '[oops': \"[\" without a closing \"]\""},
        {{"--exclude", "dir\\", tree.Key()}, "quotes nothing"},
        {{"--exclude-from", tree / "bad", tree.Key()}, "line 2: [oops"},
        {{"--exclude-from", tree / "missing", tree.Key()}, "No such file or directory"},
        {{"--exclude", tree.Key()}, "no FOLDER given"},
    };
    for (const Case& c : cases) {
        const ScanRun run = Scan(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The real program must hand the same status to its caller. The single quotes keep the shell
    // from giving the bracket a meaning of its own.
    EXPECT_EQ(RunProgram("", "--exclude '[oops' " + tree.Key()).status, 2);
}

TEST(ScanSteeringTest, PatternFilesAreReadWithinBounds)
{
    TempTree tree;
    tree.File("skipme/f", 1000);
    tree.Folder("lists");
    const std::string longest(4096, 'x');
    // The second line is 4096 bytes plus the y, 4097 in all: one more than is allowed.
    std::ofstream(tree / "long") << "fine\n" << longest << "y\n";
    {
        std::ofstream big(tree / "big");
        for (int i = 0; i < 1100; ++i) big << std::string(1000, '#') << '\n';
    }
    {
        // At both bounds: a line of 4096 bytes, 1 MiB in all.
        constexpr size_t kMiB = 1024 * 1024;
        std::string text = longest + "\nskipme\n";
        // Fills up with comment lines of 100 bytes and cuts the last to fit. From 4,104 bytes,
        // 10,444 full lines leave 72 bytes, filled by 71 signs and a newline, so the text ends at
        // exactly 1 MiB. The subtraction cannot wrap, because the loop runs only while at least
        // one byte is left.
        while (text.size() < kMiB)
            text += std::string(std::min<size_t>(99, kMiB - text.size() - 1), '#') + '\n';
        std::ofstream(tree / "at-bounds") << text;
    }
    struct Case {
        std::string file;
        int status;
        std::string message;
    };
    // /dev/zero never ends and holds no newline, so it is refused only if the reader gives up at
    // the line limit instead of looking for the end. The last case sits on both limits and must be
    // accepted.
    const Case cases[] = {
        {"/dev/zero", 2, "--exclude-from /dev/zero: line 1: longer than 4096 bytes\n"},
        {tree / "lists", 2, "--exclude-from " + tree / "lists" + ": not a file\n"},
        {tree / "long", 2,
         "--exclude-from " + tree / "long" + ": line 2: longer than 4096 bytes\n"},
        {tree / "big", 2,
         "--exclude-from " + tree / "big" + ": line 1048: the file is larger than 1 MiB\n"},
        {tree / "at-bounds", 0, ""},
    };
    for (const Case& c : cases) {
        const ScanRun run = Scan({"--depth", "1", "--exclude-from", c.file, tree.Key()});
        EXPECT_EQ(run.status, c.status) << c.file;
        EXPECT_EQ(run.err, c.message.empty() ? "" : "kestova-scan: " + c.message) << c.file;
        if (c.status == 0) {
            // Being accepted is not enough: the pattern after the longest line must still take
            // effect, so the folder of 1000 bytes shows 0.
            EXPECT_NE(run.out.find(".skipme\t0\r\n"), std::string::npos) << run.out;
        }
    }
}

TEST(ScanSteeringTest, ListUnreadableNamesEachFolderAndItsReason)
{
    TempTree tree;
    tree.File("a/locked/f", 100);
    tree.File("b/unsearchable/f", 100);
    tree.File("open/f", 5);
    // The scan may run as another user, who has to be able to pass through the top folder to reach
    // the two closed ones.
    chmod(tree.Key().c_str(), 0755);
    chmod((tree / "a/locked").c_str(), 0);
    // Without the execute bit the folder's names can be listed but nothing in it can be looked up.
    // It has to be reported just like the folder with no permissions at all.
    chmod((tree / "b/unsearchable").c_str(), 0644);
    // Root reads everything: the program runs as nobody.
    const std::string prefix = geteuid() == 0 ? "runuser -u nobody -- " : "";
    const ScanRun run = RunProgram(prefix, "--list-unreadable " + tree.Key());
    EXPECT_EQ(run.status, 0);
    // The whole text is compared, so the order counts too: one line for each folder, then the
    // summary. Folders that cannot be read below the top leave the status at 0.
    EXPECT_EQ(run.err, "kestova-scan: cannot read " + tree.Key() + "a/locked/: Permission denied\n"
                       "kestova-scan: cannot read " + tree.Key() + "b/unsearchable/: Permission denied\n"
                       "kestova-scan: 2 folders could not be read and counted as empty\n");
    const ScanRun quiet = RunProgram(prefix, tree.Key());
    EXPECT_EQ(quiet.err, "kestova-scan: 2 folders could not be read and counted as empty\n");
    // An unreadable folder asked for itself is a failure, not an empty folder.
    const ScanRun top = RunProgram(prefix, tree.Path("a/locked"));
    EXPECT_EQ(top.status, 1);
    EXPECT_NE(top.err.find("Permission denied"), std::string::npos) << top.err;
}

TEST(ScanSteeringTest, NewOptionsAreRead)
{
    // Both spellings of a value are covered, after an equals sign and as the next argument.
    // Repeated patterns must add up in the order given, not replace each other.
    auto r = ParseScanCommandLine({"--cross-mounts", "--drive-usage", "--list-unreadable",
                                   "--exclude=a", "--exclude", "b*", "--exclude-from", "f", "/x"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_TRUE(r.line->crossMounts);
    EXPECT_TRUE(r.line->driveUsage);
    EXPECT_TRUE(r.line->listUnreadable);
    EXPECT_EQ(r.line->excludes, (std::vector<std::string>{"a", "b*"}));
    EXPECT_EQ(r.line->excludeFiles, (std::vector<std::string>{"f"}));
}

// A file of `size` written bytes (its folder made first).
void WriteDense(const std::string& path, size_t size)
{
    // Makes one level only, so the folder above it must already exist. The result is ignored
    // because the folder may be there from an earlier call. The path needs a slash, or the folder
    // would be made under the file's own name.
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << std::string(size, 'k');
}

// Runs `body(t)` in a child with a mount namespace of its own, where the folder t (below
// `tree`) holds a tmpfs of `size`; "skip" when the system does not allow that.
std::optional<std::string> InOwnTmpfs(TempTree& tree, const char* size,
                                      const std::function<std::string(const std::string&)>& body)
{
    // The folder is made before the child starts, but the tmpfs is mounted in the child's
    // namespace, so the parent sees t without it. What a body wants to keep must go into its
    // returned string or into a file in the tree outside t.
    tree.Folder("t");
    return RunInChild([&]() -> std::string {
        const std::string t = tree / "t";
        if (!EnterPrivateMountNamespace()) return "skip";
        if (mount("tmpfs", t.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
            return "skip";
        return body(t);
    });
}

// On a tmpfs of its own (in a mount namespace): files found, a folder hidden under a bind
// mount, a deleted file held open, nested file systems crossed or not.
TEST(ScanSteeringTest, DriveUsageAccountsForTheFileSystemOfTheFolder)
{
    TempTree tree;
    auto result = InOwnTmpfs(tree, "64m", [&](const std::string& t) -> std::string {
        WriteDense(t + "/found/a", 1 << 20);
        // Must be written before the bind mount below covers the folder: its 2 MiB then stay in
        // use on the file system while no walk can reach them.
        WriteDense(t + "/hidden/b", 2 << 20);
        mkdir((t + "/empty").c_str(), 0755);
        mkdir((t + "/nested").c_str(), 0755);
        if (mount((t + "/empty").c_str(), (t + "/hidden").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip";
        if (mount("tmpfs", (t + "/nested").c_str(), "tmpfs", 0, "size=8m") != 0) return "skip";
        // Written after the mount, so the 4 MiB land in the nested tmpfs and add nothing to the
        // outer one's used space.
        WriteDense(t + "/nested/c", 4 << 20);
        const ScanRun usage = Scan({"--drive-usage", t + "/found"});
        const ScanRun crossing = Scan({"--cluster-size", "0", "--cross-mounts", t});
        const ScanRun staying = Scan({"--cluster-size", "0", t});
        const ScanRun json = Scan({"--json", "--drive-usage", t + "/found"});
        // Saved beside t and not in it, since the parent reads this file after the child and its
        // mounts are gone.
        std::ofstream(tree / "usage.json") << json.out;
        // The string carries the status, the usage rows with any messages, a line of two dashes,
        // and then the last column of the last row of each plain scan. Those two figures bring
        // their own line ends along, so the parent can read them line by line.
        return std::to_string(usage.status) + "\n" + usage.out + usage.err + "--\n" +
               crossing.out.substr(crossing.out.rfind('\t') + 1) +
               staying.out.substr(staying.out.rfind('\t') + 1);
    });
    ASSERT_TRUE(result);
    if (*result == "skip") GTEST_SKIP() << "mounts need root and a mount namespace";
    std::istringstream lines(*result);
    std::string status;
    std::getline(lines, status);
    EXPECT_EQ(status, "0") << *result;
    std::vector<std::pair<std::string, long long>> figures;
    for (std::string line; std::getline(lines, line) && line != "--";) {
        const size_t tab = line.find('\t');
        // Messages from standard error stand among these lines as well, so an unexpected one
        // without a tab fails here.
        ASSERT_NE(tab, std::string::npos) << line;
        // These figures carry no thousands separators, unlike the rows of a scan. With them stoll
        // would stop at the first comma and turn 67,108,864 into 67.
        figures.emplace_back(line.substr(0, tab), std::stoll(line.substr(tab + 1)));
    }
    // Seven figures are needed before the fixed indexes 0 to 6 below may be used.
    ASSERT_GE(figures.size(), 7u) << *result;
    const char* labels[] = {"Size", "Used", "Free", "Found by the scan", "Unreadable folders",
                            "Deleted but still open", "Not accounted for"};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(figures[i].first, labels[i]);
    EXPECT_EQ(figures[0].second, 64 << 20);
    EXPECT_EQ(figures[3].second, 1 << 20);  // the mount's top was scanned, not only found/
    EXPECT_EQ(figures[4].second, 0);
    // The 2 MiB under the bind mount are used but found by no scan.
    EXPECT_GE(figures[6].second, 2 << 20);
    // The remainder is what is used, less what was found and what is deleted but still open. With
    // 3 MiB of files written and 1 MiB found, at least the hidden 2 MiB are left.
    EXPECT_EQ(figures[6].second, figures[1].second - figures[3].second - figures[5].second);
    std::string crossing, staying;
    std::getline(lines, crossing);
    std::getline(lines, staying);
    // getline removes only the newline, so the carriage return stays in the text. The hidden 2 MiB
    // are missing from both totals.
    EXPECT_EQ(crossing, "5,242,880\r");  // 1 MiB found and 4 MiB nested
    EXPECT_EQ(staying, "1,048,576\r");
    // --json: the same labels and figures, read by Python's json module.
    FILE* pipe = popen(("python3 -c 'import json,sys\nfor r in json.load(open(sys.argv[1])): "
                        "print(r[\"Label\"], r[\"Bytes\"] + 0, sep=\"\\t\")' " +
                        tree / "usage.json")
                           .c_str(),
                       "r");
    std::string parsed;
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        parsed.append(buffer, n);
    if (pipe) pclose(pipe);
    EXPECT_TRUE(parsed.starts_with("Size\t" + std::to_string(figures[0].second) + "\n")) << parsed;
    EXPECT_NE(parsed.find("Found by the scan\t" + std::to_string(figures[3].second) + "\n"),
              std::string::npos)
        << parsed;
}

// In a mount namespace: an ncdu export that crosses mounts enters a nested tmpfs and never a
// proc, as a scan does; one that does not cross enters neither. Read back, each gives the scan's
// totals.
TEST(ScanSteeringTest, TheNcduExportCrossesMountsAsAScanDoes)
{
    TempTree tree;
    auto result = InOwnTmpfs(tree, "64m", [&](const std::string& t) -> std::string {
        WriteDense(t + "/found/a", 1 << 20);
        mkdir((t + "/nested").c_str(), 0755);
        mkdir((t + "/p").c_str(), 0755);
        if (mount("tmpfs", (t + "/nested").c_str(), "tmpfs", 0, "size=8m") != 0) return "skip";
        if (mount("proc", (t + "/p").c_str(), "proc", 0, nullptr) != 0) return "skip";
        WriteDense(t + "/nested/c", 4 << 20);
        std::string report;
        for (const bool cross : {true, false}) {
            for (const char* jobs : {"1", "4"}) {
                const std::string json = t + "/out.json";
                std::vector<std::string> args{"--ncdu", "--jobs", jobs, "-o", json, t};
                if (cross) args.insert(args.begin(), "--cross-mounts");
                const ScanRun exported = Scan(args);
                const std::string text = ReadFile(json);
                // The export was written inside the folder it describes, so it has to go before
                // the plain scan below or its bytes would be counted there. The expected totals
                // also hold only if the export counts no bytes for its own output.
                unlink(json.c_str());
                std::ofstream(tree / "out.json") << text;
                const ScanRun imported =
                    Scan({"--cluster-size", "0", "--import", tree / "out.json"});
                std::vector<std::string> scan{"--cluster-size", "0", t};
                if (cross) scan.insert(scan.begin(), "--cross-mounts");
                const ScanRun scanned = Scan(scan);
                // One line for each combination. The error text follows the status directly, so a
                // bare 0 also means that nothing was reported. When the totals differ, both
                // outputs go in, to show the difference in the failure.
                report += std::string(cross ? "cross" : "stay") + " " + jobs + ": " +
                          std::to_string(exported.status) + exported.err + " " +
                          (imported.out == scanned.out ? "same" : imported.out + scanned.out) +
                          " otherfs " +
                          std::to_string(text.find("\"excluded\":\"otherfs\"") != std::string::npos) +
                          " " + scanned.out.substr(scanned.out.rfind('\t') + 1);
            }
        }
        return report;
    });
    ASSERT_TRUE(result);
    if (*result == "skip") GTEST_SKIP() << "mounts need root and a mount namespace";
    // The otherfs mark is expected even when mounts are crossed, because the proc folder is left
    // out then too. Crossing adds the 4 MiB of the nested tmpfs to the 1 MiB found.
    EXPECT_EQ(*result,
              "cross 1: 0 same otherfs 1 5,242,880\r\n"
              "cross 4: 0 same otherfs 1 5,242,880\r\n"
              "stay 1: 0 same otherfs 1 1,048,576\r\n"
              "stay 4: 0 same otherfs 1 1,048,576\r\n");
}

// In a mount namespace, on a tmpfs of its own: in/b is a bind mount of in/a (100,000 bytes),
// in/c and in/d are bind mounts of out (7,000 bytes, outside the scanned folder). Each folder is
// counted once whatever the walk: without crossing mounts no bind mount is entered; crossing,
// in/b is not (its folder is counted as in/a) and out is entered once. Drive usage (of the
// whole tmpfs, mounts not crossed) finds no more than the file system uses.
TEST(ScanSteeringTest, ABindMountOfTheSameFileSystemIsCountedOnce)
{
    TempTree tree;
    auto result = InOwnTmpfs(tree, "16m", [&](const std::string& t) -> std::string {
        // The parent comes first in the list, as mkdir makes one level at a time. WriteDense makes
        // in/a and out itself.
        for (const char* name : {"/in", "/in/b", "/in/c", "/in/d"}) mkdir((t + name).c_str(), 0755);
        WriteDense(t + "/in/a/f", 100000);
        WriteDense(t + "/out/g", 7000);
        // The first source lies inside the scanned folder and the other outside it. Entering in/b
        // would count 100,000 bytes again, and entering out by both its mounts would give 114,000
        // for the two instead of 7,000.
        const std::pair<const char*, const char*> binds[] = {
            {"/in/a", "/in/b"}, {"/out", "/in/c"}, {"/out", "/in/d"}};
        for (const auto& [from, to] : binds)
            if (mount((t + from).c_str(), (t + to).c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "skip";
        const std::string in = t + "/in/";
        // Takes the last column of the last row together with its line end, so each use also
        // finishes a line of the report.
        const auto rootFigure = [](const ScanRun& run) {
            return std::to_string(run.status) + " " + run.out.substr(run.out.rfind('\t') + 1);
        };
        std::string report;
        for (const bool cross : {false, true}) {
            // With a cluster size of 0 these totals are the plain file lengths, 100,000 and 7,000,
            // whereas the drive usage further down counts whole pages.
            std::vector<std::string> rows{"--cluster-size", "0", in};
            if (cross) rows.insert(rows.begin(), "--cross-mounts");
            report += std::string(cross ? "cross" : "stay") + " rows: " + rootFigure(Scan(rows));
            for (const char* jobs : {"1", "4"}) {
                const std::string json = tree / "out.json";
                std::vector<std::string> args{"--ncdu", "--jobs", jobs, "-o", json, in};
                if (cross) args.insert(args.begin(), "--cross-mounts");
                const ScanRun exported = Scan(args);
                report += std::string(cross ? "cross" : "stay") + " ncdu " + jobs + ": " +
                          std::to_string(exported.status) + exported.err + " " +
                          rootFigure(Scan({"--cluster-size", "0", "--import", json}));
            }
        }
        const ScanRun usage = Scan({"--drive-usage", in});
        std::istringstream lines(usage.out);
        // Starting at -1 makes a missing label show up: the report would then say found -1, over
        // used or something counted twice, and the comparison fails.
        long long used = -1, found = -1, missing = -1;
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const long long figure = std::stoll(line.substr(tab + 1));
            const std::string label = line.substr(0, tab);
            if (label == "Used") used = figure;
            if (label == "Found by the scan") found = figure;
            if (label == "Not accounted for") missing = figure;
        }
        // What is not accounted for drops below zero when more is found than the file system uses,
        // which is how a folder counted twice would show. The 110,592 bytes found are 102,400 and
        // 8,192, each file once.
        report += "usage: " + std::to_string(usage.status) + " found " + std::to_string(found) +
                  (found <= used ? " within used" : " over used") +
                  (missing >= 0 ? " nothing over" : " something counted twice") + "\n";
        return report;
    });
    ASSERT_TRUE(result);
    if (*result == "skip") GTEST_SKIP() << "mounts need root and a mount namespace";
    // On tmpfs a file takes whole pages: 100,000 bytes take 102,400, 7,000 take 8,192.
    EXPECT_EQ(*result,
              "stay rows: 0 100,000\r\n"
              "stay ncdu 1: 0 0 100,000\r\n"
              "stay ncdu 4: 0 0 100,000\r\n"
              "cross rows: 0 107,000\r\n"
              "cross ncdu 1: 0 0 107,000\r\n"
              "cross ncdu 4: 0 0 107,000\r\n"
              "usage: 0 found 110592 within used nothing over\n");
}

}  // namespace
