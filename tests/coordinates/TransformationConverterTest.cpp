/*
 * Checks the box that Utils::ArcExtents finds through a TransformationConverter against one
 * gathered by sending finely spaced arc points through Transformation::WorkToMachine, under
 * several scalings and rotations with a fixed offset.
 */
#include "coordinates/TransformationConverter.h"
#include "foundation/ArcExtents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TransformationConverterTest, ArcBoxFollowsTheTransformedArc)
{
    struct Case {
        int plane;
        double degrees;
        double sx, sy;
    };
    // Unequal factors, as in 1 and 3, turn the circle into an ellipse, so the box cannot come from
    // a scaled radius alone.
    for (const Case c : {Case{2, 45.0, 1, 1}, Case{2, 0.0, 1, 3}, Case{2, 30.0, 2, 2}, Case{0, 20.0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.degrees << " about " << c.plane);
        Transformation t;
        t.SetScaling(c.sx, c.sy, 1.0, XyzVector(0, 0, 0));
        t.SetRotation(c.plane, c.degrees, XyzVector(0, 0, 0));
        t.SetOffset(AxisVector(XyzVector(100, -50, 5)));
        const TransformationConverter conv(t);

        // Counter-clockwise half circle of radius 10 about (3, 4) in X/Y.
        const XyzVector centre(3, 4, 0), start(13, 4, 0), end(-7, 4, 0);
        const double big = std::numeric_limits<double>::max();
        // Starting inverted lets the first point set both limits.
        XyzVector min(big, big, big), max(-big, -big, -big);
        Utils::ArcExtents(&conv, start, centre, end, false, 2, 10.0, 0.0, 180.0, 180.0, &min, &max);

        XyzVector dmin(big, big, big), dmax(-big, -big, -big);
        // Steps of 0.05 degrees cover 0 to 180; each multiple of 5 degrees is hit too, at k = 100,
        // 200 and so on.
        for (int k = 0; k <= 3600; ++k) {
            const double r = k * 0.05 * 3.141592653589793 / 180.0;
            const XyzVector w(3 + 10 * std::cos(r), 4 + 10 * std::sin(r), 0);
            ExtendBounds(XyzVector(t.WorkToMachine(AxisVector(w))), dmin, dmax);
        }
        // Sampling every 5 degrees can miss an extreme by r(1 - cos 2.5°) at most.
        const double slack = 10.0 * std::max(c.sx, c.sy) * (1 - std::cos(2.5 * 3.141592653589793 / 180.0)) + 1e-9;
        for (int i = 0; i < 3; ++i) {
            // The box may fall short of the dense one by the slack, but exceed it only by
            // rounding.
            EXPECT_GE(min[i], dmin[i] - 1e-9) << i;
            EXPECT_LE(min[i], dmin[i] + slack) << i;
            EXPECT_LE(max[i], dmax[i] + 1e-9) << i;
            EXPECT_GE(max[i], dmax[i] - slack) << i;
        }
    }
}
