// Lamps, tiles, the image panel, the text field and the scroll bar, checked
// by state and by what is on the screen.

#include "widgets/LedPicture.h"
#include "widgets/gui/MyScroller.h"
#include "widgets/gui/TileToggleButton.h"
#include "widgets/gui/myTextCtrl.h"
#include "widgets/gui/wxImagePanel.h"
#include "widgets/gui/wxLed.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>

namespace {

// StateTable shows the order in which the wxLed constructor takes these: disabled, on, off. The
// three differ clearly, so a swapped pair shows up as a wrong colour.
const wxColour kGrey(128, 128, 128), kGreen(0, 200, 0), kRed(230, 0, 0);

// Reads the bitmap the lamp holds, not the screen, so no painting is needed first. Pixel (8, 8) is
// the middle of a 17 x 17 picture, whose pixels run from 0 to 16.
wxColour Centre(const wxLed& led)
{
    const wxImage image = led.GetPicture().ConvertToImage();
    return wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8));
}

using Led = GuiTest;

TEST_F(Led, PictureParsedByTheToolkitHasTheLampColourInTheMiddle)
{
    // The first colour is expected back at the corner (0, 0) and the second in the middle. The
    // left rim at (0, 8) is a fixed 0xC0 grey that neither argument supplies.
    const std::vector<std::string> lines = LedPicture::Lines("#EFEFEF", "#1E90FF");
    // The bitmap constructor wants an array of C strings. These pointers borrow from `lines`,
    // which must therefore stay alive and unchanged until the bitmap has been built.
    std::vector<const char*> xpm;
    for (const std::string& l : lines)
        xpm.push_back(l.c_str());
    const wxImage image = wxBitmap(xpm.data()).ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(17, 17));
    EXPECT_EQ(wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8)), wxColour(0x1E, 0x90, 0xFF));
    EXPECT_EQ(wxColour(image.GetRed(0, 8), image.GetGreen(0, 8), image.GetBlue(0, 8)), wxColour(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)), wxColour(0xEF, 0xEF, 0xEF));
}

TEST_F(Led, StateTable)
{
    // The rows act on one lamp in turn, so a row's result depends on those before it. SwitchOn and
    // SwitchOff are ignored while the lamp is disabled, but SetOn is stored: after "SetOn" the
    // lamp is still grey, and the next "Enable" shows green.
    struct Step {
        const char* action;
        bool on;
        wxColour shown;
    } steps[] = {
        {"new", false, kRed},       {"SwitchOn", true, kGreen},    {"Disable", true, kGrey},
        {"SwitchOff", true, kGrey}, {"Enable", true, kGreen},      {"SwitchOff", false, kRed},
        {"Disable", false, kGrey},  {"SwitchOn", false, kGrey},    {"SetOn", true, kGrey},
        {"Enable", true, kGreen},   {"SetLedState0", false, kRed}, {"SetLedState0", false, kRed},
    };
    // The lamp is asked to be 80 x 80, yet each step below expects 17 x 17: the picture sets the
    // size, not the caller.
    wxLed* led = new wxLed(Panel(), wxID_ANY, kGrey, kGreen, kRed, wxDefaultPosition, wxSize(80, 80));
    for (const Step& s : steps) {
        // As a std::string the action compares by content; two char pointers would compare by
        // address. "new" matches no branch, so that row checks the lamp as constructed.
        const std::string a = s.action;
        if (a == "SwitchOn")
            led->SwitchOn();
        else if (a == "SwitchOff")
            led->SwitchOff();
        else if (a == "Disable")
            led->Disable();
        else if (a == "Enable")
            led->Enable();
        else if (a == "SetOn")
            led->SetOn(true);
        else if (a == "SetLedState0")
            SetLedState(led, false);
        EXPECT_EQ(led->IsOn(), s.on) << a;
        EXPECT_EQ(Centre(*led), s.shown) << a;
        EXPECT_TRUE(led->IsEnabled()) << "the window stays enabled: " << a;
        EXPECT_EQ(led->GetSize(), wxSize(17, 17)) << a;
    }
    // Twelve steps move between three colours, so a count of 3 proves that a picture is reused
    // when its colour returns.
    EXPECT_EQ(led->PicturesBuilt(), 3) << "one picture per colour, built once";
}

