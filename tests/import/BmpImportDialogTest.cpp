// The bitmap import dialog on screen: defaults, the work feed's limit from
// the machine, the angle field's range, crop dragged in the preview both
// ways, the monochrome colour pick, the undo stack and the size rules.
#include "import/gui/BMP_Import.h"
#include "import/gui/BitmapWindows.h"
#include "import/gui/ImageParser.h"
#include "support/gui/NamedControls.h"

#include "foundation/FakeClock.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>
#include <vector>

namespace {

using NamedControls::Find;
using NamedControls::Text;

// Left half red, right half blue, a green square in the top-left quarter.
wxImage DialogPicture(int w, int h)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x < w / 4 && y < h / 4)
                image.SetRGB(x, y, 0, 255, 0);
            else if (x < w / 2)
                image.SetRGB(x, y, 255, 0, 0);
            else
                image.SetRGB(x, y, 0, 0, 255);
        }
    return image;
}

void Press(wxWindow& top, const char* name)
{
    auto* b = Find<wxButton>(top, name);
    ASSERT_NE(b, nullptr);
    GuiAct::Press(top, b->GetId());
}

void Mouse(wxWindow& w, wxEventType type, int x, int y)
{
    wxMouseEvent e(type);
    e.SetEventObject(&w);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = type != wxEVT_LEFT_UP;
    w.ProcessWindowEvent(e);
}

void Drag(wxWindow& w, int x0, int y0, int x1, int y1)
{
    Mouse(w, wxEVT_LEFT_DOWN, x0, y0);
    Mouse(w, wxEVT_MOTION, (x0 + x1) / 2, (y0 + y1) / 2);
    Mouse(w, wxEVT_MOTION, x1, y1);
    Mouse(w, wxEVT_LEFT_UP, x1, y1);
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

class BmpImportDialog : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_folder.Create("bmp-dialog-"));
        m_path = m_folder.Path() + "/GuiSettings.txt";
        std::ofstream(m_path) << "Other=1\r\n";
        ASSERT_TRUE(m_file.Open(m_path));
    }

    TempFolder m_folder;
    std::string m_path;
    ParaFile m_file;
};

