/*
 * Keeps a short ordered list of module aliases and moves it to and from a parameter file. SetName
 * is the way in for new names, including those ReadFromFile loads, so the capacity limit and the
 * unique aliases are enforced in one place. MarkUsed brings an entry to the front, while a full
 * cache drops its last one, so opened modules tend to outlast the others.
 */
#include "driver/NameCache.h"

#include "foundation/MacAddress.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
constexpr const char* kNameKey = "ModuleCacheName";
constexpr const char* kMacKey = "ModuleCacheMAC";

bool SameMac(const NameCacheEntry& entry, const uint8_t mac[6])
{
    return std::memcmp(entry.mac.data(), mac, 6) == 0;
}
} // namespace

NameCache::NameCache() : m_capacity(20)
{}

NameCache::~NameCache() = default;

std::deque<NameCacheEntry>::iterator NameCache::Find(const uint8_t mac[6])
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const NameCacheEntry& e) { return SameMac(e, mac); });
}

std::deque<NameCacheEntry>::const_iterator NameCache::Find(const uint8_t mac[6]) const
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const NameCacheEntry& e) { return SameMac(e, mac); });
}

std::string NameCache::NextAlias(const std::string& alias)
{
    size_t split = alias.size();
    while (split > 0 && alias[split - 1] >= '0' && alias[split - 1] <= '9')
        --split;
    long long number = 0;
    const std::string digits = alias.substr(split);
    for (char c : digits) {
        number = number * 10 + (c - '0');
        // Digits that exceed INT_MAX count as 0, so "Axis2147483648" becomes "Axis1"; 2147483647
        // itself still counts up, as the sum is a long long.
        if (number > INT_MAX) {
            number = 0;
            break;
        }
    }
    return alias.substr(0, split) + std::to_string(number + 1);
}

void NameCache::SetName(const uint8_t mac[6], const std::string& alias)
{
    // Aliases are never empty, so an empty one cannot be stored.
    if (alias.empty())
        return;
    // The module's own entry goes first: its old alias then cannot clash with the new one, and
    // renaming in a full cache pushes nobody else out.
    auto own = Find(mac);
    if (own != m_entries.end())
        m_entries.erase(own);
    if (static_cast<int>(m_entries.size()) >= m_capacity)
        m_entries.pop_back();

    std::string unique = alias;
    bool changed = true;
    // A counted-up alias may match an entry already passed, so the scan repeats until a pass
    // changes nothing. With "Mill1" and "Mill" stored, a new "Mill" becomes "Mill1" in the first
    // pass and "Mill2" in the second.
    while (changed) {
        changed = false;
        for (const NameCacheEntry& entry : m_entries) {
            if (entry.alias == unique) {
                unique = NextAlias(unique);
                changed = true;
            }
        }
    }

    // Inserted ahead of the first entry in use, or at the end when there is none, which keeps the
    // file order while an empty cache is being read. Looked up only now because the erase and pop
    // above invalidate iterators.
    auto at = std::find_if(m_entries.begin(), m_entries.end(), [](const NameCacheEntry& e) { return e.inUse; });
    NameCacheEntry entry;
    std::memcpy(entry.mac.data(), mac, 6);
    entry.alias = unique;
    // Renaming a module also clears its in-use mark until MarkUsed is called again.
    entry.inUse = false;
    m_entries.insert(at, entry);
}

std::string NameCache::GetName(const uint8_t mac[6]) const
{
    auto it = Find(mac);
    return it == m_entries.end() ? std::string() : it->alias;
}

void NameCache::MarkUsed(const uint8_t mac[6])
{
    auto it = Find(mac);
    if (it == m_entries.end())
        return;
    // Copied before the erase, which destroys the element that it refers to.
    NameCacheEntry copy = *it;
    copy.inUse = true;
    m_entries.erase(it);
    m_entries.push_front(copy);
}

void NameCache::WriteToFile(ParaFile& file) const
{
    int i = 0;
    for (const NameCacheEntry& entry : m_entries) {
        MacAddress mac;
        mac.Set(entry.mac.data());
        Parameters::SetIndexedString(file, kNameKey, i, entry.alias);
        Parameters::SetIndexedString(file, kMacKey, i, mac.ToString());
        ++i;
    }
}

void NameCache::ReadFromFile(ParaFile& file)
{
    for (int i = 0; i < m_capacity; ++i) {
        std::string alias, macText;
        // An incomplete pair is skipped rather than ending the loop, so a gap in the numbering
        // does not hide later entries.
        if (!Parameters::GetIndexedString(file, kNameKey, i, alias) ||
            !Parameters::GetIndexedString(file, kMacKey, i, macText) || alias.empty() || macText.empty())
            continue;
        MacAddress mac;
        if (!mac.Parse(macText))
            continue;
        SetName(mac.Bytes(), alias);
    }
}
