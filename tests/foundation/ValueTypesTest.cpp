/*
 * Pins down the arithmetic, comparison and conversion rules of small value types: vectors of nine
 * and three components, a 3x3 matrix, a MAC address and an error code with its text. Points are
 * row vectors multiplied from the left of a matrix, which fixes the sign of the rotations and the
 * layout of the entries. The tests are independent except for the error text source, a static
 * setting that the test installing it has to take back.
 */
#include "foundation/AxisCounts.h"
#include "foundation/AxisVector.h"
#include "foundation/ErrorTextSource.h"
#include "foundation/Error_t.h"
#include "foundation/MacAddress.h"
#include "foundation/Matrix3.h"
#include "foundation/XyzVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fills the axes with start to start + 8, so Seq(1.0) holds 1 to 9. Small whole numbers keep the
// sums exact.
AxisVector Seq(double start)
{
    AxisVector a;
    for (int i = 0; i < 9; ++i)
        a[i] = start + i;
    return a;
}

TEST(AxisVectorTest, ArithmeticIsElementWise)
{
    const AxisVector a = Seq(1.0);
    const AxisVector b = Seq(10.0);
    const AxisVector sum = a + b;
    const AxisVector diff = b - a;
    const AxisVector scaled = a * 2.0;
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(sum[i], 11.0 + 2 * i);
        EXPECT_DOUBLE_EQ(diff[i], 9.0);
        EXPECT_DOUBLE_EQ(scaled[i], 2.0 * (1.0 + i));
    }
    AxisVector c = a;
    (c += b) -= b;
    EXPECT_EQ(c, a);
    EXPECT_DOUBLE_EQ(Seq(1.0).Length(), std::sqrt(285.0)); // 1^2 + ... + 9^2
}

// Comparing raw bytes would give the opposite answer in both cases: 0.0 and -0.0 differ in their
// bits, while a NaN has the same bits as its copy.
TEST(AxisVectorTest, EqualityFollowsIeee)
{
    AxisVector a;
    AxisVector b;
    a[4] = 0.0;
    b[4] = -0.0;
    EXPECT_TRUE(a == b);
    a[7] = kNaN;
    EXPECT_FALSE(a == a);
    b[7] = kNaN;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(AxisVectorTest, ConvertsToAndFromXyz)
{
    // The first three axes take x, y and z and the other six become zero; the way back drops those
    // six.
    const AxisVector a(XyzVector(1, 2, 3));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i < 3 ? i + 1.0 : 0.0);
    AxisVector full = Seq(1.0);
    EXPECT_EQ(XyzVector(full), XyzVector(1, 2, 3));
}

TEST(AxisCountsTest, ContiguousAndElementWise)
{
    AxisCounts a;
    AxisCounts b;
    for (int i = 0; i < 9; ++i) {
        a[i] = i;
        b[i] = -2 * i;
    }
    const AxisCounts s = a + b;
    const AxisCounts d = a - b;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s.Data()[i], -i);
        EXPECT_EQ(d[i], 3 * i);
    }
    // Element 8 must lie eight ints after Data(), so that the pointer can be used as a plain
    // array.
    EXPECT_EQ(reinterpret_cast<const char*>(&a[8]) - reinterpret_cast<const char*>(a.Data()),
              8 * static_cast<long>(sizeof(int)));
}

TEST(XyzVectorTest, Arithmetic)
{
    XyzVector v(3, 4, 12);
    EXPECT_DOUBLE_EQ(v.Length(), 13.0);
    EXPECT_EQ(v + XyzVector(1, 1, 1), XyzVector(4, 5, 13));
    EXPECT_EQ(v - XyzVector(3, 4, 12), XyzVector());
    EXPECT_EQ(v * 0.5, XyzVector(1.5, 2, 6));
    v[1] = 7;
    EXPECT_EQ(v.y, 7.0);
    v.Clear();
    EXPECT_EQ(v, XyzVector());
}

