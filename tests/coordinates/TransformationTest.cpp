/*
 * Tests the coordinate chain that converts between work and machine positions, together with the
 * clamping helper FitToLimits. A node holds rotations, scalings, a general matrix and an offset,
 * and combines them with those of its parents; the tests build short chains, change one link and
 * compare conversions, flags and offsets with values worked out by hand or with the inverse
 * conversion. Surface mapping uses one map shared by the whole process, so the fixture clears it
 * around each test. Several tests also cover results kept between calls, which have to follow a
 * change made elsewhere in the chain.
 */
#include "coordinates/Transformation.h"
#include "coordinates/FitToLimits.h"
#include "coordinates/SurfaceMapping.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace {

// Fills axes 0 to 5; axes 6 to 8 stay as a default AxisVector has them.
AxisVector TVec(double x, double y, double z, double a = 0.0, double b = 0.0, double c = 0.0)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = a;
    v[4] = b;
    v[5] = c;
    return v;
}

// Compares all nine axes with an absolute tolerance, so a stray change on an axis the test did not
// set also shows up.
void ExpectNear(const AxisVector& got, const AxisVector& want, double tol)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "axis " << i;
}

// A smooth, clearly non-flat probed surface over 0..200 x 0..100.
void BuildWavySurface(int nx, int ny)
{
    // The map is the shared one, so nodes see it as soon as they are mapped. A failing ASSERT
    // returns from this helper alone, and the calling test goes on.
    SurfaceMapping& map = TheSurfaceMapping();
    map.Clear();
    ASSERT_TRUE(map.SetBoundaries(0.0, 0.0, 200.0, 100.0, nx, ny));
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            map.SetValue(ix, iy, 0.3 * std::sin(ix * 0.9) + 0.2 * std::cos(iy * 1.3) + 0.05 * ix);
}

// Clears the shared surface map before and after each test, so a map built by one test cannot bend
// the positions of the next, even when a test ends early on a failed ASSERT.
class TransformationTest : public testing::Test {
protected:
    void SetUp() override { TheSurfaceMapping().Clear(); }
    void TearDown() override { TheSurfaceMapping().Clear(); }
};

} // namespace

TEST_F(TransformationTest, NewNodeIsTheIdentity)
{
    // The comparisons are exact on purpose: a node without operations must hand positions through
    // unchanged to the bit, in both directions.
    Transformation t;
    const AxisVector p = TVec(1.5, -2.0, 3.25, 4.0, 5.0, 6.0);
    EXPECT_EQ(t.WorkToMachine(p), p);
    EXPECT_EQ(t.MachineToWork(p), p);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t.IsDistorted());
    EXPECT_DOUBLE_EQ(t.GetScale(), 1.0);
    EXPECT_EQ(t.GetTag(), -1);
    EXPECT_DOUBLE_EQ(t.TransformAngle(33.0), 33.0);
}

TEST_F(TransformationTest, RotationAboutZTurnsPointsAndAngles)
{
    Transformation t;
    ASSERT_TRUE(t.SetRotation(2, 90.0, XyzVector(0, 0, 0)));
    const AxisVector m = t.WorkToMachine(TVec(1, 0, 0));
    // The tight tolerance pins X to the cosine of 90 degrees as double arithmetic gives it.
    // Snapping the value to 0 would miss by 6e-17 and fail.
    EXPECT_NEAR(m[0], 6.123233995736766e-17, 1e-30);
    EXPECT_DOUBLE_EQ(m[1], 1.0);
    EXPECT_DOUBLE_EQ(t.TransformAngle(10.0), 100.0);
    EXPECT_TRUE(t.IsRotated());
    EXPECT_FALSE(t.IsTilted());
    EXPECT_TRUE(t.IsActive());

    t.ClearRotation();
    EXPECT_DOUBLE_EQ(t.TransformAngle(10.0), 10.0);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TransformationTest, RotationKeepsItsCentreInPlace)
{
    Transformation t;
    ASSERT_TRUE(t.SetRotation(2, 37.0, XyzVector(5, 5, 0)));
    // A centre away from the origin is turned into a rotation plus a translation, and at the
    // centre itself the two must cancel.
    ExpectNear(t.WorkToMachine(TVec(5, 5, 0)), TVec(5, 5, 0), 1e-12);
    // The origin moves by the translation the rotation about (5, 5) produces.
    const AxisVector origin = t.WorkToMachine(TVec(0, 0, 0));
    ExpectNear(origin, t.GetCombinedOffset(), 1e-15);
    // Turning the origin by 37 degrees about (5, 5) moves it to about (4.02, -2.00), a distance of
    // 4.49, so the comparison with the combined offset is not one of zeros.
    EXPECT_GT(std::hypot(origin[0], origin[1]), 1.0);
}

