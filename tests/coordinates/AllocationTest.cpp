// Conversions run for every point of every move: they must not allocate.
// The numerical library's allocations count as well.
#include "coordinates/SpindleMapping.h"
#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "foundation/LogFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "support/MallocCounter.h"

// Counts heap allocations over 2000 rounds of conversions through a nested transformation, a
// surface map and a spindle table, and expects none. All set-up, such as filling the map and
// building the tables, comes before the counted part. The surface map is shared through
// TheSurfaceMapping(), so the test switches mapping off and clears the map when it is done.
TEST(AllocationTest, ConversionsDoNotAllocate)
{
#if !DZ_COUNT_MALLOC
    GTEST_SKIP() << "malloc cannot be counted in this build";
#else
    LogFilter::SetMask(0);
    // The counter itself must see allocations, or the test proves nothing.
    ASSERT_GT(CountAllocations([] {
                  // The volatile pointer keeps the compiler from removing the matching new and
                  // delete, which it is otherwise allowed to do.
                  int* volatile p = new int(3);
                  delete p;
              }),
              0);

    SurfaceMapping& map = TheSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(0, 0, 300, 200, 40, 30));
    for (int iy = 0; iy < 30; ++iy)
        for (int ix = 0; ix < 40; ++ix)
            map.SetValue(ix, iy, 0.1 * std::sin(ix * 0.4) + 0.05 * iy);
    Transformation parent, node;
    node.SetParent(&parent);
    Matrix3 m;
    m.SetEntry(1, 0.001);
    parent.SetMatrix(m);
    node.SetRotation(2, 17.0, XyzVector(3, 4, 0));
    node.SetScaling(1.1, 0.9, 1.0, XyzVector());
    node.Recompute();
    node.SetMapping(true);
    ASSERT_TRUE(node.IsSurfaceMapped());

    SpindleMapping pitch;
    pitch.AddPoint(SpindlePoint(0, 0, 0.01));
    pitch.AddPoint(SpindlePoint(250, 250.05, 250.06));
    pitch.AddPoint(SpindlePoint(500, 500, 500.01));
    pitch.EnableBacklash(true);
    ASSERT_TRUE(pitch.BuildTables(0, 500));

    // Collects every result so that the conversions cannot be optimised away.
    double sink = 0;
    const long count = CountAllocations([&] {
        for (int i = 0; i < 2000; ++i) {
            AxisVector p;
            // X runs from -350 to 649.5 and Y from -200 to 399.7, so points beyond the 300 by 200
            // map are converted too.
            p[0] = -350 + i * 0.5;
            p[1] = -200 + i * 0.3;
            p[2] = i % 5;
            const AxisVector mpos = node.WorkToMachine(p);
            sink += node.MachineToWork(mpos)[2] + node.TransformAngle(i * 0.1);
            sink += pitch.DriveToDisplay(mpos[0], i % 2 == 0) + pitch.DisplayToDrive(mpos[1], i % 2 == 1);
        }
    });
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(std::isfinite(sink));
    node.SetMapping(false);
    map.Clear();
#endif
}
