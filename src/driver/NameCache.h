#pragma once

#include "driver/NameCacheEntry.h"

#include <cstdint>
#include <deque>
#include <string>

class ParaFile;

// Up to 20 module aliases keyed by MAC, most recently opened first; saved with
// the signal mapping. GUI thread only.
class NameCache {
public:
    NameCache();
    virtual ~NameCache();

    // Stores the alias for the MAC; the alias is made unique by counting up its
    // trailing number, so the stored one may differ. An empty alias is ignored.
    void SetName(const uint8_t mac[6], const std::string& alias);
    // The alias of the MAC, empty when it has none.
    std::string GetName(const uint8_t mac[6]) const;
    // Moves the MAC's entry to the front and marks it in use.
    void MarkUsed(const uint8_t mac[6]);

    void WriteToFile(ParaFile& file) const;
    void ReadFromFile(ParaFile& file);

    const std::deque<NameCacheEntry>& Entries() const { return m_entries; }
    int Capacity() const { return m_capacity; }

    // The alias with its trailing decimal number counted up by one ("Mill" ->
    // "Mill1", "Axis09" -> "Axis10", "12" -> "13").
    static std::string NextAlias(const std::string& alias);

private:
    std::deque<NameCacheEntry>::iterator Find(const uint8_t mac[6]);
    std::deque<NameCacheEntry>::const_iterator Find(const uint8_t mac[6]) const;

    int32_t m_capacity;
    std::deque<NameCacheEntry> m_entries;
};