TEST_F(TransformationTest, RotationOpsReplacePerPlane)
{
    Transformation t;
    t.SetRotation(2, 10.0, XyzVector());
    // A second rotation in the same plane replaces the first: the angle becomes 20, not 30, and
    // the list keeps one entry. A rotation in another plane is added beside it.
    t.SetRotation(2, 20.0, XyzVector());
    EXPECT_EQ(t.GetOps().size(), 1u);
    EXPECT_DOUBLE_EQ(t.TransformAngle(0.0), 20.0);
    t.SetRotation(0, 5.0, XyzVector());
    EXPECT_EQ(t.GetOps().size(), 2u);
    // Planes run from 0 to 2 and the angle must be a number. A refused call returns false and
    // leaves the operation list as it was.
    EXPECT_FALSE(t.SetRotation(3, 5.0, XyzVector()));
    EXPECT_FALSE(t.SetRotation(-1, 5.0, XyzVector()));
    EXPECT_FALSE(t.SetRotation(1, std::numeric_limits<double>::quiet_NaN(), XyzVector()));
    EXPECT_EQ(t.GetOps().size(), 2u);
}

TEST_F(TransformationTest, TiltedRotationGoesThroughTheMatrixForAngles)
{
    Transformation t;
    t.SetRotation(0, 10.0, XyzVector());
    EXPECT_TRUE(t.IsRotated());
    EXPECT_TRUE(t.IsTilted());
    // A rotation about X leaves the XY direction of the X axis alone and
    // foreshortens Y; a direction of -90 degrees must come back in [0, 360).
    EXPECT_NEAR(t.TransformAngle(0.0), 0.0, 1e-12);
    // The direction -90 is (0, -1), which tilts to (0, -cos 10) in XY. Its angle is still -90 and
    // has to be reported as 270.
    const double a = t.TransformAngle(-90.0);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 360.0);
    EXPECT_NEAR(a, 270.0, 1e-9);
    t.SetRotation(2, 30.0, XyzVector());
    // Shows the order of the operations: the X axis is untouched by the tilt and then turned by
    // exactly 30. With the Z rotation first, the tilt would shorten its Y part and give about
    // 29.6.
    EXPECT_NEAR(t.TransformAngle(0.0), 30.0, 1e-9);
}

TEST_F(TransformationTest, ScalingFlagsAndScale)
{
    struct Case {
        double sx, sy, sz;
        bool distorted;
    };
    // Unequal factors count as distortion only beyond a tolerance: a difference of 0.005 passes
    // and one of 0.02 does not. Equal factors, however large, keep the shape, as 2, 2, 2 shows.
    for (const Case c :
         {Case{1, 1.005, 1, false}, Case{1, 1.02, 1, true}, Case{2, 2, 2, false}, Case{1, 1, 0.98, true}}) {
        Transformation t;
        ASSERT_TRUE(t.SetScaling(c.sx, c.sy, c.sz, XyzVector(1, 2, 3)));
        EXPECT_TRUE(t.IsScaled());
        EXPECT_EQ(t.IsDistorted(), c.distorted) << c.sx << " " << c.sy << " " << c.sz;
        // The scale is the mean of the three factors, so 1, 1.02, 1 gives 3.02 / 3, about 1.0067.
        EXPECT_DOUBLE_EQ(t.GetScale(), (c.sx + c.sy + c.sz) / 3);
        t.ClearScaling();
        EXPECT_DOUBLE_EQ(t.GetScale(), 1.0);
        EXPECT_FALSE(t.IsScaled());
    }
}

TEST_F(TransformationTest, RefusesScalingFactorsWithoutAFiniteInverse)
{
    Transformation t;
    // A valid scaling is in place first, so that each refusal below can be seen to leave it alone
    // instead of resetting the node.
    ASSERT_TRUE(t.SetScaling(2, 2, 2, XyzVector()));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double sx, sy, sz;
    };
    // Besides zero, NaN and infinity, factors of tiny magnitude are refused, because their inverse
    // would blow up positions on the way back. It is the magnitude that counts: -5e-10 is refused,
    // while the mirror factor -1 further down is accepted.
    for (const Case c : {Case{0, 1, 1}, Case{1, 0, 1}, Case{1, 1, 0}, Case{1e-10, 1, 1}, Case{1, -5e-10, 1},
                         Case{nan, 1, 1}, Case{1, inf, 1}}) {
        EXPECT_FALSE(t.SetScaling(c.sx, c.sy, c.sz, XyzVector())) << c.sx << " " << c.sy << " " << c.sz;
        // The previous scaling stays and the chain keeps finite positions.
        EXPECT_DOUBLE_EQ(t.GetScale(), 2.0);
        // Goes through the inverse, where a bad factor would do its harm: (4, 6, 8) divided by the
        // kept factor 2 is (2, 3, 4).
        const AxisVector w = t.MachineToWork(TVec(4, 6, 8));
        ExpectNear(w, TVec(2, 3, 4), 1e-12);
    }
    EXPECT_TRUE(t.SetScaling(-1, 1, 1, XyzVector())); // a mirror is a valid scaling
}