TEST_F(BmpImportDialog, DefaultsTitleAndFeedLimitFromTheFastestAxis)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        for (auto& a : p.Axis)
            a.MaxVelocity = 50;
        p.Axis[1].MaxVelocity = 100;
    });
    BMP_Import dialog(Frame(), DialogPicture(300, 200), m_file);
    dialog.Show();
    FlushGui(&dialog);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Dodizor2 Bitmap Import Filter");
    struct Row {
        const char* name;
        const char* text;
    } rows[] = {{"ID_TEXTCTRL31", "150.0"}, {"ID_TEXTCTRL33", "100.0"},  {"ID_TEXTCTRL34", "0.0"},
                {"ID_TEXTCTRL35", "100.0"}, {"ID_TEXTCTRL3", "2.0"},     {"ID_TEXTCTRL5", "1.0"},
                {"ID_TEXTCTRL24", "0.25"},  {"ID_TEXTCTRL32", "2500.0"}, {"ID_TEXTCTRL2", "1.25"},
                {"ID_TEXTCTRL4", "2.0"},    {"ID_TEXTCTRL21", "90"},     {"ID_TEXTCTRL28", "300"},
                {"ID_TEXTCTRL30", "200"}};
    for (const Row& r : rows)
        EXPECT_EQ(Text(dialog, r.name), r.text) << r.name;
    EXPECT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX8")->GetValue());
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX1")->GetValue());
    EXPECT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX9")->GetValue());
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE1")->GetSelection(), 0);
    EXPECT_EQ(Find<wxChoice>(dialog, "ID_CHOICE2")->GetSelection(), 0);
    EXPECT_FALSE(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL28")->IsEnabled());
    EXPECT_FALSE(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL1")->IsEnabled());
    EXPECT_TRUE(Find<wxButton>(dialog, "ID_BUTTON11")->IsEnabled());
    EXPECT_EQ(Find<wxButton>(dialog, "ID_BUTTON8")->GetLabel().utf8_string(), "Rot 90° CCW");

    // 100 mm/s is 6000 mm/min: "6001" and an angle of "400" are kept as
    // typed and refused at OK with their ranges; 6000 and -90 pass.
    auto* feed = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL32");
    auto* angle = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL21");
    const auto typeInto = [](wxTextCtrl* field, const wchar_t* keys) {
        field->ChangeValue("");
        for (const wchar_t* k = keys; *k; ++k)
            EXPECT_TRUE(GuiAct::Type(*field, *k));
    };
    std::vector<std::string> told;
    const auto answer = [&told](wxDialog& box) {
        const std::string message = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        told.push_back(message.substr(0, message.find('\n')));
    };
    typeInto(feed, L"6001");
    EXPECT_EQ(feed->GetValue().utf8_string(), "6001");
    Dialogs().Answer(dialog.GetTitle().utf8_string(), wxID_OK, answer);
    EXPECT_FALSE(dialog.Validate());
    typeInto(feed, L"6000");
    typeInto(angle, L"400");
    Dialogs().Answer(dialog.GetTitle().utf8_string(), wxID_OK, answer);
    EXPECT_FALSE(dialog.Validate());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("\"6001\" is outside the range 1.0 to 6000.0."), std::string::npos) << told[0];
    EXPECT_NE(told[1].find("\"400\" is outside the range -360.0 to 360.0."), std::string::npos) << told[1];
    typeInto(angle, L"-90");
    EXPECT_TRUE(dialog.Validate());
    // A negative angle turns nothing: no new picture on the stack.
    Press(dialog, "ID_BUTTON5");
    EXPECT_EQ(dialog.StackIndex(), 0);

    const wxImage shot = SaveScreenshot(&dialog, "BmpImportDialog_defaults");
    // The preview shows the picture: red on its left, blue on its right.
    const wxRect preview = dialog.Preview().GetScreenRect();
    const wxPoint origin = dialog.GetScreenPosition();
    const int px = preview.x - origin.x, py = preview.y - origin.y;
    const double scale = dialog.PreviewScale();
    const auto at = [scale](int pixel) { return static_cast<int>(pixel * scale); };
    EXPECT_GT(ShareNear(shot, wxRect(px + at(100), py + at(120), 30, 30), *wxRED), 0.8);
    EXPECT_GT(ShareNear(shot, wxRect(px + at(200), py + at(120), 30, 30), *wxBLUE), 0.8);
    dialog.Hide();
}

// The preview fills its area with the picture, small or large, from the
// first showing on and after the dialog is made larger.
TEST_F(BmpImportDialog, ThePreviewFitsThePictureToItsArea)
{
    for (const wxSize picture : {wxSize(60, 40), wxSize(2000, 1600)}) {
        SCOPED_TRACE(picture.x);
        BMP_Import dialog(Frame(), DialogPicture(picture.x, picture.y), m_file);
        dialog.Show();
        FlushGui(&dialog);
        for (int grow : {0, 150}) {
            SCOPED_TRACE(grow);
            dialog.SetSize(dialog.GetSize() + wxSize(grow, grow));
            FlushGui(&dialog);
            const wxSize area = dialog.Preview().GetClientSize();
            const wxImage& shown = dialog.Preview().ShownImage();
            EXPECT_LE(shown.GetWidth(), area.x);
            EXPECT_LE(shown.GetHeight(), area.y);
            EXPECT_TRUE(shown.GetWidth() >= area.x - 1 || shown.GetHeight() >= area.y - 1)
                << shown.GetWidth() << " x " << shown.GetHeight() << " in " << area.x << " x " << area.y;
        }
        dialog.Hide();
    }
}

