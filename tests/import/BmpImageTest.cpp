// Picture edits, the undo stack, the workpiece-size rules and the stored settings.
#include "import/BmpImageOps.h"
#include "import/BmpImageStack.h"
#include "import/BmpSettings.h"

#include "parameters/ParaFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// 3 × 2, every pixel different; row 0 is the bottom.
GreyRaster Sample()
{
    // Each value is 10 × (y × 3 + x), so a wrong pixel in a failing check tells which position it
    // came from.
    GreyRaster r(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            r.At(x, y) = static_cast<std::uint8_t>(10 * (y * 3 + x));
    return r;
}

GreyRaster Marked(int mark)
{
    // A single pixel is enough to tell the stack's pictures apart: its grey is the number of the
    // edit.
    return GreyRaster(1, 1, static_cast<std::uint8_t>(mark));
}

TEST(BmpImage, EditsMovePixelsWhereExpected)
{
    const GreyRaster s = Sample(); // bottom row 0 10 20, top row 30 40 50
    // A quarter turn swaps the sides, so 3 × 2 becomes 2 × 3. The bottom row 0 10 20 ends up as
    // the left column, read from the top.
    const GreyRaster cw = BmpImageOps::Rotate90(s, true);
    ASSERT_EQ(cw.width, 2);
    ASSERT_EQ(cw.height, 3);
    // Turned clockwise the top-left pixel (30) goes to the top right.
    EXPECT_EQ(cw.At(1, 2), 30);
    EXPECT_EQ(cw.At(0, 2), 0);
    EXPECT_EQ(cw.At(0, 0), 20);
    const GreyRaster ccw = BmpImageOps::Rotate90(s, false);
    // Turned counter-clockwise the top-right pixel (50) goes to the top left.
    EXPECT_EQ(ccw.At(0, 2), 50);
    EXPECT_EQ(ccw.At(1, 2), 20);
    EXPECT_EQ(ccw.At(0, 0), 30);
    // Turning there and back must restore every pixel, which also covers the positions not checked
    // one by one.
    EXPECT_EQ(BmpImageOps::Rotate90(cw, false).pixels, s.pixels);
    EXPECT_EQ(BmpImageOps::Rotate180(s).At(0, 0), 50);
    // True swaps left and right, bringing 20 to the bottom left; false swaps top and bottom,
    // bringing 30 there.
    EXPECT_EQ(BmpImageOps::Mirror(s, true).At(0, 0), 20);
    EXPECT_EQ(BmpImageOps::Mirror(s, false).At(0, 0), 30);
    EXPECT_EQ(BmpImageOps::Invert(s).At(2, 1), 205);
    // The grey passed in becomes white, here the 40 at (1, 1), and the 0 in the corner comes out
    // black.
    const GreyRaster mono = BmpImageOps::Mono(s, 40);
    EXPECT_EQ(mono.At(1, 1), 255);
    EXPECT_EQ(mono.At(0, 0), 0);
}

TEST(BmpImage, CropEitherWayAndCutAtTheEdge)
{
    const GreyRaster s = Sample();
    // Corners count from the top: (1, 0) is the pixel 40.
    const GreyRaster down = BmpImageOps::Crop(s, 1, 0, 2, 1);
    const GreyRaster up = BmpImageOps::Crop(s, 2, 1, 1, 0);
    EXPECT_EQ(down.pixels, up.pixels);
    ASSERT_EQ(down.width, 2);
    EXPECT_EQ(down.At(0, 1), 40);
    EXPECT_EQ(down.At(1, 0), 20);
    // Corners past the picture are cut to its last column and row, here (2, 1), giving the same
    // crop as before.
    const GreyRaster beyond = BmpImageOps::Crop(s, 1, 0, 900, 700);
    EXPECT_EQ(beyond.pixels, down.pixels);
}

TEST(BmpImage, SixEditsFiveUndosThenTheQuestion)
{
    // The stack holds six pictures. The loaded one takes the first place, so the sixth edit pushes
    // it out and the index stops at 5.
    BmpImageStack stack(Marked(100));
    EXPECT_FALSE(stack.CanUndo());
    for (int edit = 1; edit <= 6; ++edit)
        stack.Push(Marked(edit));
    EXPECT_EQ(stack.Index(), 5);
    EXPECT_EQ(stack.Current().At(0, 0), 6);
    for (int undo = 1; undo <= 5; ++undo)
        EXPECT_EQ(stack.Undo(), BmpImageStack<>::UndoResult::Stepped);
    // The loaded picture has left the stack: edit 1 is at the bottom.
    EXPECT_EQ(stack.Index(), 0);
    EXPECT_EQ(stack.Current().At(0, 0), 1);
    // At the bottom Undo changes nothing by itself but tells the caller to ask. CanUndo is false
    // from then on, even before the answer.
    EXPECT_EQ(stack.Undo(), BmpImageStack<>::UndoResult::AskRestore);
    EXPECT_FALSE(stack.CanUndo());
    // The loaded picture is still available although it has left the stack, and after restoring it
    // there is nothing more to undo.
    stack.RestoreLoaded();
    EXPECT_EQ(stack.Current().At(0, 0), 100);
    EXPECT_EQ(stack.Undo(), BmpImageStack<>::UndoResult::Nothing);
}

TEST(BmpImage, SizeFromResolution)
{
    // Unit 1 is inches and 2 is centimetres: 200 pixels at 300 per inch are 200 / 300 × 25.4 =
    // 16.93 mm, rounded to two decimals. With the aspect kept, the Y resolution of 150 is ignored;
    // without it the height is 33.87. An unknown unit or a zero resolution is refused.
    struct Row {
        int resX, resY, unit;
        bool keepAspect;
        bool ok;
        double width, height;
    } rows[] = {
        {300, 300, 1, true, true, 25.4, 16.93},  {300, 150, 1, true, true, 25.4, 16.93},
        {300, 150, 1, false, true, 25.4, 33.87}, {300, 300, 2, false, true, 10, 6.67},
        {300, 300, 3, true, false, 0, 0},        {0, 300, 1, true, false, 0, 0},
    };
    for (const Row& r : rows) {
        // A fresh size for each row keeps an earlier result from showing up where a refused row
        // must read 0.
        BmpImageOps::Size size;
        EXPECT_EQ(BmpImageOps::OriginalSize(300, 200, r.resX, r.resY, r.unit, r.keepAspect, size), r.ok);
        EXPECT_DOUBLE_EQ(size.width, r.width) << r.resX << "/" << r.resY;
        EXPECT_DOUBLE_EQ(size.height, r.height) << r.resX << "/" << r.resY;
    }
    // The box shows set afterwards, so the next recomputation follows the aspect.
    EXPECT_DOUBLE_EQ(BmpImageOps::AspectHeight(25.4, 300, 200), 16.93);
}

TEST(BmpImage, SettingsRoundTripAndMissingKeysKeepDefaults)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("bmp-settings-"));
    const std::string path = folder.Path() + "/GuiSettings.txt";
    BmpSettings s;
    s.workpieceX = 210.5;
    s.keepAspect = false;
    s.gamma = 1.8;
    s.scanDir = BmpSettings::Diagonal;
    s.bidirectional = false;
    {
        // The inner scope ends this object before the same path is opened again, so the values
        // below are read from the file.
        ParaFile f;
        f.Create(path);
        ASSERT_TRUE(s.Save(f));
    }
    ParaFile f;
    ASSERT_TRUE(f.Open(path));
    // Stands for a settings file that lacks this key.
    f.RemoveKey("BMP_workFeed");
    BmpSettings back;
    // 1234 is neither the default nor the saved feed, so finding it after Load proves that a
    // missing key leaves the member as it was.
    back.workFeed = 1234;
    back.Load(f);
    EXPECT_EQ(back.workpieceX, 210.5);
    EXPECT_FALSE(back.keepAspect);
    EXPECT_EQ(back.gamma, 1.8);
    EXPECT_EQ(back.scanDir, BmpSettings::Diagonal);
    EXPECT_FALSE(back.bidirectional);
    EXPECT_EQ(back.workFeed, 1234);
    EXPECT_EQ(back.lineDist, 0.25);
}

} // namespace
