/*
 * Checks the machine parameter record: the clamping and derived values of Validate, the homing
 * sequence, and the way through the parameter table and back. Machine parameters are loaded first,
 * then the axis mapping is set, then the offsets are loaded, because LoadOffsets needs the axis
 * limits and the channels in use. File tests share a fixture that gives them a table in a folder
 * of their own. A fake node set shows which node calls the record makes. The closing table of
 * cases checks the verdict and the exact message of CheckTable for damaged or incomplete files.
 */
#include "parameters/AxisParameters.h"
#include "AxisNumbers.h"
#include "parameters/AxisMapping.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include "FakeTransformNodeSet.h"
#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace AxisNumbers;

// Per-channel clamps of Validate, each applied on what the one before left.
struct ChannelCase {
    // Printed with a failed comparison to tell the cases apart.
    const char* what;
    AxisParams in;
    AxisParams expected;
};

// Sets just the fields that Validate limits; the other fields keep their defaults.
AxisParams Channel(double res, double maxVel, double refVel, double work, double stop, double minPos, double maxPos,
                   double home)
{
    AxisParams a;
    a.Resolution = res;
    a.MaxVelocity = maxVel;
    a.RefVelocity = refVel;
    a.WorkAcceler = work;
    a.StopAcceler = stop;
    a.MinPosition = minPos;
    a.MaxPosition = maxPos;
    a.HomePosition = home;
    return a;
}

TEST(AxisParametersTest, ValidateClampsEachChannel)
{
    // The order of the clamps shows in the results. Each acceleration is raised to at least
    // MaxVelocity, so 20 and 10 become 50 at velocity 50. MaxPosition is raised to MinPosition
    // before the home position is fitted between them: with limits 10 and 5 the range becomes [10,
    // 10], and home 20 ends at 10.
    const ChannelCase cases[] = {
        {"lower bounds", Channel(0.5, 0, 0, 0, 0, 0, 0, 0), Channel(1, 0.1, 0.01, 0.1, 0.1, 0, 0, 0)},
        {"accelerations follow the velocity", Channel(400, 50, 5, 20, 10, 0, 100, 0),
         Channel(400, 50, 5, 50, 50, 0, 100, 0)},
        {"limits and home", Channel(1, 1, 1, 1, 1, 10, 5, 20), Channel(1, 1, 1, 1, 1, 10, 10, 10)},
        {"home below the range", Channel(1, 1, 1, 1, 1, -5, 5, -9), Channel(1, 1, 1, 1, 1, -5, 5, -5)},
        {"valid values stay", Channel(200, 80, 10, 500, 900, -1, 300, 2), Channel(200, 80, 10, 500, 900, -1, 300, 2)},
    };
    for (const ChannelCase& c : cases) {
        AxisParameters p;
        p.Axis[4] = c.in;
        p.Validate(MachineKinds::MillingMachine);
        const AxisParams& a = p.Axis[4];
        const AxisParams& e = c.expected;
        EXPECT_DOUBLE_EQ(a.Resolution, e.Resolution) << c.what;
        EXPECT_DOUBLE_EQ(a.MaxVelocity, e.MaxVelocity) << c.what;
        EXPECT_DOUBLE_EQ(a.RefVelocity, e.RefVelocity) << c.what;
        EXPECT_DOUBLE_EQ(a.WorkAcceler, e.WorkAcceler) << c.what;
        EXPECT_DOUBLE_EQ(a.StopAcceler, e.StopAcceler) << c.what;
        EXPECT_DOUBLE_EQ(a.MaxPosition, e.MaxPosition) << c.what;
        EXPECT_DOUBLE_EQ(a.HomePosition, e.HomePosition) << c.what;
    }
}

