// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A folder tree made by a test in a fresh temporary folder and removed afterwards.
// Paths given to the helpers are relative to the tree's root; folders are created as needed.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root as a table key: absolute, ending with "/".
    const std::string& Key() const { return m_key; }
    // A path inside the tree; without an argument, the root (the same as Key()).
    std::string Path(const std::string& relative = {}) const { return m_key + relative; }
    std::string operator/(const std::string& relative) const { return m_key + relative; }

    void Folder(const std::string& relative);
    // A file of `size` bytes; sparse beyond its first byte, so large sizes cost no disk.
    void File(const std::string& relative, uint64_t size);
    // A file whose bytes are all written (its allocation is real, not sparse).
    void DenseFile(const std::string& relative, uint64_t size);
    void Symlink(const std::string& relative, const std::string& target);
    // As Symlink, but false instead of an exception when the system refuses the link here.
    bool TrySymlink(const std::string& relative, const std::string& target);
    // False when the file system refuses hard links.
    bool HardLink(const std::string& existing, const std::string& relative);
    // A file at `relative` of the size and write time (to the nanosecond) of the file
    // `original` (a full path, in this tree or not), with other bytes: another file that a look
    // at size and time alone takes for the original.
    void TwinFile(const std::string& original, const std::string& relative);
    // Sets the write time (seconds since 1970, UTC) of a file or folder, not following links.
    void SetTime(const std::string& relative, time_t seconds);
    void Remove(const std::string& relative);
    // The space the tree's files hold on disk (st_blocks x 512, by lstat, folders not counted),
    // each file once however many names it has: what a scan counting blocks and links once
    // must find.
    uint64_t AllocatedOnce() const;

    // Deep trees, made one level at a time relative to the last (their paths may be longer
    // than the system's path limit). Makes `levels` folders, each named `name` inside the
    // previous one, below `relative` (empty: the root); `atEachLevel` is called with the open
    // folder that has just received its `name` subfolder and its level (0 first). Returns the
    // deepest folder's path, ending with "/".
    std::string Chain(const std::string& relative, int levels, const std::string& name,
                      const std::function<void(int fd, int level)>& atEachLevel = {});
    // A file of `size` written bytes at `relative` (one folder deep at most) inside the open
    // folder `fd`.
    static void FileAt(int fd, const std::string& relative, uint64_t size);

private:
    void MakeParents(const std::string& relative);
    std::string m_key;
};
