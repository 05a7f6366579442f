/*
 * Checks the nesting count behind the operator input gate. A Section raises the depth while it
 * lives, inputs are suspended while the depth is above zero, and the listener hears just the
 * change from zero and the return to it.
 */
#include "mainwindow/OperatorInputGate.h"

#include <gtest/gtest.h>

#include <vector>

TEST(OperatorInputGate, NestedSectionsReopenInputsOnlyAfterTheLast)
{
    OperatorInputGate gate;
    EXPECT_FALSE(gate.IsSuspended());
    {
        OperatorInputGate::Section outer(gate);
        {
            OperatorInputGate::Section inner(gate);
            EXPECT_EQ(gate.Depth(), 2);
        }
        EXPECT_TRUE(gate.IsSuspended());
    }
    EXPECT_FALSE(gate.IsSuspended());
}

TEST(OperatorInputGate, AStrayResumeDoesNotOpenAnEnclosingSection)
{
    OperatorInputGate gate;
    // If a stray Resume took the depth to -1, the section below would raise it to 0 and leave
    // inputs open.
    gate.Resume();
    EXPECT_EQ(gate.Depth(), 0);
    OperatorInputGate::Section section(gate);
    EXPECT_TRUE(gate.IsSuspended());
}

TEST(OperatorInputGate, TheListenerHearsOnlyTheOuterEdges)
{
    OperatorInputGate gate;
    std::vector<bool> heard;
    gate.SetListener([&heard](bool suspended) { heard.push_back(suspended); });
    gate.Resume(); // stray: nothing to tell
    {
        OperatorInputGate::Section outer(gate);
        OperatorInputGate::Section inner(gate);
        EXPECT_EQ(heard, std::vector<bool>{true});
    }
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}