TEST_F(TransformationTest, MatrixGoesFirstAndTakesEffectAtOnce)
{
    Transformation parent;
    Transformation child;
    child.SetParent(&parent);
    parent.SetRotation(2, 90.0, XyzVector());
    child.Recompute();

    Matrix3 m;
    m.SetEntry(1, 0.01); // X picks up 1 % of Y
    parent.SetMatrix(m);
    // The matrix is set after the rotation but takes the first place in the list, since it has to
    // act on the untouched work coordinates.
    ASSERT_EQ(parent.GetOps().size(), 2u);
    EXPECT_EQ(parent.GetOps()[0].type, TransformOp::General);
    EXPECT_EQ(parent.GetMatrix(), m);

    // Matrix first, then the rotation: (0, 1) -> (0.01, 1) -> (-1, 0.01).
    ExpectNear(parent.WorkToMachine(TVec(0, 1, 0)), TVec(-1, 0.01, 0), 1e-12);
    // The child is not recomputed after SetMatrix. The parent's new matrix must reach the nodes
    // below it by itself.
    ExpectNear(child.WorkToMachine(TVec(0, 1, 0)), TVec(-1, 0.01, 0), 1e-12);

    Matrix3 m2;
    // Entry 3 is row 1, column 0, so Y loses 2 % of X: (1, 0) becomes (1, -0.02), and the rotation
    // turns that into (0.02, 1).
    m2.SetEntry(3, -0.02);
    parent.SetMatrix(m2);
    // A new matrix takes the place of the old one; the list still holds one matrix and one
    // rotation.
    EXPECT_EQ(parent.GetOps().size(), 2u);
    EXPECT_EQ(parent.GetMatrix(), m2);
    ExpectNear(child.WorkToMachine(TVec(1, 0, 0)), TVec(0.02, 1, 0), 1e-12);

    Transformation only;
    only.SetMatrix(m);
    // A matrix by itself does not mark the node as active, although it does change positions, so
    // IsActive cannot be used to skip the conversion.
    EXPECT_FALSE(only.IsActive());
    ExpectNear(only.WorkToMachine(TVec(0, 1, 0)), TVec(0.01, 1, 0), 1e-15);

    Matrix3 singular;
    // A zero factor makes the matrix singular and leaves it without an inverse. SetMatrix ignores
    // it and the node keeps m.
    singular.SetScale(1, 0, 1);
    only.SetMatrix(singular);
    EXPECT_EQ(only.GetMatrix(), m);
}

TEST_F(TransformationTest, SelectingOffsetsKeepsTheMachinePosition)
{
    // Two work nodes as the axis parameters hold them, each with a child as a
    // machine state holds it.
    Transformation g54, g55, state54, state55;
    const AxisVector off54 = TVec(100, 50, -20, 5);
    const AxisVector off55 = TVec(-30, 12, 7);
    g54.SetOffset(off54);
    g55.SetOffset(off55);
    state54.SetParent(&g54);
    state55.SetParent(&g55);
    // SetOffset takes the total offset of the chain, not the node's own share. Given the parent's
    // value the child adds nothing, so work zero lies at off54 and not at twice that.
    state54.SetOffset(off54);
    state55.SetOffset(off55);
    EXPECT_EQ(state54.GetTotalOffset(), off54);
    ExpectNear(state54.WorkToMachine(AxisVector()), off54, 1e-12);

    const AxisVector machine = TVec(10, 20, 30, 40);
    // With G54 the machine position (10, 20, 30, 40) reads (-90, -30, 50, 35) in work coordinates.
    // G55 gives other numbers, but both lead back to the same machine position.
    const AxisVector w54 = state54.MachineToWork(machine);
    const AxisVector w55 = state55.MachineToWork(machine);
    ExpectNear(w54, machine - off54, 1e-12);
    ExpectNear(w55, machine - off55, 1e-12);
    ExpectNear(state54.WorkToMachine(w54), machine, 1e-12);
    ExpectNear(state55.WorkToMachine(w55), machine, 1e-12);

    // G92-style shift: the child's total offset moves, the parent's stays.
    const AxisVector g92 = TVec(1, 2, 3);
    // The shift is carried by the child alone, so X, Y and Z of the same machine position now read
    // (-91, -32, 47).
    state54.SetOffset(off54 + g92);
    EXPECT_EQ(state54.GetTotalOffset(), off54 + g92);
    EXPECT_EQ(g54.GetTotalOffset(), off54);
    ExpectNear(state54.MachineToWork(machine), machine - off54 - g92, 1e-12);
}

