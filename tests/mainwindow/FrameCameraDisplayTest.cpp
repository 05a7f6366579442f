// The main window's camera toggle and the camera display it opens.

#include "mainwindow/gui/FrameCameraDisplay.h"

#include "CameraRig.h"
#include "FakeV4l2Io.h"
#include "FrameTestDriver.h"
#include "SquareMachine.h"
#include "camera/gui/CamDisplay.h"
#include "camera/gui/CameraImagePanel.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/DirectMoves.h"
#include "mainwindow/FrameActivity.h"
#include "mainwindow/MainTickPace.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "parameters/WindowPlacement.h"
#include "platform/CaptureFourccs.h"
#include "support/UnwritableTableFile.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/tglbtn.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Where the stored place of a window would put it.
struct PlacementProbe : WindowPlacement {
    bool IsShownOnScreen() const override { return false; }
    bool IsMaximised() const override { return false; }
    void GetRect(int& rx, int& ry, int& rw, int& rh) const override { rx = ry = rw = rh = 0; }
    void Move(int toX, int toY) override { x = toX, y = toY; }
    void SetSize(int w, int h) override { width = w, height = h; }
    void Maximise() override {}
    int x = -1, y = -1, width = -1, height = -1;
};

void Click(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

void PressToggle(wxToggleButton* toggle)
{
    toggle->SetValue(!toggle->GetValue()); // as a click flips it before the handler runs
    Click(toggle, wxEVT_TOGGLEBUTTON);
}

void Mouse(wxWindow* button, wxEventType type)
{
    wxMouseEvent event(type);
    event.SetEventObject(button);
    event.SetId(button->GetId());
    event.SetPosition({4, 4});
    button->ProcessWindowEvent(event);
}

class FrameCameraDisplayTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_toggle = new wxToggleButton(Panel(), wxID_ANY, "Open Camera...");
    }

    FrameCameraDisplay::Machine Recording()
    {
        FrameCameraDisplay::Machine m;
        m.jogStart = [this](int axis, bool positive, int speed) {
            m_calls.push_back("jog " + std::to_string(axis) + (positive ? " + " : " - ") + std::to_string(speed));
        };
        m.jogStop = [this] { m_calls.push_back("stop"); };
        m.moveToCamera = [this](bool there) { m_calls.push_back(there ? "to camera" : "back"); };
        m.setOffsetToCamera = [this] { m_calls.push_back("offset"); };
        m.enableJogging = [this] {
            m_calls.push_back("enable");
            m_cameraDisplay->EnableControls(m_moveEnabled, m_focusEnabled);
        };
        return m;
    }

    void Make(VideoCam* cams)
    {
        m_cameraDisplay = std::make_unique<FrameCameraDisplay>(*Frame(), cams, *m_toggle, Recording(), m_gui);
    }

    // One camera on the fake backend and the display its toggle opened.
    CamDisplay* OpenDisplay()
    {
        m_rig.Open(1, 160, 120);
        Make(&m_rig.cams);
        PressToggle(m_toggle);
        return m_cameraDisplay->Display();
    }

    void TearDown() override
    {
        m_cameraDisplay.reset();
        GuiTest::TearDown();
    }

    CameraRig m_rig;
    GuiParameters m_gui;
    wxToggleButton* m_toggle = nullptr;
    std::unique_ptr<FrameCameraDisplay> m_cameraDisplay;
    Strings m_calls;
    bool m_moveEnabled = true;
    bool m_focusEnabled = true;
};

TEST_F(FrameCameraDisplayTest, ToggleOpensThenHidesAndKeepsThePlace)
{
    CamDisplay* first = OpenDisplay();
    EXPECT_TRUE(m_toggle->IsEnabled());
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(m_toggle->GetValue());
    EXPECT_TRUE(m_rig.cams.GetSlot(first->Model().GetSlot()).inUse);
    EXPECT_EQ(Strings{"enable"}, m_calls);
    first->SetSize(120, 80, 800, 640);
    FlushGui(first);

    PressToggle(m_toggle);
    EXPECT_FALSE(first->IsShown());
    EXPECT_FALSE(m_toggle->GetValue());
    EXPECT_FALSE(m_rig.cams.GetSlot(0).inUse);
    PlacementProbe stored;
    ASSERT_TRUE(m_gui.LoadWindowPosAndSize(stored, FrameCameraDisplay::DisplayWindowId));
    EXPECT_EQ(800, stored.width);
    EXPECT_EQ(640, stored.height);

    // Opened again: a fresh display at the stored size on the camera.
    PressToggle(m_toggle);
    CamDisplay* second = m_cameraDisplay->Display();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->IsShown());
    EXPECT_TRUE(m_toggle->GetValue());
    EXPECT_EQ(wxSize(800, 640), second->GetSize());
    EXPECT_TRUE(m_rig.cams.GetSlot(second->Model().GetSlot()).inUse);
}

