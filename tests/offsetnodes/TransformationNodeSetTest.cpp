/*
 * Checks how AxisParameters works with real transformation nodes: one for the machine, one for
 * compensation and six for work offsets. The fixture installs the node factory, a static setting
 * of AxisParameters, before a test constructs its records, and removes it afterwards. The tests
 * follow the nodes through copying, through a save and load of the parameter table, and through
 * assignment onto a record whose node already has a child.
 */
#include "offsetnodes/TransformationNodeSet.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParaFile.h"

#include "parameters/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class TransformationNodeSetTest : public paramtest::ParameterFolderTest {
protected:
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        AxisParameters::SetTransformNodeFactory(&TransformationNodeSet::Create);
        file_.Load("ParameterTable.txt");
        // The slots not listed are zero, so X, Y and Z take channels 0 to 2 and the remaining
        // channels count as not in use.
        const int slots[9] = {1, 2, 3};
        mapping_.Assign(slots, MachineKinds::MillingMachine, AxisParameters());
    }
    void TearDown() override
    {
        AxisParameters::SetTransformNodeFactory(nullptr);
        ParameterFolderTest::TearDown();
    }

    ParaFile file_{ParaFile::WholeFile};
    AxisMapping mapping_;
};

TEST_F(TransformationNodeSetTest, NodesCarryTheirTags)
{
    AxisParameters p;
    ASSERT_NE(p.GetMachineNode(), nullptr);
    EXPECT_EQ(p.GetMachineNode()->GetTag(), 0);
    EXPECT_EQ(p.GetCompensationNode()->GetTag(), -1);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(p.GetWorkNode(k)->GetTag(), k + 1);
    EXPECT_EQ(p.GetWorkNode(6), nullptr);

    const AxisParameters copy = p;
    EXPECT_NE(copy.GetWorkNode(0), p.GetWorkNode(0));
    EXPECT_EQ(copy.GetWorkNode(3)->GetTag(), 4);
}

TEST_F(TransformationNodeSetTest, WorkNodesAndCompensationRoundTripThroughTheFile)
{
    AxisParameters p;
    p.WorkOffset[1][0] = 12.5;
    p.WorkOffset[1][2] = -3;
    ASSERT_TRUE(p.GetWorkNode(1)->SetRotation(2, 30, XyzVector(5, 5, 0)));
    Matrix3 m;
    m.SetEntry(1, 0.001);
    p.GetCompensationNode()->SetMatrix(m);
    p.Save(file_);
    p.SaveOffsets(file_);

    AxisParameters r;
    r.Load(file_);
    r.LoadOffsets(file_, mapping_);
    Transformation* g55 = r.GetWorkNode(1);
    EXPECT_TRUE(g55->IsRotated());
    EXPECT_NEAR(g55->GetTotalRotationAngle(), 30, 1e-6);
    EXPECT_EQ(g55->GetTotalOffset(), r.WorkOffset[1]) << "the node carries the work offset";
    EXPECT_EQ(r.WorkOffset[1][0], 12.5);
    const AxisVector centre = [] {
        AxisVector v;
        v[0] = 5;
        v[1] = 5;
        return v;
    }();
    // The point (5, 5, 0) is the centre of the 30 degree rotation and maps to itself; the work
    // offset (12.5, 0, -3) then moves it to (17.5, 5, -3).
    const AxisVector machine = g55->WorkToMachine(centre);
    EXPECT_NEAR(machine[0], 5 + 12.5, 1e-9) << "a rotation keeps its centre";
    EXPECT_NEAR(machine[2], -3, 1e-9);
    EXPECT_NEAR(r.GetCompensationNode()->GetMatrix().GetEntry(1), 0.001, 1e-12);
    EXPECT_EQ(r.GetCompensationNode()->GetTotalOffset(), AxisVector()) << "no offset on G53";
    EXPECT_FALSE(r.GetWorkNode(0)->IsActive());
}

TEST_F(TransformationNodeSetTest, AssigningACopyKeepsTheLiveNodesAndTheirChildren)
{
    AxisParameters live;
    Transformation child; // a machine state's node under G54
    ASSERT_TRUE(child.SetParent(live.GetWorkNode(0)));
    Transformation* before = live.GetWorkNode(0);

    AxisParameters edited = live;
    AxisVector offset;
    offset[0] = 7;
    edited.GetWorkNode(0)->SetOffset(offset);
    // Assignment copies contents into the existing nodes instead of replacing them. The child
    // refers to its parent by pointer, so a replaced node would cut it off from the live record.
    live = edited;
    EXPECT_EQ(live.GetWorkNode(0), before);
    EXPECT_EQ(live.GetWorkNode(0)->GetTag(), 1);
    EXPECT_EQ(child.GetParent(), before);
    EXPECT_EQ(child.GetTotalOffset()[0], 7);
}

TEST(InstallTransformationNodesTest, GivesTheGlobalRecordItsNodes)
{
    InstallTransformationNodes();
    EXPECT_NE(TheAxisParameters.GetMachineNode(), nullptr);
    EXPECT_EQ(TheAxisParameters.GetMachineNode()->GetTag(), 0);
    // No fixture resets the static factory here, so the test does it itself.
    AxisParameters::SetTransformNodeFactory(nullptr);
}

} // namespace