TEST_F(TransformationTest, WorkToMachineAndBackIsTheIdentity)
{
    // Needed by variants 6 and 7, which map the chain onto this surface; the others leave it
    // unused.
    BuildWavySurface(9, 6);
    // A fixed seed gives the same chains on every run, so the chain and point numbers in a failure
    // message can be used to find the case again.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> pos(-300.0, 300.0);
    std::uniform_real_distribution<double> ang(-180.0, 180.0);
    std::uniform_real_distribution<double> fac(0.5, 2.0);
    std::uniform_real_distribution<double> small(-0.02, 0.02);

    for (int chain = 0; chain < 40; ++chain) {
        Transformation parent, child;
        child.SetParent(&parent);
        // Variant 0 has offsets alone, 1 a scaling, 2 to 4 one rotation each, 5 a matrix, 6 the
        // surface, and 7 everything together. Forty chains run each variant five times with new
        // numbers.
        const int variant = chain % 8;
        AxisVector off;
        for (int i = 0; i < 9; ++i)
            off[i] = pos(rng);
        parent.SetOffset(off);
        const XyzVector centre(pos(rng), pos(rng), pos(rng));
        if (variant == 1 || variant == 7)
            parent.SetScaling(fac(rng), fac(rng), fac(rng), centre);
        if (variant == 2 || variant == 7)
            child.SetRotation(0, ang(rng), centre);
        if (variant == 3 || variant == 7)
            child.SetRotation(1, ang(rng), centre);
        if (variant == 4 || variant == 7)
            child.SetRotation(2, ang(rng), centre);
        if (variant == 5 || variant == 7) {
            // Entries move by at most 0.02 from the default matrix, which is the identity. The
            // diagonal stays at 0.98 or more against at most 0.04 beside it in a row, so an
            // inverse exists.
            Matrix3 m;
            for (int k = 0; k < 9; ++k)
                m.SetEntry(k, m.GetEntry(k) + small(rng));
            parent.SetMatrix(m);
        }
        AxisVector g92;
        g92[0] = pos(rng) * 0.1;
        g92[2] = pos(rng) * 0.1;
        child.SetOffset(off + g92);
        // The parent was changed after the child was linked, so the chain is rebuilt once before
        // positions are compared.
        child.Recompute();
        if (variant == 6 || variant == 7) {
            // Mapping is switched for the whole chain: the call on the child must show on the
            // parent as well.
            child.SetMapping(true);
            ASSERT_TRUE(child.IsSurfaceMapped());
            ASSERT_TRUE(parent.IsSurfaceMapped());
        }

        for (int k = 0; k < 50; ++k) {
            AxisVector p;
            for (int i = 0; i < 9; ++i)
                p[i] = pos(rng);
            SCOPED_TRACE(testing::Message() << "chain " << chain << " point " << k);
            const AxisVector machine = child.WorkToMachine(p);
            ExpectNear(child.MachineToWork(machine), p, 1e-9);
            // Here p is taken as a machine position, so the inverse runs first. With a mapped
            // surface this also tests that the height correction is looked up at the same XY in
            // both directions.
            ExpectNear(child.WorkToMachine(child.MachineToWork(p)), p, 1e-9);
            // The soft-limit check's X, Y and Z alone: the same to the bit.
            double xyz[3];
            child.WorkToMachineXyz(p, xyz);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(xyz[i], machine[i]) << "axis " << i;
            // Without a mapped surface X, Y and Z follow the node's affine
            // form to the bit: the arc box keys its last result on it.
            double map[12];
            const bool affine = child.AffineXyz(map);
            EXPECT_EQ(affine, !child.IsSurfaceMapped());
            if (affine) {
                const AxisVector q = TVec(p[0], p[1], p[2]);
                const AxisVector mq = child.WorkToMachine(q);
                // The array holds the 3 x 3 matrix by rows in entries 0 to 8 and the translation
                // in 9 to 11. The terms are added in this order because floating-point sums depend
                // on it and the comparison is exact; regrouping them can change the last bit.
                for (int r = 0; r < 3; ++r)
                    EXPECT_EQ(map[3 * r + 2] * q[2] + (map[3 * r] * q[0] + map[3 * r + 1] * q[1]) + map[9 + r], mq[r])
                        << "axis " << r;
            }
        }
        if (variant >= 6)
            child.SetMapping(false);
    }
}

