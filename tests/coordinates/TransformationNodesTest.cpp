/*
 * Checks that axis parameter records own tagged transformation nodes and that links to these nodes
 * survive copying, editing and storage. The tests reach the nodes through a record, change them
 * there, and read the result back through a node linked below or through a second record loaded
 * from a parameter file. Node addresses are compared as well as values, because a linked child
 * holds a pointer to its parent.
 */
#include "coordinates/TransformationNodes.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"

#include <gtest/gtest.h>

namespace {

AxisVector Vec(double x, double y, double z)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

} // namespace

TEST(TransformationNodesTest, AxisParametersGetTaggedNodes)
{
    InstallTransformationNodes();
    ASSERT_NE(TheAxisParameters()->GetMachineNode(), nullptr);
    EXPECT_EQ(TheAxisParameters()->GetMachineNode()->GetTag(), 0);
    EXPECT_EQ(TheAxisParameters()->GetCompensationNode()->GetTag(), -1);
    // Tag 0 belongs to the machine node, so work node k carries k + 1.
    for (int k = 0; k < AxisParameters::NumWorkNodes; ++k)
        EXPECT_EQ(TheAxisParameters()->GetWorkNode(k)->GetTag(), k + 1);
    EXPECT_EQ(TheAxisParameters()->GetWorkNode(6), nullptr);

    // Records made later get their own nodes.
    AxisParameters other;
    ASSERT_NE(other.GetWorkNode(0), nullptr);
    EXPECT_NE(other.GetWorkNode(0), TheAxisParameters()->GetWorkNode(0));
}

TEST(TransformationNodesTest, EditedCopyAssignedBackKeepsChildrenLinked)
{
    InstallTransformationNodes();
    AxisParameters live;
    Transformation* g55 = live.GetWorkNode(1);
    Transformation state;
    state.SetParent(g55);
    g55->SetOffset(Vec(10, 20, 30));
    state.SetOffset(Vec(10, 20, 30));

    AxisParameters edited(live); // as a dialog copies the record
    ASSERT_NE(edited.GetWorkNode(1), g55);
    EXPECT_EQ(edited.GetWorkNode(1)->GetTag(), 2);
    edited.GetWorkNode(1)->SetRotation(2, 90.0, XyzVector());
    live = edited;

    // The assignment must fill the existing node rather than replace it, or the parent pointer in
    // state would no longer lead to the record's node.
    EXPECT_EQ(live.GetWorkNode(1), g55);
    EXPECT_EQ(state.GetParent(), g55);
    EXPECT_TRUE(g55->IsRotated());
    state.Recompute();
    EXPECT_TRUE(state.IsRotated());
    // The child's total offset equals its parent's, so it adds nothing itself: (1, 0, 0) turns to
    // (0, 1, 0) and lands at (10, 21, 30).
    const AxisVector m = state.WorkToMachine(Vec(1, 0, 0));
    EXPECT_NEAR(m[0], 10.0, 1e-12);
    EXPECT_NEAR(m[1], 21.0, 1e-12);
}

TEST(TransformationNodesTest, CompensationMatrixIsStoredUnderG53AndActsAfterLoad)
{
    InstallTransformationNodes();
    ParaFile file(ParaFile::WholeFile);
    Matrix3 m;
    // Entry 1 is row 0, column 1, so X gains 0.001 of Y and Y 100 gives X 0.1.
    m.SetEntry(1, 0.001);
    {
        AxisParameters saved;
        saved.GetCompensationNode()->SetMatrix(m);
        saved.Save(file);
    }
    std::string text;
    ASSERT_TRUE(file.GetValue("G53TransOpType_00", text));
    EXPECT_EQ(text, "3");

    AxisParameters loaded;
    loaded.Load(file);
    Transformation* comp = loaded.GetCompensationNode();
    EXPECT_EQ(comp->GetMatrix(), m);
    const AxisVector p = comp->WorkToMachine(Vec(0, 100, 0));
    EXPECT_NEAR(p[0], 0.1, 1e-12);
}

TEST(TransformationNodesTest, FactoryIsRegisteredWithoutAnExplicitCall)
{
    // No InstallTransformationNodes in this test: using nodes at all is enough.
    AxisParameters record;
    ASSERT_NE(record.GetCompensationNode(), nullptr);
    EXPECT_EQ(record.GetMachineNode()->GetTag(), 0);
}