TEST(AxisParametersTest, ValidateDerivesFeedsAndTolerance)
{
    AxisParameters p;
    for (AxisParams& a : p.Axis)
        a.MaxVelocity = 100;
    p.Axis[5].MaxVelocity = 500;
    p.Axis[0].Resolution = 1000;
    p.Axis[1].Resolution = 400;
    p.Validate(MachineKinds::KnifeCutter);
    // MaxFeed is the highest channel velocity. On a knife cutter channel 5 is left out, so its 500
    // is ignored and 100 remains; the milling machine below counts it.
    EXPECT_DOUBLE_EQ(p.MaxFeed, 100) << "the knife's C channel does not count";
    EXPECT_DOUBLE_EQ(p.MinFeed, 0.01);
    // The tolerance is half a step of the finest axis: 0.5 / 1000 = 0.0005. Axis 1 with resolution
    // 400 would give the larger 0.00125.
    EXPECT_DOUBLE_EQ(p.PosTolerance, 0.0005);
    p.Validate(MachineKinds::MillingMachine);
    EXPECT_DOUBLE_EQ(p.MaxFeed, 500);

    AxisParameters coarse;
    for (AxisParams& a : coarse.Axis)
        a.Resolution = 0.5;
    coarse.Validate(MachineKinds::MillingMachine);
    // The resolutions are raised from 0.5 to 1 before the tolerance is derived, giving 0.5 / 1 =
    // 0.5. The unclamped value would have given 1.
    EXPECT_DOUBLE_EQ(coarse.PosTolerance, 0.5);
}

TEST(AxisParametersTest, ValidateJogLists)
{
    AxisParameters p;
    p.JogSpeed[2] = -5;
    p.JogStep[3] = -1;
    p.Validate(MachineKinds::MillingMachine);
    // The first entries of both lists and the wheel factor get a working value when they are zero.
    // Negative entries further down merely become 0.
    EXPECT_EQ(p.JogSpeed[0], 100);
    EXPECT_EQ(p.JogStep[0], 1);
    EXPECT_EQ(p.JogSpeed[2], 0);
    EXPECT_EQ(p.JogStep[3], 0);
    EXPECT_EQ(p.WheelAccFactor, 50);
}

TEST(AxisParametersTest, HomingOrder)
{
    AxisParameters p;
    // Each row gives the axis index homed at each step. In order 3, for example, step 5 returns 2,
    // so Z follows X, Y, A, B and C.
    const int expected[4][9] = {
        {2, 8, 0, 1, 3, 4, 5, 6, 7}, // 0: Z W X Y A B C U V
        {0, 1, 3, 4, 5, 2, 6, 7, 8}, // 3: X Y A B C Z U V W
        {0, 2, 8, 1, 3, 4, 5, 6, 7}, // 5: X Z W Y A B C U V
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, // 6: custom macro, identity
    };
    const int orders[4] = {0, 3, 5, 6};
    for (int r = 0; r < 4; ++r) {
        p.HomingOrder = orders[r];
        for (int s = 0; s < 9; ++s)
            EXPECT_EQ(p.GetHomingAxis(s), expected[r][s]) << "order " << orders[r] << " step " << s;
    }
    // An order outside the known ones falls back to the identity sequence. Step 4 tells them
    // apart, since order 0 would return 3 there.
    p.HomingOrder = 9;
    EXPECT_EQ(p.GetHomingAxis(4), 4);
}

class AxisParametersFileTest : public paramtest::ParameterFolderTest {
protected:
    void SetUp() override
    {
        // The base class sets up the folder first, because the table is named without a path. Load
        // also gives m_file the name that a later Write uses, even though the table does not exist
        // yet.
        ParameterFolderTest::SetUp();
        m_file.Load("ParameterTable.txt");
    }
    ParaFile m_file{ParaFile::WholeFile};
};