TEST_F(Led, ScreenShowsOnOffAndDisabledSideBySide)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxLed* leds[3];
    for (wxLed*& l : leds) {
        l = new wxLed(Panel(), wxID_ANY, kGrey, kGreen, kRed);
        row->Add(l, wxSizerFlags().Border(wxALL, 10));
    }
    // The middle lamp is left alone and so stands for the off state, giving the order green, red,
    // grey from left to right.
    leds[0]->SwitchOn();
    leds[2]->Disable();
    Panel()->SetSizer(row);
    // Lays the row out at once. Without it the lamps could still be at their old positions when
    // the screenshot and GetPosition below are taken.
    Panel()->Layout();
    const wxImage shot = SaveScreenshot(Panel());
    const wxColour expected[3] = {kGreen, kRed, kGrey};
    for (int i = 0; i < 3; ++i) {
        // A 5 x 5 square from (6, 6) covers pixels 6 to 10 around the middle pixel 8 and stays
        // clear of the lamp's rim.
        const wxRect centre(leds[i]->GetPosition() + wxPoint(6, 6), wxSize(5, 5));
        EXPECT_GT(ShareNear(shot, centre, expected[i], 8), 0.8) << "lamp " << i;
    }
}

// Puts a tile inside a panel that serves both as its parent and as its border window. Command
// events climb from the tile to the panel, so the handlers there record what the rest of a program
// would receive.
class Tile : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip raised in the base SetUp leaves only that function, so it has to be asked for
        // again here before windows are created.
        if (IsSkipped())
            return;
        m_border = new wxPanel(Panel(), wxID_ANY, wxPoint(10, 10), wxSize(200, 80));
        m_tile = new TileToggleButton(m_border, 42, "Spindle", wxPoint(10, 10), wxSize(160, 50));
        m_tile->SetBorderWindow(m_border);
        // GetInt is 1 for a press and 0 for a release. With m_releaseInHandler set, the tile is
        // released while its own click is still being processed.
        m_border->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& e) {
            m_toggles.push_back(e.GetInt());
            if (m_releaseInHandler)
                m_tile->SetValue(false);
        });
        // Counts plain button events that get past the tile. The tile is expected to turn them
        // into toggles, so this stays at 0.
        m_border->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++m_clicks; });
    }
    // Hands the button event straight to the tile, without mouse, focus or window manager.
    // RealMouseClickToggles covers the way through real input.
    void Click()
    {
        wxCommandEvent click(wxEVT_BUTTON, m_tile->GetId());
        click.SetEventObject(m_tile);
        m_tile->ProcessWindowEvent(click);
    }
    wxPanel* m_border = nullptr;
    TileToggleButton* m_tile = nullptr;
    std::vector<int> m_toggles;
    int m_clicks = 0;
    bool m_releaseInHandler = false;
};

TEST_F(Tile, ClickSendsOneToggleWithValueOneAndNoClick)
{
    EXPECT_FALSE(m_tile->GetValue());
    Click();
    EXPECT_EQ(m_toggles, std::vector<int>{1});
    EXPECT_EQ(m_clicks, 0);
    EXPECT_TRUE(m_tile->GetValue());
    EXPECT_EQ(m_tile->GetBackgroundColour(), TileToggleButton::PressedBackground);
    EXPECT_EQ(m_tile->GetForegroundColour(), *wxRED);
    EXPECT_TRUE(m_border->HasFlag(wxBORDER_SUNKEN));
    const wxImage shot = SaveScreenshot(m_border, "Tile_pressed");
    // The tile's position is relative to the captured panel: (10, 10) plus (15, 5) makes the
    // sampled patch start at (25, 15).
    EXPECT_GT(ShareNear(shot, wxRect(m_tile->GetPosition() + wxPoint(15, 5), wxSize(20, 10)),
                        TileToggleButton::PressedBackground, 20),
              0.5);
    Click();
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(m_toggles, (std::vector<int>{1, 0}));
    EXPECT_EQ(m_tile->GetBackgroundColour(), TileToggleButton::ReleasedBackground);
    EXPECT_TRUE(m_border->HasFlag(wxBORDER_RAISED));
    SaveScreenshot(m_border, "Tile_released");
}

