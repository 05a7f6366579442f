#pragma once

#include "app/AppContext.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/CornerLimits.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// Directions are normalised over the used channels: a milling machine with
// X, Y, Z, A, B, C, U, V, W.
class NineAxisMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        m_context.Settings().EditGeneralSettings([](GeneralSettings& s) { s.MachineType = 0; });
        m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.PosTolerance = 0.0005; });
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        ASSERT_EQ(TheAxisMapping()->GetChannelOfLetter('U'), 6);
        ASSERT_EQ(TheAxisMapping()->GetChannelOfLetter('W'), 8);
    }

    // Settings of this case alone.
    AppContext m_context;
};

inline AxisVector Move(std::initializer_list<std::pair<int, double>> parts)
{
    AxisVector v;
    for (const auto& [axis, value] : parts)
        v[axis] = value;
    return v;
}

// Corner settings for the tables: stop above 100 degrees in G61, bend limit
// 60 degrees in G64, largest velocity 100, every jump limit 5.
inline CornerLimits Limits(bool blending)
{
    CornerLimits l;
    l.blending = blending;
    l.maxStopAngle = 100.0;
    l.maxBendAngle = 60.0;
    l.cvAcceler = 1000.0;
    l.trajectTol = 0.01;
    l.maxVelocity = 100.0;
    for (double& j : l.maxJumpVel)
        j = 5.0;
    l.drumAxis = 2; // no drum
    l.uChannel = 6;
    l.vChannel = 7;
    return l;
}