TEST_F(AxisParametersFileTest, LoadingAnEmptyFileGivesTheDefaults)
{
    AxisParameters p;
    // With no keys present, Load leaves the record with the same values that Validate produces
    // from zeros, including the derived feeds and the tolerance 0.5 / 1.
    p.Load(m_file);
    for (const AxisParams& a : p.Axis) {
        EXPECT_EQ(a.Resolution, 1);
        EXPECT_EQ(a.MaxVelocity, 0.1);
        EXPECT_EQ(a.RefVelocity, 0.01);
        EXPECT_EQ(a.WorkAcceler, 0.1);
        EXPECT_EQ(a.StopAcceler, 0.1);
        EXPECT_EQ(a.MaxPosition, 0);
    }
    EXPECT_EQ(p.JogSpeed[0], 100);
    EXPECT_EQ(p.JogStep[0], 1);
    EXPECT_EQ(p.JogSpeed[1], 0);
    EXPECT_EQ(p.WheelAccFactor, 50);
    EXPECT_EQ(p.MinFeed, 0.01);
    EXPECT_EQ(p.MaxFeed, 0.1);
    EXPECT_EQ(p.PosTolerance, 0.5);
    EXPECT_EQ(p.HomingOrder, 0);
}

TEST_F(AxisParametersFileTest, JogValuesStoredAsZeroStayZeroUntilTheNextSave)
{
    m_file.SetValue("JogSpeed_00", "0");
    m_file.SetValue("WheelAccFactor", "0");
    AxisParameters p;
    // A key that is present is taken as it stands, even when it is 0; the default of 100 is for a
    // missing key. Save then replaces the zeros in the record itself, not just in the file, so the
    // object changes under the caller.
    p.Load(m_file);
    EXPECT_EQ(p.JogSpeed[0], 0);
    EXPECT_EQ(p.WheelAccFactor, 0);
    p.Save(m_file);
    EXPECT_EQ(p.JogSpeed[0], 100);
    EXPECT_EQ(p.WheelAccFactor, 50);
}

// A configured machine as the configuration dialog leaves it. Without
// transformation nodes, whichever program links them: the golden table holds
// this module's keys only.
AxisParameters SampleParameters()
{
    AxisParameters p(nullptr);
    for (int c = 0; c < 9; ++c) {
        AxisParams& a = p.Axis[c];
        // Values that depend on the channel number make a mix-up of channels visible in the table.
        // The limits are also chosen to pass Validate unchanged, for example both accelerations
        // lie above the velocity.
        a.Resolution = 400 + c;
        a.MaxVelocity = 50 + c * 0.5;
        a.RefVelocity = 5;
        a.RefInching = 0.25;
        a.WorkAcceler = 200;
        a.StopAcceler = 400;
        a.MaxJumpVel = 1.5;
        a.MinPosition = -10;
        a.MaxPosition = 300 + c;
        a.RefOffset = 0.125;
        a.SlaveOffset = -0.5;
        a.RefTolerance = 0.01;
        a.HomePosition = 2;
        a.Backlash = 0.02;
        a.DisplayAxis = c < 4;
        a.HandwheelAxis = c == 3;
        a.DirInverted = c == 1;
        a.SlaveInverted = c == 1;
        a.HomeExclude = c == 8;
        a.ExcludeG28 = c == 2;
        a.HomeSwitchMode = c % 3;
        a.SignalType = 1;
    }
    p.HomingOrder = 3;
    p.AbsEncType = 1;
    p.OrientXY = 2;
    p.DisplayPrecision = 3;
    p.AxisConfig = 1;
    p.GantryConfig = 2;
    for (int i = 0; i < 5; ++i) {
        p.JogSpeed[i] = 100.0 * (i + 1);
        p.JogStep[i] = 0.01 * (i + 1);
    }
    p.JogRapid = true;
    p.SafeZLevel = 25.5;
    p.RunFromRapid = true;
    p.BacklashEna = 2;
    p.JogFastLin = 4;
    p.JogSlowLin = 1;
    p.JogFastRot = 3;
    p.JogSlowRot = 0;
    p.DrumAxis = 4;
    p.DrumPos = XyzVector(1.5, -2.25, 30);
    p.DrumEngraving = true;
    p.GantryHomeMode = true;
    // An index of -1 goes with a value entered directly. The first level has a list index for the
    // speed and its own step of 0.05; the second has its own speed of 720 and a list index for the
    // step.
    p.WheelLevels[AxisParameters::WheelLin1] = {2, 0, -1, 0.05};
    p.WheelLevels[AxisParameters::WheelRot2] = {-1, 720, 3, 0};
    p.WheelPitch4Steps = true;
    p.WheelHideIo = true;
    p.WheelAccFactor = 35;
    p.WheelFilterTime = 12;
    // offset group
    for (int k = 0; k < AxisParameters::NumWorkOffsets; ++k)
        for (int c = 0; c < 4; ++c)
            p.WorkOffset[k][c] = k * 10 + c + 0.5;
    // The mapping used in the round trip has no axis on channel 6, so this value must come back as
    // 0.
    p.WorkOffset[0][6] = 99; // a channel not in use
    p.OffsetComment[0] = "vice\nleft jaw";
    p.OffsetComment[5] = "fixture 6";
    // The carriage return is lost on the way: the text comes back with a plain line feed.
    p.OffsetComment[3] = "pasted\r\ntext"; // stored as one escaped line
    for (int c = 0; c < 4; ++c)
        p.ParkPos[c] = 5 * c;
    return p;
}

