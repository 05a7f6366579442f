/*
 * Checks how nine axis slots, each holding an axis name or 0, are mapped to motion channels.
 * Assign works out the tables from the names, the machine kind and the axis flags; two slots with
 * the same name share a channel and form a gantry pair of master and slave. The tests cover the
 * layouts of the machine kinds, the lookups in both directions, the jog and display selection, and
 * decoupling of a pair. The last two send the slots through a parameter file.
 */
#include "parameters/AxisMapping.h"
#include "AxisNumbers.h"
#include "parameters/AxisParameters.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace AxisNumbers;
constexpr int A1 = 10, A2 = 11, A3 = 12, B1 = 13, B2 = 14, B3 = 15, Y1 = 22;
using Slots = std::array<int, 9>;

constexpr int Milling = MachineKinds::MillingMachine;
constexpr int Foam = MachineKinds::FoamCutter;

// Builds a mapping in one call, so that a test can keep it const. Slots left out of a braced list
// are 0, meaning unassigned.
AxisMapping Assigned(const Slots& names, int kind, const AxisParameters& params = AxisParameters())
{
    AxisMapping m;
    m.Assign(names.data(), kind, params);
    return m;
}

Slots SlotChannels(const AxisMapping& m)
{
    Slots s{};
    for (int i = 0; i < 9; ++i)
        s[static_cast<size_t>(i)] = m.GetChannelOfAxis(i);
    return s;
}

// Every machine kind's layouts with their doubled-axis options, through the
// same path the configuration dialog takes.
struct LayoutCase {
    // The option is a set of bits: bit 0 doubles X, bit 1 Y and bit 2 Z. Option 5 on X Y Z A B,
    // for instance, gives X X Y Z Z A B, hence channels 0 0 1 2 2 3 4, with slots 3 and 4 as the
    // pair on channel 2.
    int kind, layout, option;
    Slots channels;    // channel of each slot
    int gantryChannel; // a doubled channel to check, or -1
    int master, slave; // its slots
};

TEST(AxisMappingTest, EveryMachineKindLayoutOnChannels)
{
    const LayoutCase cases[] = {
        {Milling, 0, 0, {0, 1, 2, -1, -1, -1, -1, -1, -1}, -1, -1, -1},
        {Milling, 0, 3, {0, 0, 1, 1, 2, -1, -1, -1, -1}, 0, 0, 1},
        {Milling, 1, 4, {0, 1, 2, 2, 3, -1, -1, -1, -1}, 2, 2, 3},
        {Milling, 2, 0, {0, 1, 2, 4, -1, -1, -1, -1, -1}, -1, -1, -1},
        {Milling, 3, 2, {0, 1, 1, 2, 5, -1, -1, -1, -1}, 1, 1, 2},
        {Milling, 4, 5, {0, 0, 1, 2, 2, 3, 4, -1, -1}, 2, 3, 4},
        {Milling, 5, 6, {0, 1, 1, 2, 2, 4, 5, -1, -1}, 1, 1, 2},
        {MachineKinds::LaserEngraver, 0, 1, {0, 0, 1, -1, -1, -1, -1, -1, -1}, 0, 0, 1},
        {MachineKinds::VoicecoilEngraver, 1, 5, {0, 0, 1, 2, 2, -1, -1, -1, -1}, 2, 3, 4},
        {MachineKinds::KnifeCutter, 0, 2, {0, 1, 1, 5, -1, -1, -1, -1, -1}, 1, 1, 2},
        {MachineKinds::KnifeCutter, 1, 0, {0, 1, 2, 5, -1, -1, -1, -1, -1}, -1, -1, -1},
        {Foam, 0, 0, {0, 1, 3, 4, -1, -1, -1, -1, -1}, -1, -1, -1},
        {MachineKinds::PlasmaCutter, 1, 3, {0, 0, 1, 1, 2, -1, -1, -1, -1}, 1, 2, 3},
        {MachineKinds::WaterjetCutter, 0, 2, {0, 1, 1, -1, -1, -1, -1, -1, -1}, 1, 1, 2},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(MachineKinds::GetKindName(c.kind) + " / " + MachineKinds::GetLayoutName(c.kind, c.layout) +
                     " option " + std::to_string(c.option));
        // The mask has one bit for each option value, not for each axis, so option 3 is tested
        // with 1 << 3.
        ASSERT_NE(MachineKinds::GetAxisLayout(c.kind, c.layout).doubleAxisMask & (1 << c.option), 0)
            << "option not allowed for this layout";
        Slots names{};
        MachineKinds::GetAxisMap(names.data(), c.kind, c.layout);
        // Doubling edits the slot names in place, so it has to come after GetAxisMap has filled
        // them and before the mapping is assigned. The double goes right behind its original and
        // moves the later names up.
        ASSERT_TRUE(MachineKinds::ApplyDoubledAxes(names.data(), c.option));
        const AxisMapping m = Assigned(names, c.kind);
        EXPECT_EQ(SlotChannels(m), c.channels);
        if (c.gantryChannel >= 0) {
            EXPECT_EQ(m.GetMasterAxis(c.gantryChannel), c.master);
            EXPECT_EQ(m.GetSlaveAxis(c.gantryChannel), c.slave);
            EXPECT_TRUE(m.IsDuplicateName(c.slave));
            EXPECT_FALSE(m.IsDuplicateName(c.master));
        }
    }
}