TEST_F(Tile, DisabledTileOrParentSendsNothing)
{
    m_tile->Disable();
    Click();
    m_tile->Enable();
    // The tile itself is enabled again here, so this click tests the parent's state alone. As the
    // event is injected, the toolkit's blocking of input to disabled windows plays no part and the
    // tile has to refuse by itself.
    m_border->Disable();
    Click();
    EXPECT_TRUE(m_toggles.empty());
    EXPECT_FALSE(m_tile->GetValue());
}

TEST_F(Tile, HandlerThatReleasesKeepsThePressedLook)
{
    m_releaseInHandler = true;
    Click();
    // Value and look differ on purpose in this case: the handler's SetValue(false) decides the
    // value, while the background stays the pressed one.
    EXPECT_FALSE(m_tile->GetValue());
    EXPECT_EQ(m_tile->GetBackgroundColour(), TileToggleButton::PressedBackground);
}

TEST_F(Tile, RealMouseClickToggles)
{
    wxUIActionSimulator sim;
    sim.MouseMove(m_tile->GetScreenRect().GetPosition() + wxPoint(20, 20));
    sim.MouseClick();
    // Simulated input comes back through the X server some time later, so the test waits for the
    // toggle instead of checking at once.
    FlushGuiUntil([this] { return !m_toggles.empty(); }, m_tile);
    EXPECT_EQ(m_toggles, std::vector<int>{1});
    EXPECT_EQ(m_clicks, 0);
}

// Paints the left half red and the right half blue. The right width is w - w / 2, so an odd width
// leaves no gap: 5 gives 2 and 3.
wxBitmap Halves(int w, int h)
{
    wxBitmap bmp(w, h, 24);
    wxMemoryDC dc(bmp);
    // Without a pen the rectangles get no outline, which would otherwise put a line of another
    // colour along the seam.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(255, 0, 0)));
    dc.DrawRectangle(0, 0, w / 2, h);
    dc.SetBrush(wxBrush(wxColour(0, 0, 255)));
    dc.DrawRectangle(w / 2, 0, w - w / 2, h);
    // Takes the bitmap out of the DC, so that drawing is complete before the bitmap is handed on.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

using ImagePanel = GuiTest;

TEST_F(ImagePanel, StretchesWithoutKeepingProportion)
{
    auto* panel = new wxImagePanel(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(640, 360));
    panel->SetBackgroundColour(*wxWHITE);
    const wxImage empty = CaptureWindow(panel);
    EXPECT_FALSE(IsPainted(empty, wxRect(0, 0, 640, 360))) << "without a bitmap only the background";

    // At natural size the bitmap sits in the top left corner: red in columns 0 to 159, blue in 160
    // to 319, and white to the right of 320 and below 240. The sampled areas keep a few pixels
    // away from the seams.
    panel->SetBitmap(Halves(320, 240));
    const wxImage natural = SaveScreenshot(panel, "ImagePanel_natural");
    EXPECT_GT(ShareNear(natural, wxRect(5, 5, 150, 230), *wxRED, 10), 0.95);
    EXPECT_GT(ShareNear(natural, wxRect(165, 5, 150, 230), *wxBLUE, 10), 0.95);
    EXPECT_GT(ShareNear(natural, wxRect(330, 0, 310, 360), *wxWHITE, 10), 0.95);
    EXPECT_GT(ShareNear(natural, wxRect(0, 250, 320, 110), *wxWHITE, 10), 0.95);

    // 320 x 240 now fills 640 x 360, a factor of 2 across and 1.5 down. The seam moves to column
    // 320, and red has to reach nearly to the bottom.
    panel->SetStretch(true);
    const wxImage stretched = SaveScreenshot(panel, "ImagePanel_stretched");
    EXPECT_GT(ShareNear(stretched, wxRect(5, 5, 310, 350), *wxRED, 10), 0.95);
    EXPECT_GT(ShareNear(stretched, wxRect(325, 5, 310, 350), *wxBLUE, 10), 0.95);
}

// Mapped override-redirect windows: where GTK puts its popup menus.
int PopupCount()
{
    // Uses a connection of its own, apart from the toolkit's. Without a display the result is -1,
    // which still cancels out in a before and after difference.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return -1;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    int popups = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            // IsViewable leaves out popup windows that exist but are not shown at the moment.
            if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
                ++popups;
        }
        XFree(children);
    }
    XCloseDisplay(dpy);
    return popups;
}

