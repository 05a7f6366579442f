// Module aliases: ordering, uniqueness, capacity and the mapping-file keys.
#include "driver/NameCache.h"
#include "parameters/ParaFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using Mac = std::array<uint8_t, 6>;

// The number fills the last two bytes, high byte first: 0x0102 ends in 01:02. Numbers up to 65535
// therefore give distinct addresses. Callers use data() on the temporary, which lives until the
// end of the full expression.
Mac MacOf(int n)
{
    return {0x00, 0x1b, 0xa2, 0x00, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

// Keeps the cache's own order, which the tests below compare as well as the aliases.
std::vector<std::string> Aliases(const NameCache& cache)
{
    std::vector<std::string> v;
    for (const auto& e : cache.Entries())
        v.push_back(e.alias);
    return v;
}

TEST(NameCacheTest, AliasesAreMadeUnique)
{
    // A trailing number is raised by one and keeps its leading zeros, so "Axis09" gives "Axis10",
    // while "A99" grows a digit. Without a number, 1 is appended. 4294967296 is 2^32, which is 0
    // in 32 bits, so the next is 1.
    struct Case {
        std::string given, next;
    } cases[] = {{"Mill", "Mill1"}, {"Mill1", "Mill2"},    {"Axis09", "Axis10"}, {"12", "13"},
                 {"A99", "A100"},   {"x4294967296", "x1"}, {"Mill 7", "Mill 8"}};
    for (const Case& c : cases)
        EXPECT_EQ(NameCache::NextAlias(c.given), c.next) << c.given;

    NameCache cache;
    cache.SetName(MacOf(1).data(), "Mill");
    cache.SetName(MacOf(2).data(), "Mill1");
    cache.SetName(MacOf(3).data(), "Mill");
    // "Mill" and then "Mill1" are taken, so the third module ends with "Mill2".
    EXPECT_EQ(cache.GetName(MacOf(3).data()), "Mill2");
    // The same alias again for its own MAC keeps it: the old entry goes first.
    cache.SetName(MacOf(1).data(), "Mill");
    EXPECT_EQ(cache.GetName(MacOf(1).data()), "Mill");
    // A clash found late in a pass restarts the comparison with the new alias.
    cache.SetName(MacOf(4).data(), "Mill1");
    // "Mill1" belongs to module 2 and "Mill2" to module 3, which leaves "Mill3".
    EXPECT_EQ(cache.GetName(MacOf(4).data()), "Mill3");
    // Four modules, four entries: naming module 1 again replaced its entry.
    EXPECT_EQ(cache.Entries().size(), 4u);
    EXPECT_EQ(cache.GetName(MacOf(99).data()), "");
}

// The aliases end in a letter and differ from one another, so no clash renames them and only the
// limit of 20 entries is at work.
TEST(NameCacheTest, FullCacheDropsItsLastEntry)
{
    NameCache cache;
    for (int i = 1; i <= 20; ++i)
        cache.SetName(MacOf(i).data(), "M" + std::to_string(i) + "x");
    ASSERT_EQ(cache.Entries().size(), 20u);
    // Renaming a known module drops nobody.
    cache.SetName(MacOf(5).data(), "Renamed");
    EXPECT_EQ(cache.Entries().size(), 20u);
    for (int i = 1; i <= 20; ++i)
        EXPECT_FALSE(cache.GetName(MacOf(i).data()).empty()) << i;
    EXPECT_EQ(cache.GetName(MacOf(5).data()), "Renamed");

    NameCache fresh;
    for (int i = 1; i <= 21; ++i)
        fresh.SetName(MacOf(i).data(), "M" + std::to_string(i) + "x");
    EXPECT_EQ(fresh.Entries().size(), 20u);
    EXPECT_EQ(fresh.GetName(MacOf(20).data()), "") << "the twentieth was last and is dropped";
    // The neighbours of the dropped entry and the newcomer are all present, so exactly one module
    // made room.
    for (int i : {1, 19, 21})
        EXPECT_EQ(fresh.GetName(MacOf(i).data()), "M" + std::to_string(i) + "x");
}

TEST(NameCacheTest, UsedModulesGoToTheFrontAndNewAliasesBeforeThem)
{
    NameCache cache;
    cache.SetName(MacOf(1).data(), "A");
    cache.SetName(MacOf(2).data(), "B");
    cache.SetName(MacOf(3).data(), "C");
    // With no module in use, each new alias goes to the end.
    EXPECT_EQ(Aliases(cache), (std::vector<std::string>{"A", "B", "C"}));
    cache.MarkUsed(MacOf(1).data());
    cache.MarkUsed(MacOf(2).data());
    cache.MarkUsed(MacOf(77).data()); // unknown: nothing
    // The module marked last stands first, and C, never marked, falls behind both.
    EXPECT_EQ(Aliases(cache), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_TRUE(cache.Entries()[0].inUse);
    EXPECT_TRUE(cache.Entries()[1].inUse);
    EXPECT_FALSE(cache.Entries()[2].inUse);
    cache.SetName(MacOf(4).data(), "D");
    // Now that modules are in use, a new alias goes ahead of them, though it is not in use itself.
    EXPECT_EQ(Aliases(cache), (std::vector<std::string>{"D", "B", "A", "C"}));
    EXPECT_FALSE(cache.Entries()[0].inUse);
    // An empty alias is never stored.
    cache.SetName(MacOf(5).data(), "");
    EXPECT_EQ(cache.Entries().size(), 4u);
}

class NameCacheFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test processes running at the same time from sharing a file.
        m_path = std::filesystem::temp_directory_path() / ("namecache_" + std::to_string(getpid()) + ".txt");
    }
    // Runs after a failed ASSERT too; removing a file that was never written is no error.
    void TearDown() override { std::filesystem::remove(m_path); }
    std::filesystem::path m_path;
};

TEST_F(NameCacheFileTest, RoundTripThroughTheMappingFile)
{
    NameCache cache;
    cache.SetName(MacOf(0x0102).data(), "Mill");
    cache.SetName(MacOf(0xABCD).data(), "Lathe 2");
    // Clashes with the first alias and is stored as "Mill1". Marking it used then moves it to the
    // front, so it is written under number 00.
    cache.SetName(MacOf(3).data(), "Mill");
    cache.MarkUsed(MacOf(3).data());

    ParaFile out;
    ASSERT_TRUE(out.Create(m_path.string()));
    out.SetValue("ModuleCacheName_05", "stale"); // higher numbers stay as they are
    cache.WriteToFile(out);
    ASSERT_TRUE(out.Write());

    ParaFile in;
    ASSERT_TRUE(in.Open(m_path.string()));
    std::string value;
    ASSERT_TRUE(in.GetValue("ModuleCacheName_00", value));
    EXPECT_EQ(value, "Mill1");
    ASSERT_TRUE(in.GetValue("ModuleCacheMAC_00", value));
    // Addresses are written as two upper-case hex digits per byte, separated by colons.
    EXPECT_EQ(value, "00:1B:A2:00:00:03");
    ASSERT_TRUE(in.GetValue("ModuleCacheMAC_02", value));
    EXPECT_EQ(value, "00:1B:A2:00:AB:CD");
    ASSERT_TRUE(in.GetValue("ModuleCacheName_05", value));
    EXPECT_EQ(value, "stale");

    NameCache back;
    back.ReadFromFile(in);
    // The order survives the file. The stale name under 05 has no address beside it and does not
    // come back as an entry.
    EXPECT_EQ(Aliases(back), (std::vector<std::string>{"Mill1", "Mill", "Lathe 2"}));
    EXPECT_EQ(back.GetName(MacOf(0xABCD).data()), "Lathe 2");
    for (const auto& e : back.Entries())
        EXPECT_FALSE(e.inUse) << "use is not stored";
}

TEST_F(NameCacheFileTest, BrokenEntriesAreSkipped)
{
    ParaFile file;
    ASSERT_TRUE(file.Create(m_path.string()));
    const char* macs[] = {"00:00:00:00:00:01", "00:00:00:00:00:02", "00:00:00:00:00:03", "",
                          "00:00:00:00:00:05", "00:00:00:00:00:06", "00:00:00:00:00:07", "00:00:00:00:00:08"};
    // Every entry first gets the same alias and its address from the list, where number 3 is
    // blank; three more are then spoiled, each in another way.
    for (int i = 0; i <= 7; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "ModuleCacheName_%02d", i);
        file.SetValue(key, "Unit");
        std::snprintf(key, sizeof key, "ModuleCacheMAC_%02d", i);
        file.SetValue(key, macs[i]);
    }
    file.SetValue("ModuleCacheMAC_05", "00:00:00:00:05"); // not a MAC
    file.SetValue("ModuleCacheName_06", "");              // empty alias
    file.RemoveKey("ModuleCacheMAC_07");                  // missing key

    NameCache cache;
    // Reads from the same object, with no Write in between, so the values come from memory.
    cache.ReadFromFile(file);
    // Entries 0, 1, 2 and 4 remain in file order; the clashing aliases count up.
    EXPECT_EQ(Aliases(cache), (std::vector<std::string>{"Unit", "Unit1", "Unit2", "Unit3"}));
    // Entry 4 follows the skipped entry 3 and still gets "Unit3": a skipped entry uses up no
    // alias.
    EXPECT_EQ(cache.GetName(Mac{0, 0, 0, 0, 0, 5}.data()), "Unit3");
    EXPECT_EQ(cache.GetName(Mac{0, 0, 0, 0, 0, 4}.data()), "");
}
} // namespace