TEST_F(TransformationTest, SurfaceCorrectionIsAddedAfterTheMatrixBeforeTheOffset)
{
    BuildWavySurface(5, 5);
    Transformation t;
    t.SetRotation(2, 90.0, XyzVector());
    t.SetOffset(TVec(1000, 0, 10));
    t.SetMapping(true);
    ASSERT_TRUE(t.IsSurfaceMapped());
    EXPECT_TRUE(t.IsDistorted());
    EXPECT_TRUE(t.IsActive());
    // Work (20, -50) turns to machine XY (50, 20) before the offset.
    const AxisVector m = t.WorkToMachine(TVec(20, -50, 0));
    EXPECT_NEAR(m[0], 1050.0, 1e-9);
    EXPECT_NEAR(m[1], 20.0, 1e-9);
    // The correction is looked up at (50, 20), after the rotation and before the offset. Taken
    // after the offset, the lookup would be at X 1050, far outside the surface, which ends at 200.
    EXPECT_DOUBLE_EQ(m[2], 10.0 + TheSurfaceMapping().GetValue(50.0, 20.0));
    // Guards the check above: if the surface happened to be zero at this point, a missing
    // correction would go unnoticed.
    EXPECT_NE(TheSurfaceMapping().GetValue(50.0, 20.0), 0.0);

    t.SetMapping(false);
    EXPECT_FALSE(t.IsSurfaceMapped());
    EXPECT_NEAR(t.WorkToMachine(TVec(20, -50, 0))[2], 10.0, 1e-12);
}

TEST_F(TransformationTest, MappingAnInvalidMapLeavesTheChainUnmapped)
{
    Transformation parent, child;
    child.SetParent(&parent);
    // SetUp has cleared the map, so there is nothing valid to map onto, and the request leaves
    // both nodes unmapped.
    child.SetMapping(true);
    EXPECT_FALSE(child.IsSurfaceMapped());
    EXPECT_FALSE(parent.IsSurfaceMapped());
}

TEST_F(TransformationTest, CopyKeepsTagAndLinksToTheSourceParent)
{
    Transformation parent, source, target;
    parent.SetTag(4);
    source.SetTag(7);
    target.SetTag(9);
    source.SetParent(&parent);
    source.SetRotation(2, 15.0, XyzVector(1, 1, 0));
    source.SetOffset(TVec(3, 4, 5));
    // Assignment takes over the operations, the offset and the parent link, while the tag stays
    // with the target because it identifies the node and not its contents.
    target = source;
    EXPECT_EQ(target.GetTag(), 9);
    EXPECT_EQ(target.GetParent(), &parent);
    EXPECT_EQ(target.GetTotalOffset(), source.GetTotalOffset());
    const AxisVector p = TVec(7, -3, 2);
    ExpectNear(target.WorkToMachine(p), source.WorkToMachine(p), 1e-15);

    Transformation copy(source);
    // A node made by copying has no identity to keep, so it starts with the tag -1 of a new node
    // and not with the source's 7.
    EXPECT_EQ(copy.GetTag(), -1);
    ExpectNear(copy.WorkToMachine(p), source.WorkToMachine(p), 1e-15);
}

TEST_F(TransformationTest, ACopyConvertsBothWaysLikeItsSource)
{
    Transformation rotated, target;
    rotated.SetRotation(2, 90, XyzVector());
    // The scaling gives the target an inverse of its own first. If assignment copied just the
    // forward direction, MachineToWork would still halve positions after it.
    target.SetScaling(2, 2, 2, XyzVector());
    target = rotated;
    ExpectNear(target.WorkToMachine(TVec(1, 0, 0)), TVec(0, 1, 0), 1e-9);
    ExpectNear(target.MachineToWork(TVec(0, 1, 0)), TVec(1, 0, 0), 1e-9);
    // The same check with an empty node as the source: the inverse of the earlier rotation must be
    // gone too.
    target = Transformation();
    ExpectNear(target.MachineToWork(TVec(0, 1, 0)), TVec(0, 1, 0), 1e-9);
}

