#pragma once
// A fixture folder made by the test in the temporary folder and removed with the object.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestova-tree-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern + "/";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, ending with "/".
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + relative; }

    void Folder(const std::string& relative) const
    {
        std::filesystem::create_directories(m_path + relative);
    }
    void File(const std::string& relative, size_t size) const
    {
        std::ofstream(m_path + relative, std::ios::binary) << std::string(size, 'x');
    }
    // False when the system refuses links here.
    bool Link(const std::string& target, const std::string& relative) const
    {
        return symlink(target.c_str(), (m_path + relative).c_str()) == 0;
    }
    void Remove(const std::string& relative) const { std::filesystem::remove_all(m_path + relative); }

private:
    std::string m_path;
};