TEST(XyzVectorTest, ExtendBounds)
{
    XyzVector lo(0, 0, 0);
    XyzVector hi(10, 10, 10);
    ExtendBounds(XyzVector(5, 5, 5), lo, hi);
    EXPECT_EQ(lo, XyzVector(0, 0, 0));
    EXPECT_EQ(hi, XyzVector(10, 10, 10));
    // Each component is treated on its own: -1 lowers only lo.x, 11 raises only hi.y, and 5 lies
    // inside.
    ExtendBounds(XyzVector(-1, 11, 5), lo, hi);
    EXPECT_EQ(lo, XyzVector(-1, 0, 0));
    EXPECT_EQ(hi, XyzVector(10, 11, 10));
    // A NaN point must leave the bounds as they are; once stored, it would make later comparisons
    // with that bound false.
    ExtendBounds(XyzVector(kNaN, kNaN, kNaN), lo, hi);
    EXPECT_EQ(lo, XyzVector(-1, 0, 0));
    EXPECT_EQ(hi, XyzVector(10, 11, 10));
}

// A tolerance is needed because the cosine of 90 degrees does not come out as exactly zero in
// doubles.
void ExpectNear(const XyzVector& a, const XyzVector& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

struct RotationCase {
    const char* name;
    // A pointer to the setter lets one test body serve all three axes.
    void (Matrix3::*set)(double);
    XyzVector in;
    XyzVector out; // after +90 degrees, right-hand rule
};

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, QuarterTurnIsCounterClockwise)
{
    const RotationCase& c = GetParam();
    Matrix3 m;
    (m.*c.set)(90.0);
    ExpectNear(c.in * m, c.out);
    // Inverse rotation brings the point back, and M * M^-1 is the identity.
    Matrix3 inv;
    inv.SetInverse(m);
    ExpectNear((c.in * m) * inv, c.in);
    const Matrix3 id = m * inv;
    // Entries 0, 4 and 8 form the diagonal.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(id.GetEntry(i), i % 4 == 0 ? 1.0 : 0.0, 1e-12);
}

