/*
 * Builds a small folder of predefined machine sets on disk, then checks how it is scanned into a
 * tree and how the first start imports the set picked from it. Describe flattens a tree to one
 * string, so a single comparison covers names, nesting and order. The pick is made by a callback
 * that gets the tree and returns the path of the wanted file, an empty path meaning no choice.
 */
#include "parameters/FirstStart.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParameterSections.h"
#include "parameters/PredefinedSetTree.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using paramtest::ArchiveFolderTest;
using paramtest::WriteBytes;

namespace {

// "Item(child, child)" for a tree, children in order.
std::string Describe(const PredefinedSetTree::Item& item)
{
    std::string text = item.text;
    // A folder without children prints without brackets, so the folder Empty looks just like a set
    // in the result.
    if (!item.children.empty()) {
        text += "(";
        for (std::size_t i = 0; i < item.children.size(); ++i)
            text += (i ? ", " : "") + Describe(item.children[i]);
        text += ")";
    }
    return text;
}

class PredefinedSetsTest : public ArchiveFolderTest {
protected:
    void MakeDefaults()
    {
        // Each entry aims at one rule of the scan: an empty folder, add-on folders in two
        // spellings and at two depths, a set name with an extra dot, a file of another type and
        // one whose name starts with a dot.
        const std::string base = Path("defaults");
        fs::create_directories(base + "/Maker/Empty");
        fs::create_directories(base + "/ADDONS/Hidden");
        fs::create_directories(base + "/Maker/addOns");
        WriteBytes(base + "/Maker/Type A.ini", "[MachineParameters]\nMachineDescr=Type A\n[ToolList]\nnumTools=0\n");
        WriteBytes(base + "/Maker/addOns/x.ini", "");
        WriteBytes(base + "/ADDONS/Hidden/y.ini", "");
        WriteBytes(base + "/mill.rev2.ini", "[MachineParameters]\nMachineDescr=rev2\n");
        WriteBytes(base + "/readme.txt", "");
        WriteBytes(base + "/.hidden.ini", "");
    }
};

TEST_F(PredefinedSetsTest, TreeShowsFoldersBeforeSetsAndSkipsAddons)
{
    MakeDefaults();
    PredefinedSetTree tree;
    tree.ScanFolder(m_folder, "defaults");
    EXPECT_EQ(Describe(tree.Root()), "defaults(Maker(Empty, Type A), mill.rev2)");
    EXPECT_EQ(tree.GetBaseFolder(), Path("defaults"));
    EXPECT_EQ(tree.FileFor({"Maker", "Type A"}), Path("defaults/Maker/Type A.ini"));
    // Just the last extension is cut off, so mill.rev2.ini is found as mill.rev2 and not as mill.
    EXPECT_EQ(tree.FileFor({"mill.rev2"}), Path("defaults/mill.rev2.ini"));

    PredefinedSetTree missing;
    missing.ScanFolder(m_folder, "nothing");
    EXPECT_TRUE(missing.Root().children.empty());
}

TEST_F(PredefinedSetsTest, FirstStartImportsTheChosenSet)
{
    SwitchToFreshFolder("first");
    ASSERT_TRUE(m_firstStart);
    MakeDefaults();
    // Counts the calls of the callback, which has to be asked exactly once.
    int shown = 0;
    FirstStart step(*m_archive, [&](const PredefinedSetTree& sets) {
        ++shown;
        return sets.FileFor({"Maker", "Type A"});
    });
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(step.GetConfigPath(), Path("defaults/Maker/Type A.ini"));
    // The import has to show in three places: the stored parameter file, the current record and
    // the tool list flag, which is expected even though the set holds numTools=0.
    EXPECT_EQ(KeysOf("ParameterTable.txt").at("MachineDescr"), "Type A");
    EXPECT_EQ(m_store->Current()->general->MachineDescr, "Type A");
    EXPECT_TRUE(m_archive->ImportedToolList());
}

TEST_F(PredefinedSetsTest, FirstStartWithoutAChoiceImportsNothing)
{
    MakeDefaults();
    // The empty path stands for a user who picks nothing; Run then has to report false and leave
    // no imported section behind.
    FirstStart step(*m_archive, [](const PredefinedSetTree&) { return std::string(); });
    EXPECT_FALSE(step.Run());
    EXPECT_EQ(step.GetConfigPath(), "");
    EXPECT_EQ(m_archive->GetImportedSections(), 0);
}

} // namespace
