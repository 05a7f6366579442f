// Picking in the picture preview and the preview's pixel rules: window
// corners to image corners, the crop rectangle, scale and free rotation.
#include "import/BitmapPick.h"
#include "import/BmpImageOps.h"

#include <gtest/gtest.h>

namespace {

constexpr double SinglePi = 3.141592502593994;

TEST(BitmapPick, RectangleDragShowsOutlineAndEndsOnRelease)
{
    BitmapPick pick;
    EXPECT_FALSE(pick.Move(5, 5)); // nothing armed: no outline to move
    pick.Arm(true);
    pick.LeftDown(10, 20);
    EXPECT_TRUE(pick.ShowsOutline());
    EXPECT_TRUE(pick.Move(25, 30));
    EXPECT_EQ(pick.Second().x, 25);
    EXPECT_FALSE(pick.Done());
    pick.LeftUp(30, 41);
    EXPECT_TRUE(pick.Done());
    EXPECT_FALSE(pick.Picking());
    EXPECT_FALSE(pick.ShowsOutline());
    EXPECT_EQ(pick.First().x, 10);
    EXPECT_EQ(pick.First().y, 20);
    EXPECT_EQ(pick.Second().x, 30);
    EXPECT_EQ(pick.Second().y, 41);
    // Moving after the release no longer drags the outline.
    EXPECT_FALSE(pick.Move(1, 1));
    EXPECT_EQ(pick.Second().x, 30);
}

TEST(BitmapPick, ClickOutsidePickingSetsDoneButNoCorners)
{
    BitmapPick pick;
    pick.Arm(true);
    pick.LeftDown(3, 4);
    pick.LeftUp(6, 7);
    pick.Arm(false); // the colour pick: done cleared, no rectangle
    EXPECT_FALSE(pick.Done());
    pick.LeftDown(50, 60);
    EXPECT_FALSE(pick.ShowsOutline());
    EXPECT_FALSE(pick.Move(55, 65));
    pick.LeftUp(57, 66);
    EXPECT_TRUE(pick.Done());
    EXPECT_EQ(pick.Click().x, 57);
    EXPECT_EQ(pick.Click().y, 66);
    // The rectangle of the earlier crop stays as it was.
    EXPECT_EQ(pick.First().x, 3);
    EXPECT_EQ(pick.Second().y, 7);
}

TEST(BitmapPick, SelectionDividesByTheScale)
{
    BitmapPick pick;
    pick.Arm(true);
    pick.LeftDown(10, 20);
    pick.LeftUp(30, 41);
    BitmapPick::Point a, b;
    pick.Selection(0.5, a, b);
    EXPECT_EQ(a.x, 20);
    EXPECT_EQ(a.y, 40);
    EXPECT_EQ(b.x, 60);
    EXPECT_EQ(b.y, 82);
    pick.Selection(0.3, a, b); // truncated: 41 / 0.3 = 136.67
    EXPECT_EQ(b.y, 136);
    pick.Selection(0, a, b);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
}

// The picture fills its window one way and fits the other, small or large.
TEST(BitmapPreviewRules, ScaleFitsThePictureToTheWindow)
{
    struct Row {
        int ww, wh, iw, ih;
        double scale;
    } rows[] = {
        {400, 400, 100, 50, 4.0},  {400, 400, 1600, 800, 0.25}, {400, 400, 200, 800, 0.5}, {400, 300, 400, 300, 1.0},
        {400, 300, 800, 300, 0.5}, {400, 300, 0, 0, 1.0},       {400, 300, 40, 10, 10.0},  {0, 0, 40, 10, 1.0},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(BmpImageOps::PreviewScale(r.ww, r.wh, r.iw, r.ih), r.scale) << r.iw << "x" << r.ih;
}

TEST(BitmapPreviewRules, CropRectangleEitherWayCutAtTheEdge)
{
    const auto down = BmpImageOps::CropRect(100, 50, 10, 5, 40, 20);
    const auto up = BmpImageOps::CropRect(100, 50, 40, 20, 10, 5);
    EXPECT_EQ(down.left, up.left);
    EXPECT_EQ(down.top, up.top);
    EXPECT_EQ(down.width, 31);
    EXPECT_EQ(up.height, 16);
    const auto beyond = BmpImageOps::CropRect(100, 50, 90, 40, 900, 700);
    EXPECT_EQ(beyond.left, 90);
    EXPECT_EQ(beyond.width, 10);
    EXPECT_EQ(beyond.height, 10);
}

TEST(BitmapPreviewRules, FreeRotationAngle)
{
    struct Row {
        double degrees;
        bool turns;
        double effective;
    } rows[] = {{90, true, 90},     {450, true, 90}, {360, true, 360}, {720, true, 360},
                {30.5, true, 30.5}, {0, false, 0},   {-30, false, 0}};
    for (const Row& r : rows) {
        double radians = -1;
        EXPECT_EQ(BmpImageOps::RotationRadians(r.degrees, radians), r.turns) << r.degrees;
        if (r.turns) {
            EXPECT_DOUBLE_EQ(radians, r.effective / 180 * SinglePi) << r.degrees;
        }
    }
    // A huge angle comes back within one turn at once.
    double radians = 0;
    ASSERT_TRUE(BmpImageOps::RotationRadians(1e300, radians));
    EXPECT_GT(radians, 0);
    EXPECT_LE(radians, 2 * SinglePi);
}

} // namespace