std::string GoldenPath()
{
    return std::string(DZ_TEST_DATA_DIR) + "/axis_parameter_table.txt";
}

TEST_F(AxisParametersFileTest, GoldenParameterTableRoundTrip)
{
    AxisParameters p = SampleParameters();
    AxisMapping mapping;
    // The second Y in slot 4 makes a gantry pair on channel 1, so channels 0 to 3 are in use and 4
    // to 8 are not.
    const int slots[9] = {X, Y, Z, A, Y};
    mapping.Assign(slots, MachineKinds::MillingMachine, p);

    // The order of these calls decides the order of the keys in a new table, and the comparison
    // below is byte for byte.
    p.Save(m_file);
    mapping.WriteToFile(m_file);
    p.SaveOffsets(m_file);
    ASSERT_TRUE(m_file.Write());
    const std::string golden = paramtest::ReadBytes(GoldenPath());
    // Stops here when the golden file cannot be read, since an empty text would make the rest of
    // the test meaningless.
    ASSERT_FALSE(golden.empty()) << GoldenPath();
    EXPECT_EQ(paramtest::ReadBytes(Path("ParameterTable.txt")), golden);

    // Read the golden text back in start-up order: machine parameters,
    // mapping, offsets.
    paramtest::WriteBytes(Path("Golden.txt"), golden);
    // A second ParaFile reads the golden text under another name, so nothing held in memory by
    // m_file can fill in for a missing key.
    ParaFile in(ParaFile::WholeFile);
    ASSERT_TRUE(in.Load("Golden.txt"));
    AxisParameters r;
    r.Load(in);
    AxisMapping m;
    const int none[9] = {};
    m.Assign(none, MachineKinds::MillingMachine, r);
    m.ReadFromFile(in);
    m.Assign(slots, MachineKinds::MillingMachine, r);
    // The offsets come last: LoadOffsets zeroes the channels the mapping does not use and clamps
    // the park positions to the limits that Load has just read.
    r.LoadOffsets(in, m);

    for (int c = 0; c < 9; ++c) {
        const AxisParams& a = r.Axis[c];
        const AxisParams& e = p.Axis[c];
        EXPECT_EQ(a.Resolution, e.Resolution);
        EXPECT_EQ(a.MaxVelocity, e.MaxVelocity);
        EXPECT_EQ(a.RefInching, e.RefInching);
        EXPECT_EQ(a.MaxJumpVel, e.MaxJumpVel);
        EXPECT_EQ(a.MaxPosition, e.MaxPosition);
        EXPECT_EQ(a.SlaveOffset, e.SlaveOffset);
        EXPECT_EQ(a.Backlash, e.Backlash);
        EXPECT_EQ(a.DisplayAxis, e.DisplayAxis);
        EXPECT_EQ(a.HandwheelAxis, e.HandwheelAxis);
        EXPECT_EQ(a.DirInverted, e.DirInverted);
        EXPECT_EQ(a.SlaveInverted, e.SlaveInverted);
        EXPECT_EQ(a.HomeExclude, e.HomeExclude);
        EXPECT_EQ(a.ExcludeG28, e.ExcludeG28);
        EXPECT_EQ(a.HomeSwitchMode, e.HomeSwitchMode);
        EXPECT_EQ(a.SignalType, e.SignalType);
    }
    EXPECT_EQ(r.HomingOrder, 3);
    EXPECT_EQ(r.AbsEncType, 1);
    EXPECT_EQ(r.GantryConfig, 2);
    EXPECT_EQ(r.JogSpeed[4], 500);
    EXPECT_DOUBLE_EQ(r.JogStep[2], 0.03);
    EXPECT_TRUE(r.JogRapid);
    EXPECT_EQ(r.BacklashEna, 2);
    EXPECT_EQ(r.DrumPos, XyzVector(1.5, -2.25, 30));
    EXPECT_TRUE(r.GantryHomeMode);
    // The index -1 has to survive loading, because it marks the step of 0.05 as one entered
    // directly.
    EXPECT_EQ(r.WheelLevels[AxisParameters::WheelLin1].StepIndex, -1);
    EXPECT_EQ(r.WheelLevels[AxisParameters::WheelLin1].Step, 0.05);
    EXPECT_EQ(r.WheelLevels[AxisParameters::WheelRot2].Speed, 720);
    EXPECT_EQ(r.WheelFilterTime, 12);
    EXPECT_EQ(r.SafeZLevel, 25.5);

    EXPECT_EQ(m.GetSlaveAxis(1), 4);
    EXPECT_EQ(r.OffsetComment[0], "vice\nleft jaw");
    EXPECT_EQ(r.OffsetComment[5], "fixture 6");
    EXPECT_EQ(r.OffsetComment[3], "pasted\ntext");
    // From the sample formula: 6 * 10 + 3 + 0.5 = 63.5.
    EXPECT_EQ(r.WorkOffset[6][3], 63.5);
    EXPECT_EQ(r.WorkOffset[0][6], 0) << "channel not in use reads as 0";
    EXPECT_EQ(r.ParkPos[3], 15);
}