TEST_F(TransformationTest, ChainsRecomputedOnAWorkerLeaveTheSharedParentToReaders)
{
    // Machine states on several threads link their own nodes below one work
    // node and recompute their chains; the GUI converts through the work node
    // meanwhile. The sanitizer build sees any write to it.
    Transformation work;
    work.SetRotation(2, 30, XyzVector(1, 2, 0));
    work.SetOffset(TVec(10, 20, 0));
    const AxisVector expected = work.MachineToWork(TVec(5, 5, 5));
    Transformation child;
    // The link is made and the expected value taken before the reader starts, so what runs beside
    // the reader is the child's rebuilding alone.
    ASSERT_TRUE(child.SetParent(&work));
    // Declared before the reader, which refers to it, so it is still alive when the reader is
    // destroyed.
    std::atomic<int> changed{0};
    ReadersAtWork gui(1, [&](int) { changed += work.MachineToWork(TVec(5, 5, 5)) != expected; });
    for (int i = 0; i < 2000; ++i) {
        gui.Paced(i, 20);
        child.SetRotation(2, i % 90, XyzVector());
        child.ClearRotation();
    }
    // The reader is stopped before the counter is read, so no conversion is still under way when
    // the result is judged.
    gui.Stop();
    EXPECT_EQ(changed.load(), 0);
}

// A rebuild skips the work while no node has changed since the last one; every
// kind of change, also one that rebuilds no node below it, makes the next
// rebuild of any node in the chain take it.
TEST_F(TransformationTest, ARebuildTakesEveryChangeMadeSinceTheLast)
{
    ParaFile file(ParaFile::WholeFile);
    {
        // Puts a rotation and an offset under the name G57, so that one of the cases can change a
        // node by reading it from the file.
        Transformation stored;
        stored.SetRotation(2, 30.0, XyzVector(1, 2, 0));
        stored.SetOffset(TVec(4, 5, 6));
        stored.Write("G57", file);
    }
    const struct {
        const char* change;
        std::function<void(Transformation& top, Transformation& middle)> apply;
    } cases[] = {
        {"own offset", [](Transformation&, Transformation& m) { m.SetOffset(TVec(7, -8, 9)); }},
        {"operations read from a file", [&](Transformation&, Transformation& m) { m.Read("G57", file); }},
        {"rotation above", [](Transformation& t, Transformation&) { t.SetRotation(2, 12.5, XyzVector(3, 3, 0)); }},
        {"scaling above", [](Transformation& t, Transformation&) { t.SetScaling(2, 2, 2, XyzVector()); }},
        {"parent dropped", [](Transformation&, Transformation& m) { m.SetParent(nullptr); }},
    };
    for (const auto& c : cases) {
        Transformation top, middle, node;
        middle.SetParent(&top);
        node.SetParent(&middle);
        node.SetOffset(TVec(0.5, 0.25, -1));
        // Brings the chain up to date before the change. Without this first rebuild there would be
        // nothing for a later one to wrongly skip.
        node.Recompute();
        c.apply(top, middle);
        // Each as its own rebuild left it, before a rebuild of the other.
        middle.Recompute();
        const TransformationView middleView = middle;
        node.Recompute();
        const TransformationView nodeView = node;
        // A copy is always rebuilt.
        EXPECT_TRUE(middleView == Transformation(middle)) << c.change << " (middle node)";
        // The lowest node is compared with a freshly built copy of itself, so any part left over
        // from the rebuild before the change shows as a difference.
        EXPECT_TRUE(nodeView == Transformation(node)) << c.change << " (lowest node)";
    }
}