// Returns how many popups the click added, so popups that were already open do not count.
int PopupsAfterRightClick(wxTextCtrl& field)
{
    const int before = PopupCount();
    wxUIActionSimulator sim;
    sim.MouseMove(field.GetScreenRect().GetPosition() + wxPoint(10, 8));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    int after = before;
    // The menu appears some time after the click. The loop ends as soon as the count changes; a
    // field that shows no menu uses up all 30 rounds.
    for (int i = 0; i < 30; ++i) {
        FlushGui(&field);
        after = PopupCount();
        if (after != before)
            break;
    }
    // Closes the menu after it was counted, so that it is not part of the starting count for the
    // next field.
    sim.Char(WXK_ESCAPE);
    FlushGui(&field);
    return after - before;
}

using TextField = GuiTest;

TEST_F(TextField, RightPressShowsNoPopupWhereThePlainFieldShowsOne)
{
    auto* plain = new wxTextCtrl(Panel(), wxID_ANY, "plain", wxPoint(10, 10), wxSize(200, -1));
    auto* ours = new myTextCtrl(Panel(), wxID_ANY, "ours", wxPoint(10, 60), wxSize(200, -1));
    Frame()->Raise();
    FlushGui(Frame());
    // The plain field is the control. Where it shows no menu either, a 0 from our field would
    // prove nothing, hence the skip.
    const int plainPopups = PopupsAfterRightClick(*plain);
    if (plainPopups <= 0)
        GTEST_SKIP() << "the toolkit shows no context menu here, nothing to compare";
    EXPECT_EQ(PopupsAfterRightClick(*ours), 0);
}

TEST_F(TextField, RightPressIsConsumedOtherButtonsAreNot)
{
    auto* field = new myTextCtrl(Panel(), wxID_ANY);
    int seenByOthers = 0;
    Panel()->Bind(wxEVT_RIGHT_DOWN, [&](wxMouseEvent& e) {
        ++seenByOthers;
        e.Skip();
    });
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetId(field->GetId());
    // True means a handler took the event without skipping it, so the default handling does not
    // follow. The left press below must come back as not handled.
    EXPECT_TRUE(field->ProcessWindowEvent(right));
    wxMouseEvent left(wxEVT_LEFT_DOWN);
    EXPECT_FALSE(field->ProcessWindowEvent(left));
    EXPECT_EQ(seenByOthers, 0);
}

TEST_F(TextField, ScrollerKeepsWhatItWasGivenAndBothAreDrawn)
{
    auto* bar = new MyScroller(Panel(), wxID_ANY, wxPoint(300, 10), wxSize(-1, 200));
    // The order is position, thumb size, range, page size. The toolkit's getters and the bar's own
    // members are checked side by side because both must hold the same numbers, also after
    // SetThumbPos.
    bar->SetScrollState(5, 10, 100, 10);
    EXPECT_EQ(bar->GetThumbPosition(), 5);
    EXPECT_EQ(bar->GetThumbSize(), 10);
    EXPECT_EQ(bar->GetRange(), 100);
    EXPECT_EQ(bar->GetPageSize(), 10);
    EXPECT_EQ(bar->m_position, 5);
    EXPECT_EQ(bar->m_thumbSize, 10);
    EXPECT_EQ(bar->m_range, 100);
    EXPECT_EQ(bar->m_pageSize, 10);
    bar->SetThumbPos(7);
    EXPECT_EQ(bar->GetThumbPosition(), 7);
    EXPECT_EQ(bar->m_position, 7);
    EXPECT_TRUE(bar->IsVertical());

    auto* field = new myTextCtrl(Panel(), wxID_ANY, "X 100.5", wxPoint(10, 10), wxSize(200, -1));
    const wxImage shot = SaveScreenshot(Panel());
    EXPECT_TRUE(IsPainted(shot, wxRect(field->GetPosition(), field->GetSize())));
    EXPECT_TRUE(IsPainted(shot, wxRect(bar->GetPosition(), bar->GetSize())));
}

} // namespace