// Travel limits, work offsets and the safe Z level of any finite size come
// back from the file exactly as they were saved.
TEST_F(AxisParametersFileTest, ValuesOfAnySizeSurviveSaveAndLoad)
{
    // The pairs go beyond what fixed notation or a 32-bit integer can hold. The sum 0.1 + 0.2 is
    // 0.30000000000000004, which needs 17 significant digits to come back as the same double. Each
    // minimum lies below its maximum, so Validate leaves both alone.
    const double limits[][2] = {{-1e10, 1e10},  {-5e9, 5e9},       {-1e12, 1e300},         {-1e-300, 1e-300},
                                {-1.25, 400.5}, {0, 4294967295.0}, {-2.0 / 3.0, 0.1 + 0.2}};
    AxisParameters p;
    for (int c = 0; c < 7; ++c) {
        p.Axis[c].MinPosition = limits[c][0];
        p.Axis[c].MaxPosition = limits[c][1];
    }
    p.SafeZLevel = -5e9;
    AxisMapping m;
    const int slots[9] = {X, Y, Z};
    m.Assign(slots, MachineKinds::MillingMachine, p);
    // The index k % 3 spreads the five offsets over channels 0, 1, 2, 0 and 1. Those are the
    // channels in use; on another channel the value would be read back as 0.
    const double offsets[] = {5e9, -1e-300, 1e10, -1e12, 12.5};
    for (int k = 0; k < 5; ++k)
        p.WorkOffset[k][k % 3] = offsets[k];

    p.Save(m_file);
    p.SaveOffsets(m_file);
    ASSERT_TRUE(m_file.Write());
    ParaFile in(ParaFile::WholeFile);
    ASSERT_TRUE(in.Load("ParameterTable.txt"));
    AxisParameters r;
    r.Load(in);
    r.LoadOffsets(in, m);

    for (int c = 0; c < 7; ++c) {
        // Compared with EXPECT_EQ and not with a tolerance, because a single lost digit would
        // already be a failure.
        EXPECT_EQ(r.Axis[c].MinPosition, limits[c][0]) << "channel " << c;
        EXPECT_EQ(r.Axis[c].MaxPosition, limits[c][1]) << "channel " << c;
    }
    EXPECT_EQ(r.SafeZLevel, -5e9);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(r.WorkOffset[k][k % 3], offsets[k]) << "offset " << k;
}

