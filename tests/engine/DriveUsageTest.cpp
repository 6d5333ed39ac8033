// SPDX-License-Identifier: GPL-3.0-or-later

// The drive-usage breakdown: deleted files still held open by a process, found through /proc,
// and the lines kestova-scan prints.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/DriveUsage.h"
#include "engine/DriveUsageScan.h"
#include "engine/StatisticsDocument.h"
#include "tests/support/TempTree.h"

namespace {

// A child process that holds `size` written bytes of a deleted file in `folder` until ended, on
// `descriptors` descriptors: the first two opened by name each, the rest duplicates.
class DeletedFileHolderProcess {
public:
    DeletedFileHolderProcess(const std::string& folder, size_t size, int descriptors = 1)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_NAME, "kestova-holder");
            const std::string path = folder + "held-open";
            const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
            std::vector<char> bytes(size, 'x');
            bool ok = fd >= 0 && write(fd, bytes.data(), size) == static_cast<ssize_t>(size);
            for (int i = 1; ok && i < descriptors; ++i)
                ok = (i == 1 ? open(path.c_str(), O_RDONLY) : dup(fd)) >= 0;
            unlink(path.c_str());
            const char answer = ok ? 'y' : 'n';
            (void)!write(ready[1], &answer, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char answer = 'n';
        m_ready = m_pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~DeletedFileHolderProcess()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

dev_t DeviceOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_dev;
}

TEST(DeletedOpenFilesTest, AProcessHoldingADeletedFileIsFoundWithItsSize)
{
    TempTree tree;
    constexpr size_t kSize = 10 * 1024 * 1024;
    DeletedFileHolderProcess holder(tree.Key(), kSize);
    ASSERT_TRUE(holder.Ready());
    const DeletedOpenFiles found = FindDeletedOpenFiles(DeviceOf(tree.Key()));
    ASSERT_TRUE(found.procReadable);
    EXPECT_GE(found.bytes, kSize);  // and whatever else this machine holds deleted there
    bool listed = false;
    for (const DeletedFileHolder& h : found.holders) {
        if (h.pid != holder.Pid()) continue;
        listed = true;
        EXPECT_EQ(h.name, "kestova-holder");
        EXPECT_EQ(h.bytes, kSize);
        EXPECT_EQ(h.files, 1u);
    }
    EXPECT_TRUE(listed);
    for (size_t i = 1; i < found.holders.size(); ++i)
        EXPECT_GE(found.holders[i - 1].bytes, found.holders[i].bytes);  // biggest first

    // The same file on another device counts nothing there.
    const DeletedOpenFiles elsewhere = FindDeletedOpenFiles(DeviceOf(tree.Key()) + 12345);
    for (const DeletedFileHolder& h : elsewhere.holders) EXPECT_NE(h.pid, holder.Pid());
}

TEST(DeletedOpenFilesTest, AFileOnManyDescriptorsOfOneProcessCountsOnce)
{
    TempTree tree;
    constexpr size_t kSize = 1024 * 1024;
    DeletedFileHolderProcess holder(tree.Key(), kSize, 5);
    ASSERT_TRUE(holder.Ready());
    const DeletedOpenFiles found = FindDeletedOpenFiles(DeviceOf(tree.Key()));
    bool listed = false;
    for (const DeletedFileHolder& h : found.holders) {
        if (h.pid != holder.Pid()) continue;
        listed = true;
        EXPECT_EQ(h.bytes, kSize);
        EXPECT_EQ(h.files, 1u);
    }
    EXPECT_TRUE(listed);
}

TEST(DeletedOpenFilesTest, VanishedAndHiddenProcessesAreNotedNeverFatal)
{
    // A /proc of our own: process 10 ended between the listing and its descriptors, process 20
    // has no open files, "self" and "net" are no processes; the mount table says hidepid.
    TempTree proc;
    proc.Folder("10");
    proc.Folder("20/fd");
    proc.Folder("self");
    proc.Folder("net");
    proc.File("20/comm", 0);
    proc.File("mountinfo", 0);
    {
        std::string root = proc.Key();
        root.pop_back();
        std::ofstream(proc / "mountinfo")
            << "22 1 0:5 / " << root << " rw,nosuid - proc proc rw,hidepid=invisible\n";
    }
    std::string root = proc.Key();
    root.pop_back();
    const DeletedOpenFiles found = FindDeletedOpenFiles(DeviceOf(proc.Key()), root, proc / "mountinfo");
    EXPECT_TRUE(found.procReadable);
    EXPECT_TRUE(found.processesHidden);
    EXPECT_EQ(found.processesSeen, 2u);
    EXPECT_EQ(found.processesNotInspected, 0u);  // the one that ended is not held against us
    EXPECT_EQ(found.bytes, 0u);

    const DeletedOpenFiles none = FindDeletedOpenFiles(0, proc / "missing", proc / "mountinfo");
    EXPECT_FALSE(none.procReadable);
}

TEST(DriveUsageTest, LinesNameEachFigureAndTheRemainder)
{
    DriveUsage usage;
    usage.root = "/data/";
    usage.space = DriveSpace{1000000, 600000, 350000, 50000};
    usage.found = 500000;
    usage.unreadableFolders = 3;
    usage.deleted.bytes = 40000;
    usage.deleted.holders = {{"postgres", 812, 30000, 2}, {"rsyslogd", 9, 10000, 1}};
    std::ostringstream out;
    WriteDriveUsage(usage, out, 1);
    EXPECT_EQ(out.str(),
              "Size\t1000000\nUsed\t600000\nFree\t350000\nFound by the scan\t500000\n"
              "Unreadable folders\t3\nDeleted but still open\t40000\nNot accounted for\t60000\n"
              "Held open by postgres (812)\t30000\n");
    usage.found = 700000;  // hard links counted at every name, say
    EXPECT_EQ(usage.NotAccountedFor(), -140000);

    usage.deleted.processesNotInspected = 4;
    usage.deleted.processesHidden = true;
    const auto notes = DriveUsageNotes(usage);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("hidepid"), std::string::npos);
    EXPECT_NE(notes[1].find("4 processes could not be inspected"), std::string::npos);
}

