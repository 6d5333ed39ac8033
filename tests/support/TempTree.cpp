#include "tests/support/TempTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

TempTree::TempTree()
{
    std::string pattern = (fs::temp_directory_path() / "kestova-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_key = pattern + "/";
}

namespace {

// Removes everything inside the open folder `fd`, relative to it, so that trees deeper than the
// path limit and folders made unreadable by a test go too.
void RemoveContents(int fd)
{
    DIR* dir = fdopendir(dup(fd));
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            fchmodat(fd, name.c_str(), 0755, 0);
            const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) {
                RemoveContents(child);
                close(child);
            }
            unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(fd, name.c_str(), 0);
        }
    }
}

}  // namespace

TempTree::~TempTree()
{
    const int fd = open(m_key.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        RemoveContents(fd);
        close(fd);
    }
    rmdir(m_key.c_str());
}

void TempTree::MakeParents(const std::string& relative)
{
    fs::create_directories(fs::path(Path(relative)).parent_path());
}

void TempTree::Folder(const std::string& relative)
{
    fs::create_directories(Path(relative));
}

void TempTree::File(const std::string& relative, uint64_t size)
{
    MakeParents(relative);
    const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + relative);
    if (size > 0 && (pwrite(fd, "x", 1, 0) != 1 || ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        close(fd);
        throw std::runtime_error("cannot size " + relative);
    }
    close(fd);
}

void TempTree::DenseFile(const std::string& relative, uint64_t size)
{
    MakeParents(relative);
    const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + relative);
    std::string block(4096, 'k');
    for (uint64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
        done += n;
    }
    close(fd);
}

void TempTree::Symlink(const std::string& relative, const std::string& target)
{
    MakeParents(relative);
    fs::create_symlink(target, Path(relative));
}

bool TempTree::TrySymlink(const std::string& relative, const std::string& target)
{
    std::error_code ignored;
    fs::create_directories(fs::path(Path(relative)).parent_path(), ignored);
    return symlink(target.c_str(), Path(relative).c_str()) == 0;
}

bool TempTree::HardLink(const std::string& existing, const std::string& relative)
{
    MakeParents(relative);
    return link(Path(existing).c_str(), Path(relative).c_str()) == 0;
}

void TempTree::SetTime(const std::string& relative, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void TempTree::Remove(const std::string& relative)
{
    fs::remove_all(Path(relative));
}