TEST_F(AxisParametersFileTest, LoadOffsetsClampsParkPositionsAndZeroesUnusedChannels)
{
    // The limits are set in the record and Load is not called, so the clamping works on the limits
    // in memory. The number at the end of a key is the channel.
    AxisParameters p;
    p.Axis[0].MinPosition = 0;
    p.Axis[0].MaxPosition = 100;
    p.Axis[1].MinPosition = -50;
    p.Axis[1].MaxPosition = 50;
    p.OffsetComment[2] = "kept";
    p.WorkOffset[1][4] = 7;
    m_file.SetValue("ParkPos_00", "150");
    m_file.SetValue("ParkPos_01", "-80");
    m_file.SetValue("ParkPos_02", "42");
    m_file.SetValue("ParkPos_04", "5");
    // Neither the stored 3 nor the 7 already in the record may remain, because no axis uses
    // channel 4.
    m_file.SetValue("OffsetG55_04", "3");
    AxisMapping m;
    const int slots[9] = {X, Y, Z};
    m.Assign(slots, MachineKinds::MillingMachine, p);
    p.LoadOffsets(m_file, m);
    EXPECT_EQ(p.ParkPos[0], 100);
    EXPECT_EQ(p.ParkPos[1], -50);
    EXPECT_EQ(p.ParkPos[2], 0) << "clamped into Z's range [0, 0]";
    EXPECT_EQ(p.ParkPos[4], 0) << "channel not in use";
    EXPECT_EQ(p.WorkOffset[1][4], 0);
    EXPECT_EQ(p.OffsetComment[2], "kept") << "missing comment keys keep the comment";

    // Saving does not depend on the mapping: unused channels are written too, so the table has the
    // same keys for each machine.
    p.SaveOffsets(m_file);
    std::string value;
    EXPECT_TRUE(m_file.GetValue("OffsetG92_08", value)) << "all nine channels are written";
}