// Whatever layout and option is chosen, the tables stay consistent.
TEST(AxisMappingTest, AllLayoutsAndOptionsKeepTheTablesConsistent)
{
    for (int kind = 0; kind < MachineKinds::GetNumKinds(); ++kind) {
        for (int layout = 0; layout < MachineKinds::GetNumLayouts(kind); ++layout) {
            for (int n = 0; n < MachineKinds::GetNumDoubleAxisOptions(kind, layout); ++n) {
                Slots names{};
                MachineKinds::GetAxisMap(names.data(), kind, layout);
                const int option = MachineKinds::GetDoubleAxisOption(kind, layout, n);
                // Options that cannot be applied to the layout are passed over, as there is no
                // resulting slot list to check.
                if (!MachineKinds::ApplyDoubledAxes(names.data(), option))
                    continue;
                const AxisMapping m = Assigned(names, kind);
                SCOPED_TRACE(testing::Message() << "kind " << kind << " layout " << layout << " option " << option);
                for (int i = 0; i < 9; ++i) {
                    const int name = names[static_cast<size_t>(i)];
                    const int c = m.GetChannelOfAxis(i);
                    if (name == 0) {
                        EXPECT_EQ(c, -1);
                        continue;
                    }
                    ASSERT_GE(c, 0);
                    EXPECT_EQ(m.GetNameOfChannel(c), name);
                    EXPECT_TRUE(m.IsChannelUsed(c));
                    // The names 1 to 6 (X, Y, Z, A, B, C) have the fixed channel name - 1. Higher
                    // names take whatever channel is free.
                    if (name <= 6) {
                        EXPECT_EQ(c, name - 1) << "fixed names keep their channel";
                    }
                    if (kind == Foam && name > 6) {
                        EXPECT_GE(c, 3);
                    }
                    // The channel is in use and so has a master. Equal values would mean that one
                    // slot is both master and slave.
                    EXPECT_NE(m.GetMasterAxis(c), m.GetSlaveAxis(c));
                }
                for (int bit = 0; bit < 3; ++bit) {
                    // Bit 0 stands for name 1 on channel 0, and so on, so the bit number also
                    // serves as the channel number below. A layout without that axis has nothing
                    // to double.
                    if ((option & (1 << bit)) && m.GetChannelOfName(bit + 1) >= 0) {
                        EXPECT_GE(m.GetSlaveAxis(bit), 0) << "doubled axis " << bit;
                    }
                }
            }
        }
    }
}

