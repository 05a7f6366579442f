// The offset group stored and read with real transformation nodes.
#include "coordinates/TransformationNodes.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParaFile.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a parameter file and a mapping with channels 0 to 2 assigned; the remaining
// slots are zero and count as not in use.
class WorkOffsetNodesTest : public paramtest::ParameterFolderTest {
protected:
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        m_file.Load("ParameterTable.txt");
        const int slots[9] = {1, 2, 3};
        m_mapping.Assign(slots, MachineKinds::MillingMachine, AxisParameters(&TransformationNodes::Create));
    }

    ParaFile m_file{ParaFile::WholeFile};
    AxisMapping m_mapping;
};

TEST_F(WorkOffsetNodesTest, WorkNodesRoundTripWithTheirOffsets)
{
    AxisParameters p(&TransformationNodes::Create);
    // Node 1 is G55 and carries tag 2, one more than its index.
    p.WorkOffset[1][0] = 12.5;
    p.WorkOffset[1][2] = -3;
    p.WorkOffset[1][5] = 8; // channel not in use
    ASSERT_TRUE(p.GetWorkNode(1)->SetRotation(2, 30, XyzVector(5, 5, 0)));
    p.Save(m_file);
    p.SaveOffsets(m_file);

    AxisParameters r(&TransformationNodes::Create);
    // Both objects work on the same m_file in memory, so nothing has to reach the disk in between.
    r.Load(m_file);
    r.LoadOffsets(m_file, m_mapping);
    Transformation* g55 = r.GetWorkNode(1);
    ASSERT_NE(g55, nullptr);
    EXPECT_EQ(g55->GetTag(), 2);
    EXPECT_TRUE(g55->IsRotated());
    EXPECT_NEAR(g55->GetTotalRotationAngle(), 30, 1e-6);
    // The 8 set on channel 5 does not come back, because the mapping has no axis there.
    EXPECT_EQ(r.WorkOffset[1][5], 0);
    EXPECT_EQ(g55->GetTotalOffset(), r.WorkOffset[1]) << "the node carries the work offset";
    AxisVector centre;
    centre[0] = 5;
    centre[1] = 5;
    // The point (5, 5, 0) is the centre of the 30 degree rotation, so only the offset moves it: 5
    // + 12.5 = 17.5, 5 + 0 = 5 and 0 - 3 = -3.
    const AxisVector machine = g55->WorkToMachine(centre);
    EXPECT_NEAR(machine[0], 5 + 12.5, 1e-9) << "a rotation keeps its centre";
    EXPECT_NEAR(machine[1], 5, 1e-9);
    EXPECT_NEAR(machine[2], -3, 1e-9);
    EXPECT_FALSE(r.GetWorkNode(0)->IsActive());
    EXPECT_EQ(r.GetCompensationNode()->GetTotalOffset(), AxisVector()) << "no offset on G53";
}

} // namespace