TEST_F(AxisParametersFileTest, TransformationNodesAreStoredAndGetTheirOffsets)
{
    const TransformNodeSet::Factory fake = []() -> std::unique_ptr<TransformNodeSet> {
        return std::make_unique<FakeTransformNodeSet>();
    };
    // Passing the factory to the constructor gives this record fake nodes without touching the
    // static factory that other records use.
    AxisParameters p(fake);
    auto* nodes = dynamic_cast<FakeTransformNodeSet*>(p.GetTransformNodes());
    ASSERT_NE(nodes, nullptr);

    nodes->nodes[TransformNodeSet::CompensationNode].marker = 1.25;
    // The first work node belongs to G54, so the third one after it is G57, which also names the
    // key in the table.
    nodes->nodes[TransformNodeSet::FirstWorkNode + 3].marker = 57;
    p.Save(m_file);
    p.SaveOffsets(m_file);
    std::string value;
    ASSERT_TRUE(m_file.GetValue("G53TransFake", value));
    EXPECT_EQ(value, "1.25");
    ASSERT_TRUE(m_file.GetValue("G57TransFake", value));
    EXPECT_EQ(value, "57.0");

    // The offset is changed in the file after saving. The node can then have 12.5 only if
    // LoadOffsets passes the loaded offset on to it.
    m_file.SetValue("OffsetG57_00", "12.5");
    AxisParameters loaded(fake);
    AxisMapping m;
    const int slots[9] = {X, Y, Z};
    m.Assign(slots, MachineKinds::MillingMachine, loaded);
    // Load brings back the contents of the nodes, and LoadOffsets hands them their offsets
    // afterwards. The compensation node is given a zero offset explicitly, which offsetSet shows.
    loaded.Load(m_file);
    loaded.LoadOffsets(m_file, m);
    auto* in = dynamic_cast<FakeTransformNodeSet*>(loaded.GetTransformNodes());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->nodes[TransformNodeSet::CompensationNode].marker, 1.25);
    EXPECT_TRUE(in->nodes[TransformNodeSet::CompensationNode].offsetSet);
    EXPECT_EQ(in->nodes[TransformNodeSet::CompensationNode].offset, AxisVector()) << "G53 has no offset";
    EXPECT_EQ(in->nodes[TransformNodeSet::FirstWorkNode + 3].marker, 57);
    EXPECT_EQ(in->nodes[TransformNodeSet::FirstWorkNode + 3].offset[0], 12.5);
    // Each stored node is read exactly once, in ascending order. The machine node does not appear
    // because it is not kept in the table.
    EXPECT_EQ(in->reads, (std::vector<std::string>{"G53", "G54", "G55", "G56", "G57", "G58", "G59"}));

    // Assigning an edited copy back keeps the live nodes in place.
    AxisParameters copy = loaded;
    static_cast<FakeTransformNodeSet*>(copy.GetTransformNodes())->nodes[2].marker = 3;
    ASSERT_NE(copy.GetTransformNodes(), loaded.GetTransformNodes());
    // The pointer is noted before the assignment so that the test can see whether the set was
    // replaced. Others may hold pointers to these nodes, so the record must pass the new contents
    // to its own set, here with a single assign call.
    TransformNodeSet* before = loaded.GetTransformNodes();
    loaded = copy;
    EXPECT_EQ(loaded.GetTransformNodes(), before);
    EXPECT_EQ(in->assigns, 1);
    EXPECT_EQ(in->nodes[2].marker, 3);
}

// What the start-up says about a table that cannot drive the axes.
struct TableCase {
    const char* name;
    std::string text;
    // Usable and damaged are independent: an empty table is neither, while a table with one sound
    // axis and a bad value is both.
    bool usable;
    std::string problem; // "" for a table without fault
    bool damaged;        // not as the program writes a table: the start asks
};