TEST(DriveUsageTest, MeasuringAFolderAsksItsFileSystem)
{
    TempTree tree;
    const DriveUsage usage = MeasureDriveUsage(tree.Key(), 123, 0);
    ASSERT_TRUE(usage.space);
    EXPECT_GT(usage.space->size, 0u);
    EXPECT_LE(usage.space->used + usage.space->free, usage.space->size);
    EXPECT_FALSE(MeasureDriveUsage("/no/such/folder/", 0, 0).space);
}

// A drive-usage scan counts the blocks the files hold, each hard-linked file once, hidden
// folders too, whatever the document it is applied to counted before; Stop ends it with no
// figures.
TEST(DriveUsageTest, AScanOfItsOwnCountsBlocksAndEachLinkedFileOnce)
{
    TempTree tree;
    tree.File("sparse.bin", 32 << 20);  // one byte written
    tree.DenseFile("links/one", 70000);
    if (!tree.HardLink("links/one", "links/two")) GTEST_SKIP() << "no hard links here";
    tree.DenseFile(".dot/x", 5000);
    std::atomic<bool> stop{false};
    const DriveUsageOutcome outcome = ScanDriveUsage(tree.Key(), stop, {});
    ASSERT_TRUE(outcome.usage) << outcome.error;
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.usage->found, tree.AllocatedOnce());
    EXPECT_LT(outcome.usage->found, 1u << 20);  // not the sparse file's size
    EXPECT_TRUE(outcome.usage->space);

    StatisticsDocument document;
    document.m_useDriveClusterSize = 0;
    document.m_targetClusterSize = 65536;
    UseDriveUsageAccounting(document);
    document.StartScan(tree.Key()).Wait();
    EXPECT_EQ(MeasureScannedDriveUsage(document, tree.Key()).found, outcome.usage->found);

    stop = true;
    const DriveUsageOutcome stopped = ScanDriveUsage(tree.Key(), stop, {});
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.usage);
}

}  // namespace
