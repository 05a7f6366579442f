/*
 * Provides a test fixture with a small machine of known limits, speeds and tolerance, so that
 * tests can state their expected positions as plain numbers. SetUp writes the axis mapping, axis
 * parameters and general settings into the context's store. Derived fixtures call it first and
 * then attach their own objects to m_state.
 */
#pragma once

#include <gtest/gtest.h>

#include "app/AppContext.h"
#include "foundation/AxisVector.h"
#include "foundation/MessageListStore.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

inline AxisVector Axes(double x, double y, double z, double a = 0.0)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = a;
    return v;
}

// An X, Y, Z, A machine with 1000 steps per unit (tolerance 0.0005) and soft
// limits X 0..100, Y 0..200, Z -50..0, A -360..360. Operator messages land in
// a private message list.
class GeometryFixture : public ::testing::Test {
protected:
    static constexpr double Tol = 0.0005;

    void SetUp() override
    {
        // The first four slots carry axes 1 to 4; a 0 leaves a slot without an axis.
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        const double lo[4] = {0, 0, -50, -360}, hi[4] = {100, 200, 0, 360};
        const double vel[4] = {10, 20, 5, 90}, acc[4] = {100, 200, 50, 900};
        m_context.Settings().EditAxisParameters([&](AxisParameters& p) {
            // Axes without a slot still get wide limits and nonzero speeds.
            for (int c = 0; c < 9; ++c) {
                AxisParams& a = p.Axis[c];
                a.Resolution = 1000;
                a.MinPosition = c < 4 ? lo[c] : -1000;
                a.MaxPosition = c < 4 ? hi[c] : 1000;
                a.MaxVelocity = c < 4 ? vel[c] : 1;
                a.WorkAcceler = c < 4 ? acc[c] : 1;
                a.StopAcceler = c < 4 ? 2 * acc[c] : 2;
            }
            p.PosTolerance = Tol;
        });
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& s) {
            s.AtcHasKeepout = false;
            s.MachineType = 0;
        });
    }

    // Call this after SetUp, which switches the keep-out zone off.
    void SetKeepOut(const XyzVector& lo, const XyzVector& hi)
    {
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& s) {
            s.AtcHasKeepout = true;
            s.AtcKeepoutMin = lo;
            s.AtcKeepoutMax = hi;
        });
    }

    // Settings, tools and messages of this case alone.
    AppContext m_context;
    MachineState m_state{"Geometry"};
    // Bound to the store inside m_context, so m_context has to be declared before it.
    MessageListStore& m_messages = m_context.Messages();
};