TEST_F(FrameCameraDisplayTest, DisplayButtonsReachTheMachineAndItsCloseBoxReleasesTheToggle)
{
    CamDisplay* display = OpenDisplay();
    ASSERT_NE(nullptr, display);
    FlushGui(display); // on screen before the operator reaches its close box
    m_calls.clear();

    PressToggle(display->MoveToggle());
    PressToggle(display->MoveToggle());
    Click(display->OffsetButton(), wxEVT_BUTTON);
    Mouse(display->ZDownButton(), wxEVT_LEFT_DOWN);
    Mouse(display->ZDownButton(), wxEVT_LEFT_UP);
    EXPECT_EQ((Strings{"to camera", "back", "offset", "jog 2 - -1", "stop"}), m_calls);

    display->Close();
    FlushGui();
    EXPECT_FALSE(display->IsShown());
    EXPECT_FALSE(m_toggle->GetValue());
    EXPECT_FALSE(m_rig.cams.GetSlot(0).inUse);
}

TEST_F(FrameCameraDisplayTest, JogEnablingFollowsTheMainWindow)
{
    m_moveEnabled = false; // the main window's answer when asked at the opening
    CamDisplay* display = OpenDisplay();
    ASSERT_NE(nullptr, display);
    EXPECT_FALSE(display->MoveToggle()->IsEnabled());
    EXPECT_FALSE(display->OffsetButton()->IsEnabled());
    EXPECT_TRUE(display->ZUpButton()->IsEnabled());

    m_cameraDisplay->EnableControls(true, false);
    EXPECT_TRUE(display->MoveToggle()->IsEnabled());
    EXPECT_TRUE(display->OffsetButton()->IsEnabled());
    EXPECT_FALSE(display->ZUpButton()->IsEnabled());
    EXPECT_FALSE(display->ZDownButton()->IsEnabled());
}

TEST_F(FrameCameraDisplayTest, WithoutCamerasTheToggleDoesNothing)
{
    Make(nullptr);
    EXPECT_FALSE(m_toggle->IsEnabled());
    PressToggle(m_toggle);
    EXPECT_EQ(nullptr, m_cameraDisplay->Display());
    EXPECT_FALSE(m_toggle->GetValue());
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(FrameCameraDisplayTest, DisplayShowsTheCameraPicture)
{
    CamDisplay* display = OpenDisplay();
    ASSERT_NE(nullptr, display);
    display->SetSize(480, 420);
    m_rig.backend.Emit(0);
    m_rig.cams.UpdateImage();
    ASSERT_EQ(1, display->Picture()->GetPicturesShown());
    FlushGui(display);
    const wxImage shot = SaveScreenshot(display, "mainwindow_camera_display");
    ASSERT_TRUE(shot.IsOk());
    const wxPoint at = display->Picture()->GetScreenPosition() - display->GetScreenPosition();
    // The grey frame with its red crosshair through (80, 60).
    EXPECT_GT(ShareNear(shot, wxRect(at.x + 10, at.y + 10, 40, 30), wxColour(0x40, 0x40, 0x40)), 0.9);
    EXPECT_GT(ShareNear(shot, wxRect(at.x + 75, at.y + 10, 12, 30), *wxRED), 0.05);
}

// The camera display opened from the running main window: one camera on the
// device seam, the simulated machine in demo mode on a clock only the test
// moves, and the rights the case leaves to the user.
class CameraOnTheMainWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        m_io.AddNode("/dev/video0", FakeV4l2Node::Streaming("USB camera", CaptureFourccs::Yuyv, 320, 240));
        Context().Gui().camSupport = true;
        UseThreeAxisMachine(Context());
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
    }
    void TearDown() override
    {
        Close();
        MachineState::Sim().SetVar(DirectMoves::CameraOffsetX, 0);
        MachineState::Sim().SetVar(DirectMoves::CameraOffsetY, 0);
        GuiTest::TearDown();
    }
    // The window opened with every right but the denied ones, and its
    // camera display opened with its toggle.
    CamDisplay* Open(std::set<int> denied)
    {
        m_frame = new Dodizor2Frame(
            nullptr, [denied](int right) { return denied.count(right) == 0; }, &m_io);
        m_frame->Show();
        m_frame->AttachSimulation(m_clock);
        MachineState::Sim().SetModeBit(MsbAllHomed, true);
        FlushGui(m_frame);
        auto* toggle = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON23", m_frame));
        if (toggle == nullptr || !toggle->IsEnabled())
            return nullptr;
        PressToggle(toggle);
        return m_frame->CameraDisplay()->Display();
    }
    // The cameras the display offers after the window started, `meanwhile`
    // ran and the next change of user applied its rights.
    Strings CamerasAfterALogin(const std::function<void()>& meanwhile)
    {
        m_frame = new Dodizor2Frame(
            nullptr, [](int) { return true; }, &m_io);
        m_frame->Show();
        m_frame->AttachSimulation(m_clock);
        FlushGui(m_frame);
        meanwhile();
        m_frame->ApplyUserRights();
        auto* toggle = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON23", m_frame));
        Strings listed;
        if (toggle == nullptr)
            return listed;
        PressToggle(toggle);
        CamDisplay* display = m_frame->CameraDisplay()->Display();
        for (unsigned i = 0; display != nullptr && i < display->CameraChoice()->GetCount(); ++i)
            listed.push_back(display->CameraChoice()->GetString(i).utf8_string());
        return listed;
    }
    void Close()
    {
        if (m_frame) {
            if (m_frame->Machine())
                FailIfLeftRunning(*m_frame->Machine(), m_clock);
            m_frame->Destroy();
        }
        m_frame = nullptr;
        FlushGui();
    }
    // The move run to its end, as far as the window knows it.
    AxisVector RunToEnd()
    {
        m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
        EXPECT_TRUE(FlushGuiUntil(
            [&] {
                m_frame->OnTimer1();
                return m_frame->Activity() == FrameActivity::Idle;
            },
            m_frame));
        return m_frame->Machine()->GetActualPosition();
    }

    FakeV4l2Io m_io;
    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
};

