// The camera display window.

#include "camera/gui/CamDisplay.h"
#include "CameraGuiFixture.h"
#include "camera/gui/CameraImagePanel.h"

#include "support/gui/Screenshot.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

using Strings = std::vector<std::string>;

// Hands the event straight to the button's handlers, so the real pointer plays no part. The
// default position lies inside the button; negative coordinates lie outside it.
void Mouse(wxWindow* button, wxEventType type, wxPoint at = {4, 4})
{
    wxMouseEvent event(type);
    event.SetEventObject(button);
    event.SetId(button->GetId());
    event.SetPosition(at);
    button->ProcessWindowEvent(event);
}

class CamDisplayTest : public CameraGuiTest {};

TEST_F(CamDisplayTest, ZJogRunsWhileTheButtonIsHeld)
{
    Open(1);
    auto* display = new CamDisplay(Frame(), m_cams, m_machine);
    display->Show();
    FlushGui(display);
    Mouse(display->ZUpButton(), wxEVT_LEFT_DOWN);
    // Leaving the button while it is held must stop the jog at once. The release that follows
    // outside must not send a second stop, so these three events give one start and one stop.
    Mouse(display->ZUpButton(), wxEVT_LEAVE_WINDOW, {-5, 4});
    Mouse(display->ZUpButton(), wxEVT_LEFT_UP, {-5, 4});
    Mouse(display->ZDownButton(), wxEVT_LEFT_DOWN);
    Mouse(display->ZDownButton(), wxEVT_LEFT_UP);
    Mouse(display->ZDownButton(), wxEVT_LEFT_DOWN, {-40, -40}); // already off the button
    EXPECT_EQ((Strings{"JogStart 2 + -1", "JogStop", "JogStart 2 - -1", "JogStop"}), m_machine.calls);

    m_machine.calls.clear();
    // Setting the value from code sends no event, so the click is sent by hand below.
    display->MoveToggle()->SetValue(true);
    wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, display->MoveToggle()->GetId());
    toggle.SetEventObject(display->MoveToggle());
    display->MoveToggle()->ProcessWindowEvent(toggle);
    wxCommandEvent press(wxEVT_BUTTON, display->OffsetButton()->GetId());
    press.SetEventObject(display->OffsetButton());
    display->OffsetButton()->ProcessWindowEvent(press);
    // The forced close cannot be vetoed. It has to report "Closed" to the machine and give back
    // the camera slot, which is checked below.
    display->Close(true);
    EXPECT_EQ((Strings{"MoveToCamera", "SetOffsetToCamera", "Closed"}), m_machine.calls);
    EXPECT_FALSE(m_cams.GetSlot(0).inUse);
    display->Destroy();
}

TEST_F(CamDisplayTest, CircleSliderFollowsTheCamera)
{
    Open(2);
    // The circle is set before the window is built, so the slider's first position comes from the
    // stored parameters.
    m_cams.GetParams(1)->SetCircle(true, {0, 0, 255});
    m_cams.GetParams(1)->SetCircleRadius(7.75);
    CamDisplay display(Frame(), m_cams, m_machine);
    EXPECT_EQ(2u, display.CameraChoice()->GetCount());
    // The slider counts half units and drops the rest: 7.75 * 2 = 15.5 becomes 15.
    EXPECT_EQ(15, display.CircleSlider()->GetValue());
    EXPECT_TRUE(display.CircleSlider()->IsShown());

    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, display.CircleSlider()->GetId(), 15);
    drag.SetEventObject(display.CircleSlider());
    display.CircleSlider()->ProcessWindowEvent(drag);
    // The drag writes back the slider's own step, 15 / 2 = 7.5, so the stored 7.75 is replaced.
    EXPECT_DOUBLE_EQ(7.5, m_cams.GetParams(1)->GetCircleRadius());
    // A keyboard step moves the slider without changing the circle.
    wxScrollEvent step(wxEVT_SCROLL_LINEUP, display.CircleSlider()->GetId(), 30);
    step.SetEventObject(display.CircleSlider());
    display.CircleSlider()->ProcessWindowEvent(step);
    // Position 30 would have given a radius of 15.
    EXPECT_DOUBLE_EQ(7.5, m_cams.GetParams(1)->GetCircleRadius());

    // This list has no empty entry, so index 1 is camera 2. Its circle was never switched on, and
    // the slider and its label are hidden.
    display.CameraChoice()->SetSelection(1);
    wxCommandEvent choice(wxEVT_CHOICE, display.CameraChoice()->GetId());
    display.CameraChoice()->ProcessWindowEvent(choice);
    EXPECT_FALSE(display.CircleSlider()->IsShown());
    EXPECT_FALSE(display.CircleLabel()->IsShown());
    EXPECT_EQ(2, m_cams.GetSlot(display.Model().GetSlot()).camera);
}