// The quarter turns follow the cycle x to y, y to z, z to x. The name function gives readable test
// names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Axes, RotationTest,
                         ::testing::Values(RotationCase{"X", &Matrix3::SetRotationX, {0, 1, 0}, {0, 0, 1}},
                                           RotationCase{"Y", &Matrix3::SetRotationY, {0, 0, 1}, {1, 0, 0}},
                                           RotationCase{"Z", &Matrix3::SetRotationZ, {1, 0, 0}, {0, 1, 0}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(Matrix3Test, RotationZKeepsCosineRounding)
{
    Matrix3 m;
    m.SetRotationZ(90.0);
    const XyzVector r = XyzVector(1, 0, 0) * m;
    // Compared exactly, so the setter must use this very degree factor and must not round the tiny
    // cosine to zero.
    EXPECT_EQ(r.x, std::cos(90.0 * 0.017453292519943295));
    EXPECT_NE(r.x, 0.0);
    EXPECT_EQ(r.y, 1.0);
}

TEST(Matrix3Test, EntriesProductAndInverse)
{
    Matrix3 a;
    // With 9 in the last place the determinant would be 0; with 10 it is -3.
    for (int i = 0; i < 9; ++i)
        a.SetEntry(i, i + 1 + (i == 8 ? 1 : 0)); // 1..8, 10: not singular
    // Entries are numbered row by row: row 1, column z is entry 1 * 3 + 2 = 5, which holds 6.
    EXPECT_EQ(a[1].z, 6.0);
    EXPECT_EQ(a.GetEntry(5), 6.0);
    a.SetEntry(9, 99.0); // refused
    a.SetEntry(-1, 99.0);
    EXPECT_EQ(a.GetEntry(8), 10.0);

    Matrix3 s;
    s.SetScale(2, 3, 4);
    const Matrix3 p = a * s; // columns scaled
    // Row 0 is (1, 2, 3), and times (2, 3, 4) that gives (2, 6, 12).
    EXPECT_EQ(p[0], XyzVector(2, 6, 12));
    EXPECT_EQ(p[2], XyzVector(14, 24, 40));

    Matrix3 inv;
    inv.SetInverse(a);
    const Matrix3 id = inv * a;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(id.GetEntry(i), i % 4 == 0 ? 1.0 : 0.0, 1e-12);
    // In place inversion and self-multiplication use the old values.
    Matrix3 self = a;
    self.SetInverse(self);
    EXPECT_EQ(self, inv);
    Matrix3 sq = a;
    sq *= sq;
    EXPECT_EQ(sq, a * Matrix3(a));
}

TEST(Matrix3Test, SingularInverseIsNotFinite)
{
    Matrix3 m;
    // The zero scale makes the determinant 0. SetInverse reports nothing here, so a caller can
    // tell only by checking the entries.
    m.SetScale(1, 0, 1);
    Matrix3 inv;
    inv.SetInverse(m);
    bool anyNonFinite = false;
    for (int i = 0; i < 9; ++i)
        anyNonFinite |= !std::isfinite(inv.GetEntry(i));
    EXPECT_TRUE(anyNonFinite);
}

TEST(MacAddressTest, ParseAndPrint)
{
    MacAddress m;
    EXPECT_TRUE(m.Parse("00:1a:2B:3c:4D:5e"));
    const uint8_t want[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    uint8_t got[6];
    m.CopyTo(got);
    EXPECT_EQ(0, memcmp(want, got, 6));
    EXPECT_EQ(m.ToString(), "00:1A:2B:3C:4D:5E");
    MacAddress n;
    n.Set(want);
    EXPECT_EQ(m, n);
}

class MacParseRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(MacParseRejects, Invalid)
{
    MacAddress m;
    const uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    // Starts from a valid address, so the test also shows that a failed Parse discards the old
    // one.
    m.Set(b);
    EXPECT_FALSE(m.Parse(GetParam()));
    EXPECT_FALSE(m.IsValid());
    EXPECT_EQ(m.ToString(), "XX:XX:XX:XX:XX:XX");
}

// The forms with 0x, a leading blank or a plus sign would pass a strtoul style conversion; here
// each byte needs exactly two hex digits.
INSTANTIATE_TEST_SUITE_P(Texts, MacParseRejects,
                         ::testing::Values("00-1A-2B-3C-4D-5E", "001A2B3C4D5E", "00:1A:2B:3C:4D:5",
                                           "00:1A:2B:3C:4D:5E:", "0x:1A:2B:3C:4D:5E", " 1:1A:2B:3C:4D:5E",
                                           "+1:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5G", ""));

TEST(MacAddressTest, InvalidNeverEqual)
{
    MacAddress a;
    // An address that is not set differs even from itself, as a NaN does, so a search by equality
    // never finds one.
    EXPECT_FALSE(a == a);
    MacAddress b;
    EXPECT_NE(a, b);
    const uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
    b.Set(bytes);
    EXPECT_FALSE(a == b); // same bytes, a not valid
    b.Clear();
    EXPECT_FALSE(b.IsValid());
}

class FixedText : public ErrorTextSource {
public:
    std::string Text(const Error_t& e) const override
    {
        return e.GetCode() == -100 ? "user break" : "other " + std::to_string(e.GetDetail());
    }
};

TEST(ErrorTest, ValueTextAndClassification)
{
    const Error_t e = Error_t(-105).SetDetail(0x5);
    EXPECT_EQ(e.GetCode(), -105);
    EXPECT_EQ(e.GetDetail(), 5);
    EXPECT_EQ(Error_t(-100).GetDetail(), 0);
    EXPECT_EQ(Error_t(-1066).GetText(), "unknown system error #-1066");
    FixedText text;
    // The source is a local object behind a static pointer, so it must be unset before this test
    // returns.
    Error_t::SetTextSource(&text);
    EXPECT_EQ(Error_t(-100).GetText(), "user break");
    EXPECT_EQ(e.GetText(), "other 5");
    Error_t::SetTextSource(nullptr);
    EXPECT_EQ(Error_t(5).GetText(), "unknown system error #5");

    // Tests both ends of the range, -100 and -107, and below their direct neighbours outside it,
    // -99 and -108.
    for (int c : {-100, -103, -107})
        EXPECT_TRUE(Error_t::IsMachineStop(c)) << c;
    for (int c : {-99, -108, -110, 0})
        EXPECT_FALSE(Error_t::IsMachineStop(c)) << c;
    // The number is subtracted from -200, so 7 gives -207.
    EXPECT_EQ(Error_t::SafetyCircuitCode(0), -200);
    EXPECT_EQ(Error_t::SafetyCircuitCode(7), -207);
}

} // namespace
