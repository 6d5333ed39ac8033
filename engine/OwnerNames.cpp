// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/OwnerNames.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// The name getpwuid_r or getgrgid_r gives, growing the buffer while it is too small.
template <class Entry, class Lookup>
std::string LookUp(uint32_t id, Lookup lookup, char* Entry::*field)
{
    // The strings that the filled entry points to live in this buffer, so it has to stay in place
    // until the chosen field is copied into the returned std::string.
    std::vector<char> buffer(1024);
    for (;;) {
        Entry entry{};
        Entry* found = nullptr;
        const int error = lookup(id, &entry, buffer.data(), buffer.size(), &found);
        // Sizes run 1024, 4096, 16384 and so on up to 1048576 bytes; ERANGE at that last size ends
        // the loop and gives the number as text.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (error != 0 || !found || !(found->*field)) return std::to_string(id);
        return found->*field;
    }
}

}  // namespace

std::string OwnerNames::User(uint32_t uid)
{
    std::lock_guard guard(m_lock);
    // An insertion happens only for a uid not seen before, so later calls return the stored text
    // without another lookup.
    auto [it, added] = m_users.try_emplace(uid);
    if (added) it->second = LookUp<passwd>(uid, getpwuid_r, &passwd::pw_name);
    return it->second;
}

std::string OwnerNames::Group(uint32_t gid)
{
    std::lock_guard guard(m_lock);
    auto [it, added] = m_groups.try_emplace(gid);
    if (added) it->second = LookUp<group>(gid, getgrgid_r, &group::gr_name);
    return it->second;
}

std::string OwnerNames::OfKey(std::string_view key)
{
    uint32_t uid = 0, gid = 0;
    if (!ParseOwnerKey(key, uid, gid)) return std::string(key);
    // User and Group each take m_lock, which is not recursive, so it must not be held here.
    return User(uid) + ':' + Group(gid);
}

std::string OwnerNames::UserOfKey(std::string_view key)
{
    uint32_t uid = 0, gid = 0;
    if (!ParseOwnerKey(key, uid, gid)) return std::string(key);
    return User(uid);
}