TEST_F(BmpImportDialog, CropDraggedEitherWayGivesTheSamePicture)
{
    BMP_Import dialog(Frame(), DialogPicture(2000, 1600), m_file);
    dialog.Show();
    FlushGui(&dialog);
    const double scale = dialog.PreviewScale();
    ASSERT_LT(scale, 1.0); // the large picture is shrunk to fit
    BitmapWindows& preview = dialog.Preview();
    EXPECT_EQ(preview.ShownImage().GetWidth(), static_cast<int>(scale * 2000));

    Dialogs().Answer("Crop Image", wxID_OK);
    Press(dialog, "ID_BUTTON15");
    // While dragging, the outline follows the mouse over the picture.
    Mouse(preview, wxEVT_LEFT_DOWN, 10, 20);
    Mouse(preview, wxEVT_MOTION, 60, 50);
    FlushGui(&dialog);
    const wxImage dragging = SaveScreenshot(&dialog, "BmpImportDialog_crop_drag");
    const wxPoint at = preview.GetScreenPosition() - dialog.GetScreenPosition();
    EXPECT_GT(ShareNear(dragging, wxRect(at.x + 15, at.y + 20, 40, 1), *wxBLACK, 60), 0.8);
    EXPECT_LT(ShareNear(dragging, wxRect(at.x + 15, at.y + 30, 40, 1), *wxBLACK, 60), 0.2);
    EXPECT_EQ(dialog.StackIndex(), 0); // nothing until the release
    Mouse(preview, wxEVT_LEFT_UP, 60, 50);
    ASSERT_EQ(dialog.StackIndex(), 1);
    const wxImage down = dialog.CurrentImage();
    EXPECT_EQ(down.GetWidth(), static_cast<int>(60 / scale) - static_cast<int>(10 / scale) + 1);
    EXPECT_EQ(down.GetHeight(), static_cast<int>(50 / scale) - static_cast<int>(20 / scale) + 1);
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL28"), std::to_string(down.GetWidth()));

    Press(dialog, "ID_BUTTON11");
    ASSERT_EQ(dialog.StackIndex(), 0);
    Dialogs().Answer("Crop Image", wxID_OK);
    Press(dialog, "ID_BUTTON15");
    Drag(preview, 60, 50, 10, 20);
    EXPECT_TRUE(SamePixels(dialog.CurrentImage(), down));

    // Beyond the picture the rectangle is cut at its last column and row.
    const wxImage cropped = dialog.CurrentImage();
    // The smaller picture is shown with a scale of its own.
    const double after = dialog.PreviewScale();
    Dialogs().Answer("Crop Image", wxID_OK);
    Press(dialog, "ID_BUTTON15");
    Drag(preview, 5, 5, 5000, 5000);
    EXPECT_EQ(dialog.CurrentImage().GetWidth(), cropped.GetWidth() - static_cast<int>(5 * (1 / after)));
    EXPECT_EQ(dialog.CurrentImage().GetHeight(), cropped.GetHeight() - static_cast<int>(5 * (1 / after)));
    // A plain click, not armed: no new picture.
    Mouse(preview, wxEVT_LEFT_DOWN, 3, 3);
    Mouse(preview, wxEVT_LEFT_UP, 3, 3);
    EXPECT_EQ(dialog.StackIndex(), 2);
    dialog.Hide();
}

TEST_F(BmpImportDialog, MonochromeKeepsOnlyThePickedColourWhite)
{
    BMP_Import dialog(Frame(), DialogPicture(200, 100), m_file);
    dialog.Show();
    FlushGui(&dialog);
    struct Row {
        int x, y;
        unsigned char red, blue; // at (60, 50) and (150, 50) afterwards
    } rows[] = {{60, 50, 255, 0}, {150, 50, 0, 255}, {900, 900, 0, 0}};
    // The preview shows the picture scaled: a click on the pixel's place.
    const double scale = dialog.PreviewScale();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        const int x = static_cast<int>((r.x + 0.5) * scale), y = static_cast<int>((r.y + 0.5) * scale);
        Dialogs().Answer("Convert to Monochrome", wxID_OK);
        Press(dialog, "ID_BUTTON13");
        Mouse(dialog.Preview(), wxEVT_LEFT_DOWN, x, y);
        Mouse(dialog.Preview(), wxEVT_LEFT_UP, x, y);
        const wxImage mono = dialog.CurrentImage();
        EXPECT_EQ(mono.GetRed(60, 50), r.red);
        EXPECT_EQ(mono.GetBlue(150, 50), r.blue);
        EXPECT_EQ(mono.GetGreen(10, 10), 0); // the green square is never the pick
        Press(dialog, "ID_BUTTON11");
    }
    // A click outside the shown picture picks black: nothing was black here.
    dialog.Hide();
}

