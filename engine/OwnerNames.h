// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// User and group names from the system's user database (getpwuid_r, getgrgid_r), each number
// asked once and remembered; a number the database does not know is shown as the number.
// Threading: any thread; one mutex guards the cache (a lookup may block on NSS while holding
// it, so the window asks only for the rows it shows).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/FileSummary.h"

class OwnerNames {
public:
    std::string User(uint32_t uid);
    std::string Group(uint32_t gid);
    // "user:group" for an OwnerKey, the key itself for anything else (kOtherTypes).
    std::string OfKey(std::string_view key);
    // The user alone for an OwnerKey.
    std::string UserOfKey(std::string_view key);

private:
    std::mutex m_lock;
    std::unordered_map<uint32_t, std::string> m_users;
    std::unordered_map<uint32_t, std::string> m_groups;
};
