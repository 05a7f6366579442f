/*
 * Checks SectionBoxes from two sides: the tick and enabled state of its boxes, read back as a mask
 * of section flags, and the scan of an archive file for the sections it holds. The state tests
 * need no files, while the scan tests write small archives into the fixture's private folder.
 */
#include "parameters/SectionBoxes.h"
#include "parameters/ParameterSections.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

namespace PS = ParameterSections;
using paramtest::ParameterFolderTest;
using paramtest::WriteBytes;

namespace {

// Returns the first box sharing at least one bit with the flag, or -1 if none does, so tests need
// not fix box positions.
int BoxOf(int flag)
{
    for (int box = 0; box < SectionBoxes::NumBoxes; ++box)
        if ((SectionBoxes::BoxFlags(box) & flag) != 0)
            return box;
    return -1;
}

TEST(SectionBoxesTest, StartsWithEverythingButPitchCompensation)
{
    SectionBoxes boxes;
    EXPECT_EQ(boxes.GetSelectedSections(), PS::All & ~PS::PitchCompensation);
    // One unticked box is enough for Undetermined; ticking it below moves the state to Checked.
    EXPECT_EQ(boxes.GetAllState(), SectionBoxes::AllState::Undetermined);
    boxes.SetTicked(BoxOf(PS::PitchCompensation), true);
    EXPECT_EQ(boxes.GetSelectedSections(), PS::All) << "every box is a full backup";
    EXPECT_EQ(boxes.GetAllState(), SectionBoxes::AllState::Checked);
}

TEST(SectionBoxesTest, SelectAllTicksEnabledBoxesOrClearsThem)
{
    SectionBoxes boxes;
    // Macros is not passed in, yet its box is enabled and its flag comes back in the selection.
    boxes.SetSectionBoxes(PS::MachineParameters | PS::Icons);
    EXPECT_EQ(boxes.GetSelectedSections(), PS::MachineParameters | PS::Macros | PS::Icons);
    EXPECT_EQ(boxes.GetAllState(), SectionBoxes::AllState::Undetermined);
    for (int box = 0; box < SectionBoxes::NumBoxes; ++box)
        EXPECT_EQ(boxes.IsEnabled(box), box == BoxOf(PS::MachineParameters) || box == BoxOf(PS::Macros)) << box;

    boxes.ToggleAll(); // some ticked: untick the enabled ones
    EXPECT_EQ(boxes.GetSelectedSections(), 0);
    EXPECT_EQ(boxes.GetAllState(), SectionBoxes::AllState::Unchecked);
    boxes.ToggleAll(); // none ticked: tick the enabled ones only
    EXPECT_EQ(boxes.GetSelectedSections(), PS::MachineParameters | PS::Macros | PS::Icons);
    EXPECT_FALSE(boxes.IsTicked(BoxOf(PS::ToolList)));
}

class SectionsInFileTest : public ParameterFolderTest {};

TEST_F(SectionsInFileTest, OffersTheSectionsTheArchiveHolds)
{
    // The repeated [Icons] header adds nothing to the mask, and neither does the unknown [Other].
    WriteBytes(Path("a.ini"), "[MachineParameters]\nA=1\n[Icons]\nFilename=x.png\n[Icons]\n[Other]\n");
    EXPECT_EQ(SectionBoxes::SectionsInFile(Path("a.ini")), PS::MachineParameters | PS::Icons);
    EXPECT_EQ(SectionBoxes::SectionsInFile(Path("missing.ini")), 0);
}

// ModuleAddresses is expected only when moduleNum is above zero and stands inside [ioMapping]: 2
// adds the flag, 0 does not, and 4 under [Logic] is ignored.
TEST_F(SectionsInFileTest, ModuleAddressesOnlyWithAModuleList)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"[ioMapping]\nmoduleNum=2\nmoduleAdr0=00:11:22:33:44:55\n", PS::IoMapping | PS::ModuleAddresses},
        // An empty line inside the section does not end the search.
        {"[ioMapping]\nmapNum=3\n\nmoduleNum=1\n", PS::IoMapping | PS::ModuleAddresses},
        {"[ioMapping]\nmoduleNum=0\n", PS::IoMapping},
        {"[ioMapping]\nmapNum=3\n[Logic]\nmoduleNum=4\n", PS::IoMapping | PS::Logic},
        {"[MachineParameters]\nmoduleNum=4\n", PS::MachineParameters},
    };
    for (const Case& c : cases) {
        // Each case truncates and rewrites the same file, so no text carries over from the
        // previous one.
        WriteBytes(Path("m.ini"), c.text);
        EXPECT_EQ(SectionBoxes::SectionsInFile(Path("m.ini")), c.expected) << c.text;
    }
}

TEST(SectionBoxesTest, IconNamesReplaceBlanks)
{
    EXPECT_EQ(SectionBoxes::IconName("my mill"), "my_mill");
    // Blanks are replaced one for one, not trimmed or merged: three give three underscores.
    EXPECT_EQ(SectionBoxes::IconName("   "), "___");
    EXPECT_EQ(SectionBoxes::IconName(""), "");
}

} // namespace