// The camera display still open when the program ends is at the same place
// and size at the next start.
TEST_F(CameraOnTheMainWindowTest, AnOpenDisplayKeepsItsPlaceWhenTheProgramEnds)
{
    CamDisplay* display = Open({});
    ASSERT_NE(display, nullptr);
    display->SetSize(130, 90, 820, 660);
    FlushGui(display);
    const wxSize size = display->GetSize();

    ASSERT_TRUE(FrameTestDriver::CloseByTheCloseBox(*m_frame, m_clock)) << "the window did not close";
    m_frame = nullptr;

    PlacementProbe stored;
    ASSERT_TRUE(Context().Gui().LoadWindowPosAndSize(stored, FrameCameraDisplay::DisplayWindowId));
    EXPECT_EQ(size.x, stored.width);
    EXPECT_EQ(size.y, stored.height);
}

// OK in "Cameras..." stores the cameras in the GUI settings file: a file
// that cannot be written is told, naming it.
TEST_F(CameraOnTheMainWindowTest, CamerasOkIntoAnUnwritableSettingsFileIsTold)
{
    const UnwritableTableFile unwritable(GuiSettingsFile, "GuiSettings.txt");
    ASSERT_TRUE(unwritable.IsOpen());
    m_frame = new Dodizor2Frame(
        nullptr, [](int) { return true; }, &m_io);
    m_frame->Show();
    m_frame->AttachSimulation(m_clock);
    FlushGui(m_frame);
    Dialogs().Answer("CamSetup", wxID_OK);
    std::string shown;
    Dialogs().Answer("Save Failed", wxID_OK, [&shown](wxDialog& box) {
        shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Camera));
    m_frame->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(shown.find(unwritable.Path()), std::string::npos) << shown;
    Close();
}

// "Move to camera" takes the machine by the camera offset, so the camera
// stands where the spindle stood, and pressed again takes it back.
TEST_F(CameraOnTheMainWindowTest, TheMoveButtonTakesTheMachineByTheCameraOffsetAndBack)
{
    MachineState::Sim().SetVar(DirectMoves::CameraOffsetX, 12);
    MachineState::Sim().SetVar(DirectMoves::CameraOffsetY, -5);
    CamDisplay* display = Open({});
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->MoveToggle()->IsEnabled());
    PressToggle(display->MoveToggle());
    AxisVector at = RunToEnd();
    EXPECT_NEAR(at[0], 12.0, 1e-6);
    EXPECT_NEAR(at[1], -5.0, 1e-6);
    PressToggle(display->MoveToggle());
    at = RunToEnd();
    EXPECT_NEAR(at[0], 0.0, 1e-6);
    EXPECT_NEAR(at[1], 0.0, 1e-6);
}