TEST_F(BmpImportDialog, SixEditsFiveUndosThenTheLoadedPictureBack)
{
    const wxImage loaded = DialogPicture(40, 20);
    BMP_Import dialog(Frame(), loaded, m_file);
    const char* edits[] = {"ID_BUTTON9", "ID_BUTTON6", "ID_BUTTON7", "ID_BUTTON16", "ID_BUTTON10", "ID_BUTTON14"};
    for (const char* e : edits)
        Press(dialog, e);
    EXPECT_EQ(dialog.StackIndex(), 5);
    for (int i = 0; i < 5; ++i)
        Press(dialog, "ID_BUTTON11");
    // Edit 1 (turned clockwise) is now the bottom of the stack.
    EXPECT_EQ(dialog.StackIndex(), 0);
    EXPECT_EQ(dialog.CurrentImage().GetWidth(), 20);
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL28"), "20");
    Dialogs().Answer("Undo", wxID_OK);
    Press(dialog, "ID_BUTTON11");
    EXPECT_TRUE(SamePixels(dialog.CurrentImage(), loaded));
    EXPECT_FALSE(Find<wxButton>(dialog, "ID_BUTTON11")->IsEnabled());
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL28"), "40");
}

TEST_F(BmpImportDialog, FreeRotationAndInvert)
{
    BMP_Import dialog(Frame(), DialogPicture(40, 20), m_file);
    auto* angle = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL21");
    const auto typeAngle = [angle](const char* keys) {
        angle->Clear();
        for (const char* k = keys; *k; ++k)
            GuiAct::Type(*angle, static_cast<wchar_t>(*k));
    };
    // An angle outside the field's range is refused as OK would refuse it,
    // naming the field: nothing turns.
    typeAngle("450");
    std::string told;
    Dialogs().Answer(dialog.GetTitle().utf8_string(), wxID_OK, [&told](wxDialog& box) {
        told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    Press(dialog, "ID_BUTTON5");
    EXPECT_EQ(told.substr(0, told.find('\n')), "\"Rotate\": \"450\" is outside the range -360.0 to 360.0.");
    EXPECT_EQ(dialog.StackIndex(), 0);
    EXPECT_EQ(dialog.CurrentImage().GetWidth(), 40);
    // 90 degrees (a blank after them) turn a quarter through the free rotation.
    typeAngle("90 ");
    Press(dialog, "ID_BUTTON5");
    EXPECT_EQ(dialog.StackIndex(), 1);
    // The bounding box of a turn by the single-precision pi is a little larger.
    EXPECT_NEAR(dialog.CurrentImage().GetWidth(), 20, 4);
    EXPECT_NEAR(dialog.CurrentImage().GetHeight(), 40, 4);
    typeAngle("30");
    Press(dialog, "ID_BUTTON5");
    EXPECT_GT(dialog.CurrentImage().GetWidth(), 20); // turned off the axes the picture grows
    Press(dialog, "ID_BUTTON11");
    Press(dialog, "ID_BUTTON11");
    Press(dialog, "ID_BUTTON16");
    EXPECT_EQ(dialog.CurrentImage().GetRed(30, 10), 255); // blue became yellow
    EXPECT_EQ(dialog.CurrentImage().GetBlue(30, 10), 0);
}

TEST_F(BmpImportDialog, SizeFollowsAspectAndResolution)
{
    wxImage image = DialogPicture(300, 200);
    image.SetOption(wxIMAGE_OPTION_RESOLUTIONX, 300);
    image.SetOption(wxIMAGE_OPTION_RESOLUTIONY, 150);
    image.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_INCHES);
    BMP_Import dialog(Frame(), image, m_file);
    auto* width = Find<wxTextCtrl>(dialog, "ID_TEXTCTRL31");
    width->SetValue("90");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL33"), "60.0");
    GuiAct::Enter(*width);
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL33"), "60.0");
    width->SetValue("9x"); // no number: the height stays
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL33"), "60.0");

    auto* keep = Find<wxCheckBox>(dialog, "ID_CHECKBOX8");
    GuiAct::Check(*keep, false);
    auto* original = Find<wxCheckBox>(dialog, "ID_CHECKBOX1");
    GuiAct::Check(*original, true);
    // Without the aspect the Y resolution gives the height, then the box shows set.
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL31"), "25.4");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL33"), "33.87");
    EXPECT_FALSE(width->IsEnabled());
    EXPECT_TRUE(keep->GetValue());
    EXPECT_FALSE(keep->IsEnabled());
    const BmpSettings s = dialog.Settings();
    EXPECT_DOUBLE_EQ(s.workpieceX, 25.4);
    EXPECT_TRUE(s.useOriginalSize);
    // The next recomputation follows the aspect.
    GuiAct::Check(*original, true);
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL33"), "16.93");
}