TEST(AxisMappingTest, GantryPairAndNameQueries)
{
    // Slots 1 and 3 both hold Y and share channel 1. The lower slot becomes the master and the
    // higher one the slave, and only the slave counts as a duplicate.
    const AxisMapping m = Assigned({X, Y, Z, Y}, Milling);
    EXPECT_TRUE(m.IsChannelUsed(0) && m.IsChannelUsed(1) && m.IsChannelUsed(2));
    EXPECT_FALSE(m.IsChannelUsed(3));
    EXPECT_FALSE(m.IsChannelUsed(-1));
    EXPECT_EQ(m.GetMasterAxis(1), 1);
    EXPECT_EQ(m.GetSlaveAxis(1), 3);
    EXPECT_EQ(m.GetSlaveAxis(0), -1);
    EXPECT_TRUE(m.IsDuplicateName(3));
    EXPECT_FALSE(m.IsDuplicateName(1));
    // The mask has a bit for each named slot, not for each channel: four slots are named though
    // only three channels are in use.
    EXPECT_EQ(m.GetNameMask(), 0b1111u);
    EXPECT_EQ(m.GetChannelOfLetter('Y'), 1);
    EXPECT_EQ(m.GetChannelOfLetter('y'), -1);
    EXPECT_EQ(m.GetChannelOfLetter('A'), -1);
    EXPECT_EQ(m.GetNameOfChannel(5), 0);
    EXPECT_EQ(m.GetChannelName(5), "");
    EXPECT_EQ(m.GetChannelName(2), "Z");
    EXPECT_FALSE(m.IsAxisActive(4));
    // Indices outside 0..8 read as "none" rather than past the tables.
    EXPECT_EQ(m.GetChannelOfAxis(9), -1);
    EXPECT_EQ(m.GetMasterAxis(-1), -1);
    EXPECT_EQ(m.GetHandwheelChannel(12), -1);
    EXPECT_EQ(m.GetChannelOfName(28), -1);
    EXPECT_FALSE(m.IsDisplayChannel(40));
}

TEST(AxisMappingTest, FreeNamesDependOnMachineKind)
{
    const AxisMapping mill = Assigned({U, V}, Milling);
    EXPECT_EQ(mill.GetChannelOfName(U), 0);
    EXPECT_EQ(mill.GetChannelOfName(V), 1);
    EXPECT_EQ(mill.GetChannelName(0), "U");
    EXPECT_EQ(mill.GetChannelOfLetter('X'), -1);

    // On a foam cutter free names start at channel 3 even when channels 0 to 2 are empty, whereas
    // the milling machine above starts them at channel 0.
    const AxisMapping foam = Assigned({U, V}, Foam);
    EXPECT_EQ(foam.GetChannelOfName(U), 3);
    EXPECT_EQ(foam.GetChannelOfName(V), 4);
    EXPECT_FALSE(foam.IsChannelUsed(0));

    // A keeps its fixed channel 3; A1 takes the first free one.
    const AxisMapping mixed = Assigned({X, Y, A1, A}, Milling);
    EXPECT_EQ(mixed.GetChannelOfName(A), 3);
    EXPECT_EQ(mixed.GetChannelOfName(A1), 2);
}

TEST(AxisMappingTest, FoamCutterWithTooManyFreeNamesStopsAtTheLastChannel)
{
    paramtest::MemorySink log;
    // The sink is a local object, so the previous one is put back as soon as Assign is done;
    // otherwise the log would keep a pointer to an object that is gone.
    LogSink* previous = LogSink::Install(&log);
    const AxisMapping m = Assigned({U, V, W, A1, A2, A3, B1, B2, B3}, Foam);
    LogSink::Install(previous);

    // Starting at channel 3 leaves six channels, 3 to 8, for nine free names. The first six in
    // slot order get them, and the last three are dropped from the mapping with a log message.
    EXPECT_EQ(SlotChannels(m), (Slots{3, 4, 5, 6, 7, 8, -1, -1, -1}));
    for (int n : {B1, B2, B3}) {
        EXPECT_EQ(m.GetChannelOfName(n), -1);
        EXPECT_FALSE(m.IsNameUsed(n));
    }
    EXPECT_TRUE(log.Contains("no free channel for axis B1"));
    EXPECT_FALSE(m.IsChannelUsed(0));
}