TEST_F(CamDisplayTest, DisabledJoggingGreysTheMachineButtonsOnly)
{
    Open(1);
    CamDisplay display(Frame(), m_cams, m_machine);
    display.EnableJogControls(false, false);
    EXPECT_FALSE(display.MoveToggle()->IsEnabled());
    EXPECT_FALSE(display.OffsetButton()->IsEnabled());
    EXPECT_FALSE(display.ZUpButton()->IsEnabled());
    EXPECT_FALSE(display.ZDownButton()->IsEnabled());
    EXPECT_TRUE(display.CameraChoice()->IsEnabled());
    EXPECT_TRUE(display.CircleSlider()->IsEnabled());
    // The first flag alone brings back the move and offset buttons; the Z buttons stay grey while
    // the second flag is false.
    display.EnableJogControls(true, false);
    EXPECT_TRUE(display.MoveToggle()->IsEnabled());
    EXPECT_TRUE(display.OffsetButton()->IsEnabled());
    EXPECT_FALSE(display.ZUpButton()->IsEnabled());
}

TEST_F(CamDisplayTest, PictureShowsCrosshairAndCircle)
{
    Open(1);
    m_cams.GetParams(1)->SetCircle(true, {0, 0, 255});
    m_cams.GetParams(1)->SetCircleRadius(20); // 24 pixels of 120
    auto* display = new CamDisplay(Frame(), m_cams, m_machine);
    // Larger than the 160 x 120 frame, so there is room beside the picture for the last check.
    display->SetSize(600, 500);
    display->Show();
    m_backend.Emit(0);
    // Emitting only makes a frame available at the device; this call brings it to the window, and
    // the count below confirms that before the screenshot is taken.
    m_cams.UpdateImage();
    ASSERT_EQ(1, display->Picture()->GetPicturesShown());
    FlushGui(display);
    const wxImage shot = SaveScreenshot(display->Picture());
    ASSERT_TRUE(shot.IsOk());
    // The frame is drawn unscaled at the panel's top left: crosshair at (80, 60).
    EXPECT_GT(ShareNear(shot, wxRect(10, 10, 40, 30), wxColour(0x40, 0x40, 0x40)), 0.9);
    // A line one pixel thick fills 40 of these 40 * 12 pixels, about 0.083, so the limit of 0.05
    // asks for an unbroken line or nearly so. The vertical strip below works the same way with 30
    // of 360.
    EXPECT_GT(ShareNear(shot, wxRect(10, 55, 40, 12), *wxRED), 0.05);
    EXPECT_GT(ShareNear(shot, wxRect(75, 10, 12, 30), *wxRED), 0.05);
    // The radius is 24 pixels, so on the diagonal the circle passes 24 / 1.414 = 17 pixels right
    // of and above the centre, at (97, 43), the middle of this square.
    EXPECT_GT(ShareNear(shot, wxRect(93, 39, 9, 9), *wxBLUE), 0.05);
    // No frame grey this far out shows that the picture was not stretched to fill the panel.
    EXPECT_EQ(0.0, ShareNear(shot, wxRect(200, 200, 40, 40), wxColour(0x40, 0x40, 0x40), 4));
    display->Destroy();
}

} // namespace