// The total offset of an axis, read per axis word, is kept between reads:
// every change anywhere in the chain above shows in the next read, as the
// sum of the chain gives it.
TEST_F(TransformationTest, TheTotalOffsetOfAnAxisFollowsEveryChangeInTheChain)
{
    ParaFile file(ParaFile::WholeFile);
    {
        Transformation stored;
        stored.SetOffset(TVec(40, 50, 60));
        stored.Write("G58", file);
    }
    Transformation other;
    other.SetOffset(TVec(-3, -4, -5));
    const struct {
        const char* change;
        std::function<void(Transformation& top, Transformation& middle, Transformation& node)> apply;
    } cases[] = {
        {"own offset", [](Transformation&, Transformation&, Transformation& n) { n.SetOffset(TVec(7, -8, 9)); }},
        {"offset of the parent",
         [](Transformation&, Transformation& m, Transformation&) { m.SetOffset(TVec(1, 2, 3)); }},
        {"offset at the top", [](Transformation& t, Transformation&, Transformation&) { t.SetOffset(TVec(0, 0, 11)); }},
        {"offset read from a file", [&](Transformation&, Transformation& m, Transformation&) { m.Read("G58", file); }},
        {"parent dropped", [](Transformation&, Transformation&, Transformation& n) { n.SetParent(nullptr); }},
        {"another parent", [&](Transformation&, Transformation&, Transformation& n) { n.SetParent(&other); }},
        {"copied from another node", [&](Transformation&, Transformation&, Transformation& n) { n = other; }},
    };
    for (const auto& c : cases) {
        Transformation top, middle, node;
        top.SetOffset(TVec(100, 200, 300));
        middle.SetParent(&top);
        middle.SetOffset(TVec(110, 220, 330));
        // The totals grow down the chain, so the nodes' own shares are (100, 200, 300), (10, 20,
        // 30) and (1, 2, 3). Setting the top to (0, 0, 11), for example, must make the lowest
        // total (11, 22, 44).
        node.SetParent(&middle);
        node.SetOffset(TVec(111, 222, 333));
        const AxisVector before = node.GetTotalOffset();
        // These reads fill the values kept per axis. Without them the reads after the change would
        // have nothing outdated to return.
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_EQ(node.GetTotalOffset(axis), before[axis]) << c.change;
        c.apply(top, middle, node);
        const AxisVector after = node.GetTotalOffset();
        // Makes sure the case really alters the total; otherwise an outdated value would pass as a
        // correct one.
        ASSERT_FALSE(after == before) << c.change;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(node.GetTotalOffset(axis), after[axis]) << c.change << ", axis " << axis;
    }
    // A parent that goes away leaves its children their own offset.
    Transformation child;
    {
        Transformation parent;
        parent.SetOffset(TVec(5, 5, 5));
        child.SetParent(&parent);
        child.SetOffset(TVec(6, 7, 8));
        // The child's own share on Z is 8 - 5 = 3. This read keeps 8, so the read after the block
        // also shows whether losing the parent discards the kept value.
        EXPECT_EQ(child.GetTotalOffset(2), 8);
    }
    EXPECT_EQ(child.GetTotalOffset(2), 3);
}

TEST_F(TransformationTest, RefusesCyclesInTheChain)
{
    Transformation a, b;
    // A node in its own chain of parents would make every walk up the chain endless. Both the
    // direct loop and the one through b are refused, and the parent stays as it was.
    EXPECT_FALSE(a.SetParent(&a));
    EXPECT_EQ(a.GetParent(), nullptr);
    ASSERT_TRUE(b.SetParent(&a));
    EXPECT_FALSE(a.SetParent(&b));
    EXPECT_EQ(a.GetParent(), nullptr);

    // Copying a node whose parent is the target would make the target its own parent.
    Transformation c;
    c.SetRotation(2, 5.0, XyzVector());
    a = b;
    // Assignment cannot report a refusal, so it leaves the target without a parent instead of
    // closing the loop.
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_TRUE(b.SetParent(nullptr));
}

TEST_F(TransformationTest, ChildrenSurviveTheirParent)
{
    Transformation child;
    {
        Transformation parent;
        parent.SetRotation(2, 90.0, XyzVector());
        child.SetParent(&parent);
        EXPECT_TRUE(child.IsRotated());
    }
    // A parent that is destroyed clears the link in its children, so child holds no dangling
    // pointer. The inherited rotation goes with it and positions pass through unchanged.
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_FALSE(child.IsRotated());
    EXPECT_EQ(child.WorkToMachine(TVec(1, 2, 3)), TVec(1, 2, 3));
}

