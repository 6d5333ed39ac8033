// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A whole file's bytes, as the tests compare them; empty when it cannot be read.

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