// The fixed seed makes the bytes repeatable. The C++ standard defines the output of mt19937
// exactly, so the line numbers expected for this table hold with different standard libraries. A
// distribution object would not give that guarantee.
std::string RandomBytes(size_t n)
{
    std::mt19937 gen(20);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

class AxisTableCheck : public paramtest::ParameterFolderTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(AxisTableCheck, SaysWhyATableIsUnusable)
{
    const TableCase& c = GetParam();
    const std::string path = Path("ParameterTable.txt");
    paramtest::WriteBytes(path, c.text);
    ParaFile file;
    ASSERT_TRUE(file.Open(path));
    // Drops anything logged by the set-up or by Open, so that the count below covers CheckTable
    // alone.
    m_log.lines.clear();
    const AxisParameters::TableCheck check = AxisParameters::CheckTable(file);
    EXPECT_EQ(check.usable, c.usable);
    EXPECT_EQ(check.problem, c.problem);
    EXPECT_EQ(check.damaged, c.damaged);
    // The log and the returned text must agree: no problem means no message, and several problems
    // are joined into one warning.
    if (c.problem.empty()) {
        EXPECT_TRUE(m_log.lines.empty());
    } else {
        // One warning that names the file.
        ASSERT_EQ(m_log.lines.size(), 1u);
        EXPECT_NE(m_log.lines[0].find("Parameter table " + path + ": " + c.problem), std::string::npos)
            << m_log.lines[0];
    }
}

const std::string NoAxis = "no axis parameters found (Axis#0 to Axis#8 name no axis)";
// A table is usable once one named axis has a readable value. Values of channels that no slot
// names are not examined, so Resolution_03=junk goes unreported and the huge value does not count
// as damage. Lists stop after eight entries: ten bad values give eight names "and 2 more". A last
// line without a line end is taken as a cut file, except in the empty table. The case name becomes
// part of the test name, where GoogleTest accepts only letters, digits and underscores, and it
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    Tables, AxisTableCheck,
    ::testing::Values(
        TableCase{"Empty", "", false, NoAxis, false},
        TableCase{"RandomBytes", RandomBytes(4000), false,
                  NoAxis + "; lines that cannot be read: 2, 5, 8, 11, 12, 16, 17, 19 and 1 more; the last line has no "
                           "end (the file was cut)",
                  true},
        TableCase{"OneHugeLine", std::string(2'000'000, 'x'), false,
                  NoAxis + "; lines that cannot be read: 1; the last line has no end (the file was cut)", true},
        TableCase{"HugeValue", "Resolution_00=" + std::string(2'000'000, '7') + "x\n", false, NoAxis, false},
        TableCase{"OnlyUnassignedSlots", "Axis#0=0\nAxis#1=0\nResolution_00=400\n", false, NoAxis, false},
        TableCase{"UnknownAxisName", "Axis#0=Q\nResolution_00=400\n", false,
                  NoAxis + "; values that cannot be read: Axis#0", true},
        TableCase{"NamedAxesWithoutValues", "Axis#0=X\nAxis#1=Y\nJogSpeed_00=20\n", false,
                  "no axis parameters found (no values for X, Y)", true},
        TableCase{"NamedAxesWithUnreadableValues", "Axis#0=X\nResolution_00=4OO\nMaxVelocity_00=\n", false,
                  "no axis parameters found (no values for X); values that cannot be read: Resolution_00, "
                  "MaxVelocity_00",
                  true},
        TableCase{"PartlyUsable",
                  "Axis#0=X\nAxis#1=Y\nAxis#2=Z\nResolution_00=400\nResolution_01=400\nMaxVelocity_01=fast\n"
                  "Resolution_03=junk\n",
                  true, "no values for axis Z; values that cannot be read: MaxVelocity_01", true},
        TableCase{"CutInTheMiddle",
                  "Axis#0=X\r\nAxis#1=Y\r\nAxis#2=Z\r\nResolution_00=400\r\nResolution_01=400\r\nMaxVel", true,
                  "no values for axis Z; lines that cannot be read: 6; the last line has no end (the file was cut)",
                  true},
        TableCase{"ManyUnreadableValuesAreCounted",
                  "Axis#0=X\nResolution_00=1\nMaxVelocity_00=a\nRefVelocity_00=a\nRefInching_00=a\n"
                  "StopAcceler_00=a\nWorkAcceler_00=a\nMaxJumpVel_00=a\nMinPosition_00=a\nMaxPosition_00=a\n"
                  "HomePosition_00=a\nRefOffset_00=a\n",
                  true,
                  "values that cannot be read: MaxVelocity_00, RefVelocity_00, RefInching_00, StopAcceler_00, "
                  "WorkAcceler_00, MaxJumpVel_00, MinPosition_00, MaxPosition_00 and 2 more",
                  true},
        TableCase{"Sound", "Axis#0=X\nAxis#1=Y\nAxis#3=0\nResolution_00=400\nMaxPosition_01=300\n", true, "", false}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

} // namespace