// A picture file of 300 x 200 pixels at 300 dots per inch, as the import
// loads it: after an edit "Original size" still takes the file's resolution.
TEST_F(BmpImportDialog, EditsKeepTheResolutionOfThePictureFile)
{
    FakeClock clock;
    ImageParser parser(std::string(DZ_TEST_DATA_DIR) + "/pictures/resolution_300dpi.png", m_file, clock);
    ASSERT_EQ(parser.CheckFile(), 100);
    struct Case {
        const char* button;
        int dragX, dragY; // crop corner, when the edit is a crop
        const char* width;
        const char* height;
    };
    const Case cases[] = {
        {"ID_BUTTON9", 0, 0, "16.93", "25.4"}, // a quarter turn: 200 x 300 pixels
        {"ID_BUTTON8", 0, 0, "16.93", "25.4"},    {"ID_BUTTON10", 0, 0, "25.4", "16.93"},
        {"ID_BUTTON6", 0, 0, "25.4", "16.93"},    {"ID_BUTTON7", 0, 0, "25.4", "16.93"},
        {"ID_BUTTON15", 149, 99, "12.7", "8.47"}, // 150 x 100 pixels
        {"ID_BUTTON5", 0, 0, nullptr, nullptr},   // turned by the angle: the toolkit's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        BMP_Import dialog(Frame(), parser.Image(), m_file);
        dialog.Show();
        FlushGui(&dialog);
        if (c.dragX > 0) {
            // The window's point inside the picture's pixel at the corner.
            const double scale = dialog.PreviewScale();
            Dialogs().Answer("Crop Image", wxID_OK);
            Press(dialog, c.button);
            Drag(dialog.Preview(), 0, 0, static_cast<int>((c.dragX + 0.5) * scale),
                 static_cast<int>((c.dragY + 0.5) * scale));
        } else {
            Press(dialog, c.button);
        }
        ASSERT_EQ(dialog.StackIndex(), 1);
        GuiAct::Check(*Find<wxCheckBox>(dialog, "ID_CHECKBOX1"), true);
        if (c.width != nullptr) {
            EXPECT_EQ(Text(dialog, "ID_TEXTCTRL31"), c.width);
            EXPECT_EQ(Text(dialog, "ID_TEXTCTRL33"), c.height);
        }
        EXPECT_FALSE(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL31")->IsEnabled());
        EXPECT_FALSE(Find<wxStaticText>(dialog, "ID_STATICTEXT_NORESOLUTION")->IsShown());
        dialog.Hide();
    }
}

TEST_F(BmpImportDialog, DelayFollowsTheFeedAndTheResetButtonsRestore)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        for (int i = 0; i < 3; ++i)
            p.Axis[i].WorkAcceler = 1000;
    });
    BMP_Import dialog(Frame(), DialogPicture(300, 200), m_file);
    // 15 ms at 2500 mm/min: 0.625 mm offset, shown twice; 7.5 ms cover 0.3125 mm
    // (a hair below in binary, so the three decimals round down).
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL2"), "1.25");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL39"), "0.312");
    Find<wxTextCtrl>(dialog, "ID_TEXTCTRL32")->SetValue("5000");
    // The delay stays a time: the shown distance doubles with the feed.
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL2"), "2.5");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL39"), "0.625");
    // Run-up 83.33² / 1000 / 2 = 3.47 plus the 1.25 offset, plus half a line.
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL1"), "4.85");
    EXPECT_DOUBLE_EQ(dialog.Settings().calibOffs, 15);

    ASSERT_TRUE(dialog.SaveSettings(m_file));
    Find<wxTextCtrl>(dialog, "ID_TEXTCTRL24")->SetValue("0.5");
    Press(dialog, "ID_BUTTON2"); // default values
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL32"), "2500.0");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL24"), "0.25");
    Press(dialog, "ID_BUTTON1"); // last saved
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL32"), "5000.0");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL2"), "2.5");
}

} // namespace