TEST(AxisMappingTest, JogSlotsAndDisplayMaskFollowTheAxisFlags)
{
    AxisParameters params;
    params.Axis[1].DisplayAxis = true;
    params.Axis[7].DisplayAxis = true; // not in use: still shown
    params.Axis[3].HandwheelAxis = true;
    params.Axis[5].HandwheelAxis = true;
    // Jog slots 0 to 2 belong to channels 0 to 2. The flagged channels follow in ascending order
    // without gaps: channel 3 gets jog slot 3 and channel 5 gets jog slot 4, while channel 4 has
    // no flag and gets none.
    const AxisMapping m = Assigned({X, Y, A1, A, B, C}, Milling, params);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m.GetHandwheelChannel(k), k);
    EXPECT_EQ(m.GetHandwheelChannel(3), 3);
    EXPECT_EQ(m.GetHandwheelChannel(4), 5);
    EXPECT_EQ(m.GetHandwheelChannel(5), -1);
    EXPECT_EQ(m.GetChannelJogSlot(4), -1);
    EXPECT_TRUE(m.IsDisplayChannel(1));
    EXPECT_TRUE(m.IsDisplayChannel(7));
    EXPECT_FALSE(m.IsDisplayChannel(0));
}

TEST(AxisMappingTest, DecoupleAndRecoupleAGantry)
{
    AxisMapping m = Assigned({X, Y, Z, Y}, Milling);
    // Decoupling takes the channel away from the slot but leaves the pair on record, so
    // GetSlaveAxis still returns 3. RecoupleChannel depends on that record to give the channel
    // back to both slots.
    m.DecoupleSlave(1);
    EXPECT_EQ(m.GetChannelOfAxis(3), -1);
    EXPECT_FALSE(m.IsAxisActive(3));
    EXPECT_TRUE(m.IsChannelUsed(1));
    EXPECT_EQ(m.GetSlaveAxis(1), 3);
    m.DecoupleMaster(1);
    EXPECT_EQ(m.GetChannelOfAxis(1), -1);
    m.RecoupleChannel(1);
    EXPECT_EQ(m.GetChannelOfAxis(1), 1);
    EXPECT_EQ(m.GetChannelOfAxis(3), 1);
}

TEST(AxisMappingTest, RotaryNames)
{
    // The values lie at the edges of the rotary ranges: 4 to 6 are A, B and C, and 10 to 18 are
    // their numbered variants.
    for (int n : {4, 6, 10, 18})
        EXPECT_TRUE(AxisMapping::IsRotaryName(n)) << n;
    for (int n : {0, 3, 7, 9, 19})
        EXPECT_FALSE(AxisMapping::IsRotaryName(n)) << n;
}

class AxisMappingFileTest : public paramtest::ParameterFolderTest {};

TEST_F(AxisMappingFileTest, ReadFromFileAssignsOnlyWhenASlotKeyIsFound)
{
    ParaFile file(ParaFile::WholeFile);
    file.Load("ParameterTable.txt");
    AxisMapping m = Assigned({X, Y, Z}, Milling);
    m.ReadFromFile(file);
    EXPECT_EQ(m.GetChannelOfAxis(2), 2) << "no slot key: mapping unchanged";

    file.SetValue("Axis#0", "X");
    file.SetValue("Axis#1", "y1"); // lower case: unassigned
    // One slot key is enough to replace the whole mapping. Slots whose key is missing become
    // unassigned, so Z disappears from slot 2 although the file says nothing about it.
    m.ReadFromFile(file);
    EXPECT_EQ(m.GetNameOfAxis(0), X);
    EXPECT_EQ(m.GetNameOfAxis(1), 0);
    EXPECT_EQ(m.GetChannelOfAxis(2), -1);
    EXPECT_EQ(m.GetNameOfAxis(8), 0);
}

TEST_F(AxisMappingFileTest, WriteAndReadBackTheSlots)
{
    ParaFile file(ParaFile::WholeFile);
    file.Load("ParameterTable.txt");
    // The list has a pair under a free name, a gap in slot 4 and a name behind the gap. The gap is
    // written as "0", which keeps the later slots in their places on reading.
    const AxisMapping written = Assigned({X, Y1, Z, Y1, 0, B3}, Milling);
    written.WriteToFile(file);
    std::string value;
    ASSERT_TRUE(file.GetValue("Axis#1", value));
    EXPECT_EQ(value, "Y1");
    ASSERT_TRUE(file.GetValue("Axis#4", value));
    EXPECT_EQ(value, "0");

    AxisMapping read;
    read.ReadFromFile(file);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(read.GetNameOfAxis(i), written.GetNameOfAxis(i)) << i;
        EXPECT_EQ(read.GetChannelOfAxis(i), written.GetChannelOfAxis(i)) << i;
    }
}

} // namespace