// The homing question asked for a button of the camera display: the
// display's jog controls are off while the question is open and follow the
// jog enabling again once it is answered.
TEST_F(CameraOnTheMainWindowTest, TheHomingQuestionHoldsTheDisplaysJogControls)
{
    CamDisplay* display = Open({});
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->MoveToggle()->IsEnabled());
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 0; });
    MachineState::Sim().SetModeBit(MsbAllHomed, false);
    bool moveDuring = true;
    bool focusDuring = true;
    Dialogs().Answer("Homing recommended", wxID_CANCEL, [&](wxDialog&) {
        moveDuring = display->MoveToggle()->IsEnabled();
        focusDuring = display->ZUpButton()->IsEnabled();
    });
    PressToggle(display->MoveToggle());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the homing question was asked";
    EXPECT_FALSE(moveDuring);
    EXPECT_FALSE(focusDuring);
    EXPECT_TRUE(display->MoveToggle()->IsEnabled());
    EXPECT_TRUE(display->ZUpButton()->IsEnabled());
    EXPECT_DOUBLE_EQ(m_frame->Machine()->GetActualPosition()[0], 0.0) << "cancelled, nothing moved";
    MachineState::Sim().SetModeBit(MsbAllHomed, true);
}

// The move to the camera and the offset there need the X and the Y jog
// right; the focus jog the Z jog right. The right to move to zero counts
// for neither.
TEST_F(CameraOnTheMainWindowTest, TheDisplaysButtonsFollowTheUsersJogRights)
{
    const struct {
        const char* what;
        int denied;
        bool move, focus;
    } cases[] = {{"all rights", 0, true, true},
                 {"no X jog", ActionRights::JogX, false, true},
                 {"no Y jog", ActionRights::JogX + 100, false, true},
                 {"no Z jog", ActionRights::JogX + 200, true, false},
                 {"no move to zero", ActionRights::MoveToZero, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CamDisplay* display = Open({c.denied});
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->MoveToggle()->IsEnabled(), c.move);
        EXPECT_EQ(display->OffsetButton()->IsEnabled(), c.move);
        EXPECT_EQ(display->ZUpButton()->IsEnabled(), c.focus);
        EXPECT_EQ(display->ZDownButton()->IsEnabled(), c.focus);
        Close();
    }
}

// While the display shows the camera the main tick stays fast, so the idle
// passes that grab its picture keep up with the camera's frame interval;
// closed, the window goes quiet again.
TEST_F(CameraOnTheMainWindowTest, AShownCameraKeepsTheMainTickFast)
{
    CamDisplay* display = Open({});
    ASSERT_NE(display, nullptr);
    const auto tickALongWhile = [&] {
        for (int i = 0; i < 2 * MainTickPace::QuietTicks; ++i)
            m_frame->OnTimer1();
        return m_frame->MainPace().Quiet();
    };
    EXPECT_FALSE(tickALongWhile());
    PressToggle(dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON23", m_frame)));
    FlushGui(m_frame);
    EXPECT_TRUE(tickALongWhile());
}

// A camera that did not open at the start is found at the next change of
// user, as the user menus make it.
TEST_F(CameraOnTheMainWindowTest, ACameraThatOpensLaterIsTakenAtTheNextLogin)
{
    m_io.Node("/dev/video0").failOpen = true;
    EXPECT_EQ(CamerasAfterALogin([this] { m_io.Node("/dev/video0").failOpen = false; }), Strings{"USB camera"});
}

// A second camera plugged in while the first one is open is taken at the
// next change of user as well: every login lists the cameras anew.
TEST_F(CameraOnTheMainWindowTest, ACameraPluggedInBesideAnOpenOneIsTakenAtTheNextLogin)
{
    EXPECT_EQ(CamerasAfterALogin([this] {
                  m_io.AddNode("/dev/video1",
                               FakeV4l2Node::Streaming("Spindle camera", CaptureFourccs::Yuyv, 320, 240));
              }),
              (Strings{"USB camera", "Spindle camera"}));
}

} // namespace
