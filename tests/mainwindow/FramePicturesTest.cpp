/*
 * Checks the drawn jog and status pictures pixel by pixel, and that the main window puts the right
 * jog pictures on its buttons. The first two tests draw each picture by index, require a minimum
 * of ink and compare it with those before it, so two indexes cannot share a drawing. The last one
 * builds a real frame per orientation and compares its bitmaps with fresh drawings. Some images
 * are also saved for viewing by eye.
 */
#include "mainwindow/JogArrows.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/JogPictures.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "widgets/gui/StatusPictures.h"

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/statbmp.h>

#include <string>
#include <vector>

namespace {

// Pixels drawn in a colour other than the background.
int InkedPixels(const wxImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Without an alpha channel every pixel counts as visible; with one, it must be more
            // than half opaque.
            const bool visible = !image.HasAlpha() || image.GetAlpha(x, y) > 128;
            // All three channels must exceed 240, so a near-white 250, 250, 250 is background,
            // while a pale red 255, 200, 200 counts as ink.
            const bool white = image.GetRed(x, y) > 240 && image.GetGreen(x, y) > 240 && image.GetBlue(x, y) > 240;
            inked += visible && !white ? 1 : 0;
        }
    return inked;
}

class FramePicturesTest : public GuiTest {};

TEST_F(FramePicturesTest, EveryJogPictureIsItsOwnOnWhite)
{
    std::vector<wxImage> images;
    for (int i = 0; i < JogPictures::Count; ++i) {
        const wxImage image = JogPictures::Draw(i).ConvertToImage();
        ASSERT_EQ(image.GetSize(), wxSize(32, 32)) << i;
        EXPECT_EQ(image.GetRed(0, 0), 255) << "white background, picture " << i;
        EXPECT_GT(InkedPixels(image), 20) << "picture " << i;
        // Comparing only with earlier pictures covers each pair once: picture 3 is checked against
        // 0, 1 and 2.
        for (size_t j = 0; j < images.size(); ++j)
            EXPECT_FALSE(SameImage(image, images[j])) << "pictures " << j << " and " << i;
        images.push_back(image);
    }
    // All of them side by side, three times their size.
    wxImage sheet(JogPictures::Count * 34, 34);
    // Each 32-pixel picture sits in a 34-pixel cell with a margin of 1, so picture 2 starts at x =
    // 69. The grey fill keeps the white backgrounds apart.
    sheet.SetRGB(wxRect(0, 0, sheet.GetWidth(), 34), 200, 200, 200);
    for (int i = 0; i < JogPictures::Count; ++i)
        sheet.Paste(images[static_cast<size_t>(i)], i * 34 + 1, 1);
    SaveImage(sheet.Scale(sheet.GetWidth() * 3, sheet.GetHeight() * 3), "mainwindow_jog_picture_sheet");
    // Count is one past the last index and must give an invalid bitmap.
    EXPECT_FALSE(JogPictures::Draw(JogPictures::Count).IsOk());
    EXPECT_EQ(JogPictures::Draw(JogPictures::UpPlus, 24).GetSize(), wxSize(24, 24));
}

TEST_F(FramePicturesTest, StatusPicturesAreDrawnAndDiffer)
{
    using Picture = GuiWidgets::Picture;
    std::vector<wxImage> images;
    for (int i = 0; i < GuiWidgets::PictureCount; ++i) {
        const auto picture = static_cast<Picture>(i);
        const wxImage image = StatusPictures::Draw(picture).ConvertToImage();
        // Attention and Empty are drawn at 32 pixels, the others at 64.
        const int size = picture == Picture::Attention || picture == Picture::Empty ? 32 : 64;
        EXPECT_EQ(image.GetSize(), wxSize(size, size)) << i;
        // Empty must have no ink at all, so it skips the minimum below and stays out of the
        // comparison list.
        if (picture == Picture::Empty) {
            EXPECT_EQ(InkedPixels(image), 0);
            continue;
        }
        EXPECT_GT(InkedPixels(image), 100) << i;
        for (size_t j = 0; j < images.size(); ++j)
            EXPECT_FALSE(SameImage(image, images[j])) << "pictures " << j << " and " << i;
        images.push_back(image);
    }
    SaveImage(StatusPictures::Draw(Picture::Ready).ConvertToImage(), "mainwindow_status_ready");
}

TEST_F(FramePicturesTest, StraightJogArrowsFollowTheOrientationOfTheXyPlane)
{
    for (int orient : {0, 2}) {
        SCOPED_TRACE(orient);
        // The orientation is set before the frame is constructed, so each pass tests a frame built
        // with it.
        Context().Settings().EditAxisParameters([orient](AxisParameters& p) { p.OrientXY = orient; });
        auto* frame = new Dodizor2Frame(nullptr);
        frame->Show();
        frame->Notebook()->SetSelection(1);
        FlushGui(frame);
        const JogArrows::Straight arrows = JogArrows::ForOrientation(orient);
        // The four X and Y arrows come from the orientation; the last three pictures are the same
        // in both passes.
        const std::pair<const char*, int> expected[] = {{"ID_JOGXUP", arrows.xPlus},
                                                        {"ID_JOGYUP", arrows.yPlus},
                                                        {"ID_JOGXDOWN", arrows.xMinus},
                                                        {"ID_JOGYDOWN", arrows.yMinus},
                                                        {"ID_JOGZUP", JogPictures::UpPlus},
                                                        {"ID_JOGACW", JogPictures::CwMinus},
                                                        {"ID_XUPYUP", JogPictures::DiagonalUpRight}};
        for (const auto& [name, picture] : expected) {
            auto* button = dynamic_cast<wxBitmapButton*>(wxWindow::FindWindowByName(name, frame));
            // The cast gives null both for a missing window and for one of another class, so the
            // test stops before using it.
            ASSERT_NE(button, nullptr) << name;
            const wxImage shown = button->GetBitmap().ConvertToImage();
            // The expected picture is drawn at the width the button shows, so the check does not
            // depend on a fixed button size.
            EXPECT_TRUE(SameImage(shown, JogPictures::Draw(picture, shown.GetWidth()).ConvertToImage())) << name;
        }
        auto* centre = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("ID_STATICBITMAP6", frame));
        ASSERT_NE(centre, nullptr);
        const wxImage cross = centre->GetBitmap().ConvertToImage();
        EXPECT_TRUE(
            SameImage(cross, JogPictures::Draw(JogArrows::CentreCross(orient), cross.GetWidth()).ConvertToImage()));
        if (orient == 0) {
            EXPECT_TRUE(SaveScreenshot(frame, "mainwindow_jog_pictures").IsOk());
        }
        // wxWidgets defers the deletion of a top-level window, so pending events are flushed
        // before the next pass builds its own frame.
        frame->Destroy();
        FlushGui();
    }
}

} // namespace