TEST_F(TransformationTest, WriteAndReadRestoreOperationsAndTheirFlags)
{
    ParaFile file(ParaFile::WholeFile);
    Transformation t;
    Matrix3 m;
    m.SetEntry(1, 0.002);
    m.SetEntry(5, -0.001);
    t.SetMatrix(m);
    // 390 and 30 degrees give the same rotation matrix, so the node read back reports 30 as its
    // angle.
    t.SetRotation(2, 390.0, XyzVector(10, 20, 0));
    t.SetRotation(0, 3.0, XyzVector(0, 0, 5));
    t.SetScaling(1.0, 1.5, 1.0, XyzVector(1, 1, 1));
    t.SetOffset(TVec(11, 22, 33));
    t.Write("G55", file);

    std::string text;
    ASSERT_TRUE(file.GetValue("G55TransNumOps", text));
    EXPECT_EQ(text, "4");
    // The two digits at the end of the key are the operation and the component. Operation 0 is the
    // matrix, so the Z rotation with its centre (10, 20, 0) is operation 1.
    ASSERT_TRUE(file.GetValue("G55TransOpFix_11", text)); // op 1, component 1
    EXPECT_EQ(text, "20.0");

    Transformation r;
    r.Read("G55", file);
    ASSERT_EQ(r.GetOps().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.GetOps()[i].type, t.GetOps()[i].type);
        EXPECT_EQ(r.GetOps()[i].plane, t.GetOps()[i].plane);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(r.GetOps()[i].matrix.GetEntry(k), t.GetOps()[i].matrix.GetEntry(k), 1e-9);
    }
    EXPECT_EQ(r.GetMatrix().GetEntry(1), 0.002);
    // Derived from the stored operations rather than left at their defaults.
    EXPECT_TRUE(r.IsTilted());
    EXPECT_TRUE(r.IsScaled());
    EXPECT_TRUE(r.IsDistorted());
    // The mean of the factors 1, 1.5 and 1.
    EXPECT_NEAR(r.GetScale(), 3.5 / 3, 1e-12);
    EXPECT_NEAR(r.GetTotalRotationAngle(), 30.0, 1e-7);
    EXPECT_EQ(r.GetOwnOffset(), TVec(11, 22, 33));
    const AxisVector p = TVec(3, -8, 12, 1);
    ExpectNear(r.WorkToMachine(p), t.WorkToMachine(p), 1e-7);
}

TEST_F(TransformationTest, ReadDropsDamagedOperations)
{
    ParaFile file(ParaFile::WholeFile);
    // Five operations are announced and two survive. Dropping a damaged one must not stop the
    // reading, since a valid scaling follows in the last place.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"G56TransNumOps", "5"},
        // op 0: rotation about Z by 90 degrees
        {"G56TransOpType_00", "1"},
        {"G56TransOpAxis_00", "2"},
        {"G56TransOpMatrix_00", "0.0"},
        {"G56TransOpMatrix_01", "-1.0"},
        {"G56TransOpMatrix_03", "1.0"},
        {"G56TransOpMatrix_04", "0.0"},
        // op 1: a general matrix after the first place is dropped
        {"G56TransOpType_01", "3"},
        {"G56TransOpMatrix_10", "5.0"},
        // op 2: a scaling with a zero factor is dropped
        {"G56TransOpType_02", "2"},
        {"G56TransOpMatrix_20", "0.0"},
        // op 3: an unknown type is dropped
        {"G56TransOpType_03", "9"},
        // op 4: a small but valid scaling stays
        {"G56TransOpType_04", "2"},
        {"G56TransOpMatrix_40", "0.0005"},
        {"G56TransOpMatrix_44", "0.0005"},
        {"G56TransOpMatrix_48", "0.0005"},
        {"G56TransOffs_00", "4.5"},
    };
    for (const auto& [k, v] : lines)
        file.SetValue(k, v);
    Transformation t;
    t.SetOffset(TVec(0, 7, 8));
    t.Read("G56", file);
    ASSERT_EQ(t.GetOps().size(), 2u);
    EXPECT_DOUBLE_EQ(t.TransformAngle(0.0), 90.0);
    EXPECT_TRUE(t.IsScaled());
    EXPECT_NEAR(t.GetScale(), 0.0005, 1e-15);
    // Axis 0 from the file; 1 and 2 keep their values.
    EXPECT_EQ(t.GetOwnOffset(), TVec(4.5, 7, 8));

    // A count this far out of range is not trusted at all: the node ends with no operations, and
    // those of the previous read do not stay behind.
    file.SetValue("G56TransNumOps", "100000");
    t.Read("G56", file);
    EXPECT_TRUE(t.GetOps().empty());
}

TEST(FitToLimitsTest, ClampsIntoTheRange)
{
    struct Case {
        double min, value, max, want;
    };
    // In the last two cases the lower limit 5 lies above the upper limit 1, and the upper one
    // wins: both 3 and 7 end at 1.
    for (const Case c :
         {Case{0, -1, 10, 0}, Case{0, 11, 10, 10}, Case{0, 5, 10, 5}, Case{5, 3, 1, 1}, Case{5, 7, 1, 1}}) {
        double v = c.value;
        FitToLimits(c.min, &v, c.max);
        EXPECT_DOUBLE_EQ(v, c.want) << c.min << " " << c.value << " " << c.max;
    }
    // NaN compares false with both limits, so it comes through unchanged and is not turned into a
    // limit.
    double v = std::numeric_limits<double>::quiet_NaN();
    FitToLimits(0, &v, 1);
    EXPECT_TRUE(std::isnan(v));
}
