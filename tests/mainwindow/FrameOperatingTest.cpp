#include "FrameSteps.h"
#include "FrameTestDriver.h"
#include "MachineConfigSteps.h"
#include "SquareMachine.h"
#include "config/gui/ConfigDialog.h"
#include "coordinates/CoordinateEntry.h"
#include "coordinates/Transformation.h"
#include "coordinates/gui/CoordDialog.h"
#include "coordinates/gui/CoordDisplay.h"
#include "coordinates/gui/OffsetDialog.h"
#include "coordinates/gui/RotateDialog.h"
#include "foundation/FakeClock.h"
#include "foundation/FolderSettings.h"
#include "foundation/Print.h"
#include "foundation/XyzVector.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/gui/MdiDialog.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/ControlEnabling.h"
#include "mainwindow/MachineFunctions.h"
#include "mainwindow/MaintenanceSwitch.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/FrameProgramView.h"
#include "mainwindow/gui/FrameWorkOffsets.h"
#include "mainwindow/gui/JogPictures.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/MachineKinds.h"
#include "parameters/TableFiles.h"
#include "realmachine/gui/MaintenanceDialog.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/ModalDialogScript.h"
#include "support/gui/Screenshot.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

template <class T> T* Find(wxWindow* root, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, root));
}

// X, Y, Z and the rotary axes A and B, all shown.
void UseFiveAxisMachine(AppContext& context)
{
    UseThreeAxisMachine(context);
    context.Settings().EditAxisParameters([](AxisParameters& p) {
        for (int c : {3, 4}) {
            p.Axis[c].MaxVelocity = 100;
            p.Axis[c].MinPosition = -400;
            p.Axis[c].MaxPosition = 400;
            p.Axis[c].DisplayAxis = true;
        }
    });
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 5, 0, 0, 0, 0};
    context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
}

// An item picked in a choice as the operator does.
void Pick(wxChoice* choice, int item)
{
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(item);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(item);
    choice->ProcessWindowEvent(e);
}

// The machine configuration's axis layout of that name, picked in the dialog.
std::function<void(wxDialog&)> PickLayout(const char* name)
{
    return [name](wxDialog& d) {
        wxChoice* layout = static_cast<ConfigDialog&>(d).LayoutChoice();
        const int row = layout->FindString(name);
        ASSERT_NE(row, wxNOT_FOUND) << name;
        Pick(layout, row);
    };
}

const char* const OffsetChoices[] = {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4"};
const char* const LengthToggles[] = {"ID_TOGGLEBUTTON8", "ID_TOGGLEBUTTON9", "ID_TOGGLEBUTTON10", "ID_TOGGLEBUTTON11"};

class FrameOperatingTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseFiveAxisMachine(Context());
        m_frame =
            FrameSteps::OpenDemoFrame(Context(), m_clock, [this](int right) { return !m_denied.contains(right); });
        FlushGui(m_frame);
        MachineState::Sim().SetCurrOffsetFromFile(1);
        Tick();
    }
    void TearDown() override
    {
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        MachineState& state = MachineState::Sim();
        if (state.GetActiveTrans()) {
            state.GetActiveTrans()->ClearRotation();
            state.GetActiveTrans()->ClearScaling();
        }
        state.SetModeBit(MsbToolLengthComp, false);
        state.SetCurrOffsetFromFile(0);
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        GuiTest::TearDown();
    }
    void Tick() { FrameSteps::Tick(m_frame); }
    // The machine finishes; the window's ticks then end the MDI command or the move.
    void RunToIdle()
    {
        for (int round = 0; round < 200; ++round) {
            m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
            Tick();
            if (!m_frame->Session()->IsMdiActive() && m_frame->Activity() == FrameActivity::Idle &&
                !m_frame->Machine()->IsBusy())
                break;
        }
        Tick();
    }
    template <class T> void Send(T* control, wxEventType type, int value = 0)
    {
        ASSERT_NE(control, nullptr);
        wxCommandEvent e(type, control->GetId());
        e.SetEventObject(control);
        e.SetInt(value);
        control->ProcessWindowEvent(e);
        Tick();
    }
    void Mdi(const char* line) { FrameSteps::TypeMdi(m_frame, line); }
    bool Enabled(const char* name)
    {
        wxWindow* w = wxWindow::FindWindowByName(name, m_frame);
        return w && w->IsEnabled();
    }
    AxisVector Position() { return m_frame->Machine()->GetActualPosition(); }

    std::set<int> m_denied;
    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
};

TEST_F(FrameOperatingTest, OffsetChoicesNeedTheRightAndAllFollowTheSelection)
{
    for (const char* name : OffsetChoices)
        EXPECT_TRUE(Enabled(name)) << name;
    m_denied = {FrameWorkOffsets::RightChangeOffsets};
    m_frame->ApplyUserRights();
    for (const char* name : OffsetChoices)
        EXPECT_FALSE(Enabled(name)) << name << " without the right";
    // A selection that still arrives changes nothing and the row springs back.
    auto* programChoice = Find<wxChoice>(m_frame, "ID_CHOICE1");
    ASSERT_NE(programChoice, nullptr);
    programChoice->SetSelection(3);
    Send(programChoice, wxEVT_CHOICE, 3);
    EXPECT_EQ(MachineState::Sim().GetCurrTransNum(), 1);
    EXPECT_EQ(programChoice->GetSelection(), 1);
    m_denied.clear();
    m_frame->ApplyUserRights();

    auto* jogPageChoice = Find<wxChoice>(m_frame, "ID_CHOICE2");
    ASSERT_NE(jogPageChoice, nullptr);
    jogPageChoice->SetSelection(2);
    Send(jogPageChoice, wxEVT_CHOICE, 2);
    EXPECT_EQ(MachineState::Sim().GetCurrTransNum(), 2) << "G55 is active";
    for (const char* name : OffsetChoices)
        EXPECT_EQ(Find<wxChoice>(m_frame, name)->GetSelection(), 2) << name;

    // An offset chosen elsewhere (a program line) shows on every page.
    MachineState::Sim().SetCurrOffsetFromFile(5);
    Tick();
    for (const char* name : OffsetChoices)
        EXPECT_EQ(Find<wxChoice>(m_frame, name)->GetSelection(), 5) << name;
}

TEST_F(FrameOperatingTest, TheG49ToggleSwitchesToolLengthCompensationOnEveryPage)
{
    MachineState& state = MachineState::Sim();
    ASSERT_FALSE(state.GetModeBit(MsbToolLengthComp));
    auto* jogToggle = Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON9");
    ASSERT_NE(jogToggle, nullptr);
    ASSERT_TRUE(jogToggle->IsEnabled());
    jogToggle->SetValue(true);
    Send(jogToggle, wxEVT_TOGGLEBUTTON, 1);
    EXPECT_TRUE(state.GetModeBit(MsbToolLengthComp));
    for (const char* name : LengthToggles) {
        auto* toggle = Find<wxToggleButton>(m_frame, name);
        ASSERT_NE(toggle, nullptr) << name;
        EXPECT_EQ(toggle->GetLabel(), "G43") << name;
        EXPECT_TRUE(toggle->GetValue()) << name;
    }

    Send(Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON8"), wxEVT_TOGGLEBUTTON, 0);
    EXPECT_FALSE(state.GetModeBit(MsbToolLengthComp));
    EXPECT_EQ(jogToggle->GetLabel(), "G49");
    EXPECT_FALSE(jogToggle->GetValue());

    // A program switching G43 on shows on the toggles at the next tick.
    Mdi("G43 H0");
    RunToIdle();
    EXPECT_TRUE(state.GetModeBit(MsbToolLengthComp));
    EXPECT_EQ(jogToggle->GetLabel(), "G43");
}

TEST_F(FrameOperatingTest, RotationRunsG68AndRotaryAxesMoveToTheirAngles)
{
    auto* rotate = Find<wxButton>(m_frame, "ID_BUTTON22");
    ASSERT_NE(rotate, nullptr);
    ASSERT_TRUE(rotate->IsEnabled());
    auto press = [](wxButton* b) {
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->ProcessWindowEvent(e);
    };

    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<RotateDialog&>(d);
        press(dialog.RotationButton(2)); // +15
        GuiAct::Press(d, wxID_OK);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle();
    ASSERT_NE(MachineState::Sim().GetActiveTrans(), nullptr);
    EXPECT_NEAR(MachineState::Sim().GetActiveTrans()->GetTotalRotationAngle(), 15, 1e-9);

    // The rotary axis alone: A turns to +90, whatever the Z mode of the direct moves.
    auto* zMode = Find<wxChoice>(m_frame, "ID_CHOICE5");
    ASSERT_NE(zMode, nullptr);
    zMode->SetSelection(1); // "XY only"
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<RotateDialog&>(d);
        EXPECT_NEAR(dialog.Steps().GetAngle(), 15, 1e-9) << "preset with the rotation in force";
        press(dialog.AxisButton(0)); // +90 on A
        GuiAct::Press(d, wxID_OK);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle();
    EXPECT_NEAR(Position()[3], 90, 1e-3);
    EXPECT_NEAR(Position()[4], 0, 1e-3) << "B stays";
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);

    // Both in one dialog: the rotation command runs, then A turns on to 180.
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<RotateDialog&>(d);
        press(dialog.RotationButton(4)); // Reset: G69
        press(dialog.AxisButton(0));     // +90 on A
        GuiAct::Press(d, wxID_OK);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle(); // the rotation command
    RunToIdle(); // the rotary move that follows it
    EXPECT_NEAR(MachineState::Sim().GetActiveTrans()->GetTotalRotationAngle(), 0, 1e-9);
    EXPECT_NEAR(Position()[3], 180, 1e-3);
    EXPECT_NEAR(Position()[4], 0, 1e-3) << "B stays";
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
}

// Under an uneven scaling the work X axis no longer points along the G68
// angle: the dialog starts from the direction it really points in.
TEST_F(FrameOperatingTest, TheRotationDialogStartsFromTheDirectionOfTheWorkXAxis)
{
    Mdi("G68 R30");
    RunToIdle();
    Mdi("G51 I1 J2 K1");
    RunToIdle();
    const Transformation* t = MachineState::Sim().GetActiveTrans();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->IsDistorted());
    const AxisVector origin = t->WorkToMachine(AxisVector());
    AxisVector unitX;
    unitX[0] = 1;
    const AxisVector tip = t->WorkToMachine(unitX);
    const double direction = std::atan2(tip[1] - origin[1], tip[0] - origin[0]) * 180 / M_PI;
    ASSERT_GT(std::fabs(direction - 30), 1) << "the scaling turns the axis away from the G68 angle";

    auto* rotate = Find<wxButton>(m_frame, "ID_BUTTON22");
    ASSERT_NE(rotate, nullptr);
    double shown = -1;
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        shown = dynamic_cast<RotateDialog&>(d).Steps().GetAngle();
        GuiAct::Press(d, wxID_CANCEL);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle();
    EXPECT_NEAR(shown, direction, 1e-6);
}

// Beside the preview the dialog shows the jog field's axis cross, X right and Y up.
TEST_F(FrameOperatingTest, TheRotationDialogShowsTheAxisCross)
{
    auto* rotate = Find<wxButton>(m_frame, "ID_BUTTON22");
    ASSERT_NE(rotate, nullptr);
    wxImage shown;
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        wxStaticBitmap* picture = dynamic_cast<RotateDialog&>(d).AxisPicture();
        ASSERT_NE(picture, nullptr);
        if (picture->GetBitmap().IsOk())
            shown = picture->GetBitmap().ConvertToImage();
        GuiAct::Press(d, wxID_CANCEL);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle();
    ASSERT_TRUE(shown.IsOk()) << "the picture is empty";
    ASSERT_EQ(shown.GetSize(), wxSize(32, 32));
    const wxImage cross = JogPictures::Draw(JogPictures::Cross0).ConvertToImage();
    EXPECT_EQ(std::memcmp(shown.GetData(), cross.GetData(), 32 * 32 * 3), 0);
}

// The preview shows the workpiece with its red origin corner and turns it with
// the angle, counter-clockwise for a positive one as G68 turns: a quarter turn
// carries a corner left of and below the centre to the right of and below it.
TEST_F(FrameOperatingTest, TheRotationPreviewTurnsTheWorkpieceWithTheAngle)
{
    struct Ink {
        int count = 0;       // pixels shown
        int corner = 0;      // of them red
        double x = 0, y = 0; // the red pixels' centroid, from the picture's centre
    };
    const auto inkOf = [](wxStaticBitmap* preview) {
        Ink ink;
        const wxImage image = preview->GetBitmap().ConvertToImage();
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const bool hidden = image.HasMask() && image.GetRed(x, y) == image.GetMaskRed() &&
                                    image.GetGreen(x, y) == image.GetMaskGreen() &&
                                    image.GetBlue(x, y) == image.GetMaskBlue();
                if (hidden || (image.HasAlpha() && image.GetAlpha(x, y) < 128))
                    continue;
                ++ink.count;
                if (image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100) {
                    ++ink.corner;
                    ink.x += x - image.GetWidth() / 2.0;
                    ink.y += y - image.GetHeight() / 2.0;
                }
            }
        if (ink.corner > 0) {
            ink.x /= ink.corner;
            ink.y /= ink.corner;
        }
        return ink;
    };
    auto* rotate = Find<wxButton>(m_frame, "ID_BUTTON22");
    ASSERT_NE(rotate, nullptr);
    Ink flat, turned;
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<RotateDialog&>(d);
        flat = inkOf(dialog.Preview());
        GuiAct::Press(d, dialog.RotationButton(0)->GetId()); // +90
        turned = inkOf(dialog.Preview());
        SaveScreenshot(&d, "mainwindow_rotation_preview_turned");
        GuiAct::Press(d, wxID_CANCEL);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle();
    ASSERT_GT(flat.count, 300) << "the preview shows a workpiece";
    ASSERT_GT(flat.corner, 10) << "with its origin corner";
    EXPECT_NEAR(turned.count, flat.count, flat.count * 0.1);
    EXPECT_LT(flat.x, -5);
    EXPECT_GT(flat.y, 5);
    EXPECT_NEAR(turned.x, flat.y, 1.5);
    EXPECT_NEAR(turned.y, -flat.x, 1.5);
}

// A double-click on a read-out asks for the value the axis shall read.
// The rotation dialog opens where the operator last left it, also after a Cancel.
TEST_F(FrameOperatingTest, TheRotationDialogKeepsItsPlace)
{
    auto* rotate = Find<wxButton>(m_frame, "ID_BUTTON22");
    ASSERT_NE(rotate, nullptr);
    const WindowRect before = TheGuiParameters().windowRects[RotateDialog::WindowId];
    wxRect placed;
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        d.Move(d.GetPosition() + wxPoint(37, 23));
        FlushGui(&d);
        placed = d.GetRect();
        GuiAct::Press(d, wxID_CANCEL);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle();
    const WindowRect stored = TheGuiParameters().windowRects[RotateDialog::WindowId];
    EXPECT_TRUE(stored.valid);
    EXPECT_EQ(stored.x, placed.x);
    EXPECT_EQ(stored.y, placed.y);
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        EXPECT_EQ(d.GetPosition(), placed.GetPosition()) << "opened where it was left";
        GuiAct::Press(d, wxID_CANCEL);
    });
    Send(rotate, wxEVT_BUTTON);
    RunToIdle();
    TheGuiParameters().windowRects[RotateDialog::WindowId] = before;
}

TEST_F(FrameOperatingTest, ADoubleClickedReadoutAsksAgainForTextAndTakesTheConfirmedNumber)
{
    MachineState& state = MachineState::Sim();
    ASSERT_NE(state.GetActiveTrans(), nullptr);
    const AxisVector before = state.GetActiveTrans()->GetOwnOffset();
    const auto readout = [&](int channel) { return m_frame->CoordPanels().Current()->ValueField(channel); };
    const auto doubleClick = [&](int channel) {
        wxTextCtrl* field = readout(channel);
        ASSERT_TRUE(field && field->IsShownOnScreen()) << channel;
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(click);
        Tick();
    };
    const auto typeAndEnter = [](wxTextCtrl& field, const char* text) {
        field.ChangeValue("");
        GuiAct::TypeText(field, text);
        GuiAct::Enter(field);
    };

    m_denied = {CoordinateEntry::RequiredRight};
    const int refusals = FrameSteps::Refusals(m_frame);
    doubleClick(0); // a dialog would fail the case: none is queued
    EXPECT_EQ(state.GetActiveTrans()->GetOwnOffset(), before) << "nothing changes without the right";
    EXPECT_EQ(FrameSteps::Refusals(m_frame), refusals + 1) << "the operator learns why";
    m_denied.clear();

    // Text that is no number is refused in place: the dialog stays open with
    // the text as typed, and the number typed next is taken.
    Dialogs().Expect("Enter Coordinate", [&typeAndEnter](wxDialog& d) {
        wxTextCtrl& field = *static_cast<CoordDialog&>(d).ValueField();
        Dialogs().Answer("Enter Coordinate", wxID_OK);
        typeAndEnter(field, "abc");
        EXPECT_TRUE(d.IsModal()) << "refused in place";
        EXPECT_EQ(field.GetValue(), "abc") << "kept as typed";
        typeAndEnter(field, "12.3456");
    });
    doubleClick(0);
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the refusal was told";
    EXPECT_EQ(readout(0)->GetValue(), "12.346");
    EXPECT_NEAR(state.GetActiveTrans()->MachineToWork(Position())[0], 12.3456, 1e-9)
        << "the confirmed number, finer than the read-out shows";
    EXPECT_NEAR(state.GetActiveTrans()->MachineToWork(Position())[1], 0, 1e-9) << "Y keeps its reading";
    state.SetCurrOffsetVec(before);
}

TEST_F(FrameOperatingTest, MaintenanceModeNeedsTheRightAndTheConfirmation)
{
    EXPECT_FALSE(Enabled("ID_TOGGLEBUTTON22")) << "usable only with an alarm, an open door or in maintenance";

    m_denied = {MaintenanceSwitch::Right};
    Dialogs().Answer("User Management", wxID_OK);
    m_frame->Maintenance().Toggle(true);
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the refusal is told";
    EXPECT_FALSE(m_frame->Maintenance().IsOn());
    EXPECT_FALSE(Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON22")->GetValue());

    m_denied.clear();
    Dialogs().Expect("Maintenance Mode", [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    m_frame->Maintenance().Toggle(true);
    EXPECT_FALSE(m_frame->Maintenance().IsOn()) << "OK without the confirmation ticked";

    Dialogs().Expect("Maintenance Mode", [](wxDialog& d) {
        auto& dialog = dynamic_cast<MaintenanceDialog&>(d);
        GuiAct::Check(*dialog.ConfirmBox(), true);
        GuiAct::Press(d, wxID_OK);
    });
    m_frame->Maintenance().Toggle(true);
    EXPECT_TRUE(m_frame->Maintenance().IsOn());
    EXPECT_TRUE(Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON22")->GetValue());

    // A machine attached anew starts outside maintenance mode: the window
    // shows it so, and entering it there asks again.
    ASSERT_TRUE(m_frame->AttachDemoMachine());
    EXPECT_FALSE(m_frame->Maintenance().IsOn());
    EXPECT_FALSE(Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON22")->GetValue());
}

TEST_F(FrameOperatingTest, MacroListOnlyWhileIdleAndWithTheRight)
{
    auto* list = Find<wxListCtrl>(m_frame, "ID_LISTCTRL5");
    ASSERT_NE(list, nullptr);
    list->InsertItem(0, "Probe");
    list->SetItemData(0, 4);
    EXPECT_TRUE(Enabled("ID_LISTCTRL5"));
    EXPECT_FALSE(Enabled("ID_BUTTON6")) << "Invoke needs a selected macro";
    EXPECT_FALSE(Enabled("ID_BUTTON10"));

    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    selected.SetEventObject(list);
    list->ProcessWindowEvent(selected);
    EXPECT_TRUE(Enabled("ID_BUTTON6"));

    // An MDI command runs: the list waits, "Abort" can stop it.
    Mdi("G0 X50");
    Tick();
    ASSERT_TRUE(m_frame->Session()->IsMdiActive());
    EXPECT_FALSE(Enabled("ID_LISTCTRL5"));
    EXPECT_FALSE(Enabled("ID_BUTTON6"));
    EXPECT_TRUE(Enabled("ID_BUTTON10"));
    RunToIdle();
    EXPECT_TRUE(Enabled("ID_LISTCTRL5"));
    EXPECT_TRUE(Enabled("ID_BUTTON6"));
    EXPECT_FALSE(Enabled("ID_BUTTON10"));

    m_denied = {ControlEnabling::RightStartMacros};
    m_frame->ApplyUserRights();
    EXPECT_FALSE(Enabled("ID_LISTCTRL5"));
    EXPECT_FALSE(Enabled("ID_BUTTON6"));
}

// A user with one of the two coolant rights: the button that is enabled is
// the one whose click switches its coolant on.
TEST_F(FrameOperatingTest, CoolantButtonsAreEnabledExactlyWhenTheirClickIsPermitted)
{
    struct Button {
        const char* name;
        int bit;
    };
    const Button mist{"ID_TOGGLEBUTTON6", MachineFunctions::BitMist};
    const Button flood{"ID_TOGGLEBUTTON3", MachineFunctions::BitFlood};
    for (int denied : {ActionRights::Mist, ActionRights::Flood}) {
        SCOPED_TRACE(denied);
        m_denied = {denied};
        m_frame->ApplyUserRights();
        for (const Button& b : {mist, flood}) {
            SCOPED_TRACE(b.name);
            MachineState::Sim().SetModeBit(b.bit, false);
            const bool enabled = Enabled(b.name);
            EXPECT_EQ(enabled, (b.bit == MachineFunctions::BitMist) != (denied == ActionRights::Mist));
            Send(Find<wxToggleButton>(m_frame, b.name), wxEVT_TOGGLEBUTTON);
            RunToIdle();
            EXPECT_EQ(MachineState::Sim().GetModeBit(b.bit), enabled);
            MachineState::Sim().SetModeBit(b.bit, false);
        }
    }
}

// What the operator sees: the pictures and buttons checked by their regions.
class FrameScreenshotTest : public FrameOperatingTest {
protected:
    // Share of the picture's pixels near the colour.
    double ShareOf(wxWindow* window, const wxColour& colour)
    {
        const wxImage image = CaptureWindow(window);
        return ShareNear(image, wxRect(image.GetSize()), colour);
    }
};

TEST_F(FrameScreenshotTest, DemoModeShowsTheDemoPictureOnEveryPage)
{
    ASSERT_EQ(m_frame->MachineStatus(), -1);
    const char* pictures[] = {"ID_STATICBITMAP2", "ID_STATICBITMAP9", "ID_STATICBITMAP3", "ID_STATICBITMAP8"};
    for (int page = 0; page < 4; ++page) {
        m_frame->Notebook()->SetSelection(page);
        Tick();
        auto* picture = Find<wxStaticBitmap>(m_frame, pictures[page]);
        ASSERT_NE(picture, nullptr) << page;
        EXPECT_GT(ShareOf(picture, wxColour(40, 90, 200)), 0.3) << "blue demo disc on page " << page;
    }
    m_frame->Notebook()->SetSelection(0);
    Tick();
    const wxImage shot = SaveScreenshot(m_frame);
    EXPECT_TRUE(shot.IsOk());
}

TEST_F(FrameScreenshotTest, AFiveAxisJogPageShowsFiveAxesButtonsAndReadOuts)
{
    m_frame->Notebook()->SetSelection(FrameCoordPanels::JogPage);
    Tick();
    const wxPoint origin = m_frame->GetScreenPosition();
    auto areaOf = [&](wxWindow* w) {
        wxRect r = w->GetScreenRect();
        r.Offset(-origin);
        return r;
    };
    // X and Y on the pad, then Z, A and B; C, U, V and W are not on this machine.
    const char* const shown[] = {"ID_JOGXUP",   "ID_JOGXDOWN", "ID_JOGYUP", "ID_JOGYDOWN", "ID_JOGZUP",
                                 "ID_JOGZDOWN", "ID_JOGACCW",  "ID_JOGACW", "ID_JOGBCCW",  "ID_JOGBCW"};
    // A loaded display paints the page's buttons in more than one round.
    wxImage shot;
    FlushGuiUntil(
        [&] {
            shot = CaptureWindow(m_frame);
            for (const char* name : shown) {
                wxWindow* button = wxWindow::FindWindowByName(name, m_frame);
                if (button == nullptr || !IsPainted(shot, areaOf(button)))
                    return false;
            }
            return true;
        },
        m_frame, std::chrono::seconds(30));
    SaveImage(shot);
    ASSERT_TRUE(shot.IsOk());
    for (const char* name : shown) {
        wxWindow* button = wxWindow::FindWindowByName(name, m_frame);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->IsShownOnScreen()) << name;
        EXPECT_TRUE(IsPainted(shot, areaOf(button))) << name << " shows its arrow";
    }
    for (const char* name : {"ID_JOGCCCW", "ID_JOGCCW", "ID_JOGUUP", "ID_JOGUDOWN", "ID_JOGVUP", "ID_JOGVDOWN",
                             "ID_JOGWUP", "ID_JOGWDOWN", "ID_STATICTEXT26", "ID_STATICTEXT25", "ID_STATICTEXT3"})
        EXPECT_FALSE(wxWindow::FindWindowByName(name, m_frame)->IsShownOnScreen()) << name;
    CoordDisplay* panel = m_frame->CoordPanels().Panel(FrameCoordPanels::JogPage);
    for (int channel = 0; channel < 5; ++channel) {
        wxTextCtrl* value = panel->ValueField(channel);
        ASSERT_NE(value, nullptr) << channel;
        EXPECT_TRUE(value->IsShownOnScreen()) << channel;
        EXPECT_TRUE(IsPainted(shot, areaOf(value))) << "read-out of channel " << channel;
    }
    for (int channel = 5; channel < 9; ++channel)
        EXPECT_FALSE(panel->ValueField(channel) && panel->ValueField(channel)->IsShownOnScreen()) << channel;
}

} // namespace

namespace {

// A saved machine configuration that may move the axes' zero (steps per
// unit, direction, axis layout) makes the machine count as not homed; one
// that leaves it where it was keeps it homed, as does a cancelled one.
TEST_F(FrameOperatingTest, ASavedMachineConfigurationForgetsTheHomingOnlyWhenTheZeroMayMove)
{
    const PrivateTables tables;
    MachineState& state = m_frame->AttachedMachine().State();
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    state.SetModeBit(MsbAllHomed, true);
    Dialogs().Answer(title, wxID_CANCEL);
    wxCommandEvent cancelled(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::ConfigMachine));
    m_frame->ProcessWindowEvent(cancelled);
    EXPECT_TRUE(state.GetModeBit(MsbAllHomed));
    // The dialog stores the axes of its layout: from then on the set is its own.
    SaveMachineConfiguration(*m_frame);

    using D = ConfigDialog;
    const auto onX = [](D& d) {
        const int x = d.AxisSelector()->FindString("X");
        ASSERT_NE(x, wxNOT_FOUND);
        Pick(d.AxisSelector(), x);
    };
    struct Case {
        const char* change;
        std::function<void(D&)> edit;
        bool homedAfter;
    };
    const Case cases[] = {
        {"nothing", [](D&) {}, true},
        {"the default feed", [](D& d) { d.NumberFieldOf("DefaultFeed")->SetValue("777"); }, true},
        {"X steps per mm",
         [&onX](D& d) {
             onX(d);
             d.AxisField(D::ResolutionField)->SetValue("2000");
         },
         false},
        {"X direction",
         [&onX](D& d) {
             onX(d);
             GuiAct::Check(*d.AxisBox(D::DirInvertedBox), !d.AxisBox(D::DirInvertedBox)->GetValue());
         },
         false},
        {"the axis layout",
         [](D& d) {
             const int bc = d.LayoutChoice()->FindString("5 Axis XYZBC");
             ASSERT_NE(bc, wxNOT_FOUND);
             Pick(d.LayoutChoice(), bc);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        state.SetModeBit(MsbAllHomed, true);
        Tick();
        ASSERT_TRUE(m_frame->GetStatusBar()->GetStatusText(4).StartsWith("Homed"));
        SaveMachineConfiguration(
            *m_frame, [&c](wxDialog& d) { c.edit(static_cast<D&>(d)); }, std::string(c.change) != "nothing");
        Tick();
        EXPECT_EQ(state.GetModeBit(MsbAllHomed), c.homedAfter);
        EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(4).StartsWith("Homed"), c.homedAfter)
            << m_frame->GetStatusBar()->GetStatusText(4);
    }
}

// After a saved configuration spindle and coolant count as off, "homing
// completed" is withdrawn, the soft limits are on again and the jog buttons
// of an axis added there work at once.
TEST_F(FrameOperatingTest, ASavedConfigurationResetsSpindleCoolantAndSoftLimitsAndANewAxisJogsAtOnce)
{
    const PrivateTables tables;
    MachineState& state = m_frame->AttachedMachine().State();
    auto* limits = Find<wxCheckBox>(m_frame, "ID_CHECKBOX5");
    ASSERT_TRUE(limits->IsEnabled());
    limits->SetValue(false);
    Send(limits, wxEVT_CHECKBOX, 0);
    ASSERT_FALSE(state.SoftLimitsEnabled());
    // As M3 and M8 leave them.
    state.SetModeBit(MsbSpindleCw, true);
    state.SetModeBit(MsbFloodCoolant, true);
    Tick();
    ASSERT_TRUE(Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON2")->GetValue());
    m_frame->Machine()->QueueSetOutput(Dodizor2Frame::HomingDoneOutput, true);
    ASSERT_FALSE(Find<wxWindow>(m_frame, "ID_JOGCCW")->IsShown());

    SaveMachineConfiguration(*m_frame, PickLayout("5 Axis XYZBC"));
    Tick();
    for (int bit : {MsbSpindleCw, MsbSpindleCcw, MsbMistCoolant, MsbFloodCoolant})
        EXPECT_FALSE(state.GetModeBit(bit)) << bit;
    EXPECT_FALSE(Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON2")->GetValue()) << "spindle toggle";
    EXPECT_FALSE(Find<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON3")->GetValue()) << "flood toggle";
    EXPECT_FALSE(m_frame->Machine()->GetOutputState(Dodizor2Frame::HomingDoneOutput));
    EXPECT_TRUE(state.SoftLimitsEnabled());
    EXPECT_TRUE(limits->GetValue());
    for (const char* name : {"ID_JOGCCCW", "ID_JOGCCW"}) {
        EXPECT_TRUE(Find<wxWindow>(m_frame, name)->IsShown()) << name;
        EXPECT_TRUE(Enabled(name)) << name;
    }
    EXPECT_FALSE(Find<wxWindow>(m_frame, "ID_JOGACW")->IsShown());
}

// A configuration saved while the window runs may move an axis to another
// channel: each rotary jog button then moves its own axis, never the one
// that had the channel before.
TEST_F(FrameOperatingTest, JogButtonsFollowTheAxesOfASavedConfiguration)
{
    const PrivateTables tables;
    SaveMachineConfiguration(*m_frame, PickLayout("5 Axis XYZBC"));
    Tick();
    // Continuous: each jog runs while its button is held.
    auto* steps = Find<wxListBox>(m_frame, "ID_LISTBOX2");
    ASSERT_NE(steps, nullptr);
    steps->SetSelection(0);
    Send(steps, wxEVT_LISTBOX, 0);
    const struct {
        const char* button;
        char axis;
        double sign;
    } cases[] = {{"ID_JOGBCCW", 'B', 1.0}, {"ID_JOGCCCW", 'C', 1.0}, {"ID_JOGCCW", 'C', -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const int channel = TheAxisMapping()->GetChannelOfLetter(c.axis);
        ASSERT_GE(channel, 0);
        wxWindow* button = Find<wxWindow>(m_frame, c.button);
        ASSERT_TRUE(button->IsShown() && button->IsEnabled());
        const AxisVector before = Position();
        const auto mouse = [button](wxEventType type) {
            wxMouseEvent e(type);
            e.SetEventObject(button);
            e.SetId(button->GetId());
            button->ProcessWindowEvent(e);
        };
        mouse(wxEVT_LEFT_DOWN);
        ASSERT_EQ(m_frame->Activity(), FrameActivity::Jog);
        // Bounded by machine time, not by rounds of this loop: a round moves
        // the time only once the simulation's worker waits again, which a
        // loaded host delays. The slowest axis needs 5 s; a jog of another
        // axis never gets there.
        const int64_t giveUp = m_clock.NowMicros() + 30000000;
        m_clock.RunUntil(
            [&] { return std::abs(Position()[channel] - before[channel]) > 0.5 || m_clock.NowMicros() >= giveUp; });
        FrameTestDriver::WhileTimePasses(m_clock, [&] { mouse(wxEVT_LEFT_UP); });
        RunToIdle();
        const AxisVector after = Position();
        for (int i = 0; i < AxisVector::Size; ++i) {
            if (i == channel) {
                EXPECT_GT(c.sign * (after[i] - before[i]), 0.5) << "channel " << i;
            } else {
                EXPECT_EQ(after[i], before[i]) << "channel " << i;
            }
        }
    }
}

// The machine kind and the display options decide which controls the
// window shows and how they read, once the configuration is saved.
TEST_F(FrameOperatingTest, TheMachineKindRelabelsAndHidesTheMachineFunctions)
{
    const PrivateTables tables;
    struct Case {
        int kind;
        bool m4, m7, hideZero;
        const char *cw, *flood, *speedGroup, *toolGroup, *change;
        bool cwShown, ccwShown, mistShown, floodShown, thcShown, g49Shown, zeroShown, materials;
    };
    const Case cases[] = {
        {MachineKinds::MillingMachine, true, true, true, "Spindle CW", "Flood Coolant", "S %", "Tool", "Change Tool",
         true, true, true, true, false, true, false, false},
        {MachineKinds::MillingMachine, false, false, false, "Spindle", "Coolant", "S %", "Tool", "Change Tool", true,
         false, false, true, false, true, true, false},
        {MachineKinds::PlasmaCutter, false, false, false, nullptr, "Gas Flow", "V %", "Material", "Change Material",
         false, false, false, true, true, false, true, true},
        {MachineKinds::WaterjetCutter, false, false, false, "Waterjet", nullptr, "P %", "Material", "Change Material",
         true, false, false, false, false, false, true, true},
    };
    const auto label = [this](const char* name) {
        const wxWindow* w = Find<wxWindow>(m_frame, name);
        return w ? w->GetLabel().utf8_string() : std::string("no ") + name;
    };
    const auto shown = [this](const char* name) {
        const wxWindow* w = Find<wxWindow>(m_frame, name);
        return w && w->IsShown();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " M4 " << c.m4);
        SaveMachineConfiguration(*m_frame, [&c](wxDialog& dialog) {
            auto& d = static_cast<ConfigDialog&>(dialog);
            Pick(d.KindChoice(), c.kind);
            GuiAct::Check(*d.FlagBoxOf("DisplayM4"), c.m4);
            GuiAct::Check(*d.FlagBoxOf("DisplayM7"), c.m7);
            GuiAct::Check(*d.FlagBoxOf("HideZeroAll"), c.hideZero);
        });
        Tick();
        ASSERT_EQ(TheGeneralSettings()->MachineType, c.kind);
        for (const char* cw : {"ID_TOGGLEBUTTON2", "ID_TOGGLEBUTTON12"}) {
            EXPECT_EQ(shown(cw), c.cwShown) << cw;
            if (c.cw) {
                EXPECT_EQ(label(cw), c.cw) << cw;
            }
        }
        EXPECT_EQ(shown("ID_TOGGLEBUTTON7"), c.ccwShown);
        EXPECT_EQ(shown("ID_TOGGLEBUTTON6"), c.mistShown);
        EXPECT_EQ(shown("ID_TOGGLEBUTTON3"), c.floodShown);
        if (c.flood) {
            EXPECT_EQ(label("ID_TOGGLEBUTTON3"), c.flood);
        }
        for (const char* thc : {"ID_TOGGLEBUTTON16", "ID_TOGGLEBUTTON20"})
            EXPECT_EQ(shown(thc), c.thcShown) << thc;
        for (const char* g49 : LengthToggles)
            EXPECT_EQ(shown(g49), c.g49Shown) << g49;
        EXPECT_EQ(shown("ID_RESALL1"), c.zeroShown);
        EXPECT_EQ(label("ID_SPEEDGROUP"), c.speedGroup);
        EXPECT_EQ(label("ID_TOOLGROUP"), c.toolGroup);
        EXPECT_EQ(label("ID_BUTTON1"), c.change);
        EXPECT_EQ(shown("ID_BITMAPBUTTON1"), !c.materials) << "trajectory settings";
        EXPECT_EQ(Enabled("ID_PANEL4"), !c.materials) << "Custom page";
        EXPECT_EQ(m_frame->Menus().ItemOf(MainMenuBar::Item::Tools)->GetItemLabel(),
                  c.materials ? "Materials..." : "Tools...");
    }
}

// Comments typed in "Offsets..." name the offsets in the choices of every
// page; the drum axis follows the work zero and #977 holds the lowest Z.
TEST_F(FrameOperatingTest, OffsetCommentsNameTheChoicesAndTheDrumFollowsTheWorkZero)
{
    const PrivateTables tables;
    Context().Settings().EditAxisParameters([](AxisParameters& a) { a.AutoDrumPos = true; });
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DefaultRotDia = 40; });
    Dialogs().Expect("Workpiece Offsets", [](wxDialog& d) {
        auto& offsets = static_cast<OffsetDialog&>(d);
        offsets.SelectEntry(1); // G55
        offsets.PressUse();
        const char* const zero[] = {"100", "50", "-20"};
        for (int axis = 0; axis < 3; ++axis)
            offsets.Field(axis)->ChangeValue(zero[axis]);
        offsets.CommentField()->ChangeValue("Vice");
        GuiAct::Press(d, wxID_OK);
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Offsets));
    m_frame->ProcessWindowEvent(pick);
    Tick();
    for (const char* name : OffsetChoices) {
        auto* choice = Find<wxChoice>(m_frame, name);
        EXPECT_EQ(choice->GetString(1), "G54 (workpiece offset)") << name;
        EXPECT_EQ(choice->GetString(2), "G55 (Vice)") << name;
        EXPECT_EQ(choice->GetSelection(), 2) << name;
    }
    const XyzVector drum = TheAxisParameters()->DrumPos;
    EXPECT_DOUBLE_EQ(drum.x, 100);
    EXPECT_DOUBLE_EQ(drum.y, 50);
    EXPECT_DOUBLE_EQ(drum.z, -40);
    MachineState& state = m_frame->AttachedMachine().State();
    ASSERT_NE(state.GetAxisMin(2), 0.0);
    EXPECT_DOUBLE_EQ(state.GetVar(FrameWorkOffsets::LowestZVariable), state.GetAxisMin(2));
}

// The rotary axes A and B read in degrees: on every page's read-out and
// beside their fields in "Offsets...", as the linear axes read in mm.
TEST_F(FrameOperatingTest, RotaryAxesShowTheDegreeSignInTheReadOutAndTheOffsets)
{
    const struct {
        int channel;
        const char* unit;
    } axes[] = {{0, "mm"}, {3, "°"}, {4, "°"}};
    for (int page = 0; page < FrameCoordPanels::Pages; ++page) {
        CoordDisplay* panel = m_frame->CoordPanels().Panel(page);
        ASSERT_NE(panel, nullptr) << page;
        for (const auto& axis : axes) {
            if (panel->UnitLabel(axis.channel)->IsShown()) {
                EXPECT_EQ(panel->UnitLabel(axis.channel)->GetLabel().utf8_string(), axis.unit)
                    << "page " << page << " channel " << axis.channel;
            }
        }
    }
    EXPECT_TRUE(m_frame->CoordPanels().Panel(FrameCoordPanels::JogPage)->UnitLabel(4)->IsShown());
    std::vector<std::string> units;
    Dialogs().Expect("Workpiece Offsets", [&](wxDialog& d) {
        auto& offsets = static_cast<OffsetDialog&>(d);
        for (const auto& axis : axes) {
            // The unit follows its field in the dialog's grid.
            const wxWindowList& row = offsets.Field(axis.channel)->GetParent()->GetChildren();
            const auto field = row.Find(offsets.Field(axis.channel));
            ASSERT_TRUE(field && field->GetNext()) << axis.channel;
            units.push_back(field->GetNext()->GetData()->GetLabel().utf8_string());
        }
        GuiAct::Press(d, wxID_CANCEL);
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Offsets));
    m_frame->ProcessWindowEvent(pick);
    EXPECT_EQ(units, (std::vector<std::string>{"mm", "°", "°"}));
}

// "Macros..." saved with another macro folder lists that folder's macros.
TEST_F(FrameOperatingTest, MacrosSavedWithAnotherFolderListItsMacros)
{
    const PrivateTables tables;
    TempFolder macros;
    ASSERT_TRUE(macros.Create("dz_macros_"));
    std::ofstream(macros.Path() + "/User05.txt") << "(probe corner)\nM30\n";
    auto* list = Find<wxListCtrl>(m_frame, "ID_LISTCTRL5");
    const auto listed = [list](long macro) {
        for (long row = 0; row < list->GetItemCount(); ++row)
            if (static_cast<long>(list->GetItemData(row)) == macro)
                return true;
        return false;
    };
    ASSERT_FALSE(listed(4));
    struct Restore {
        std::string dir = FolderSettings::Active().GetMacroDir();
        ~Restore() { FolderSettings::Active().SetMacroDir(dir); }
    } restore;
    Dialogs().Expect("Macros", [&macros](wxDialog& d) {
        Find<wxTextCtrl>(&d, "ID_TEXTCTRL1")->ChangeValue(wxString::FromUTF8(macros.Path()));
        GuiAct::Press(d, wxID_OK);
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Macros));
    m_frame->ProcessWindowEvent(pick);
    EXPECT_TRUE(listed(4)) << "user macro 5";
}

// The "Messages" group of every page: the program page's list and the mirrors
// of the other three.
const char* const MessageLists[] = {"ID_LISTCTRL2", "ID_LISTCTRL3", "ID_LISTCTRL1", "ID_LISTCTRL6"};

std::string LastMessage(Dodizor2Frame* frame, const char* name)
{
    auto* list = Find<wxListCtrl>(frame, name);
    const int n = list ? list->GetItemCount() : 0;
    return n > 0 ? list->GetItemText(n - 1).utf8_string() : std::string();
}

// A menu operation that needs an idle machine puts the MDI window away first.
TEST_F(FrameOperatingTest, AnOperationNeedingAnIdleMachineHidesTheMdiWindow)
{
    wxCommandEvent open(wxEVT_MENU, Dodizor2Frame::IdOpenMdi);
    m_frame->ProcessWindowEvent(open);
    MdiDialog* mdi = m_frame->Mdi();
    ASSERT_NE(mdi, nullptr);
    ASSERT_TRUE(mdi->IsShown());
    Dialogs().Answer("Macros", wxID_CANCEL);
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Macros));
    m_frame->ProcessWindowEvent(pick);
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{"Macros"});
    EXPECT_FALSE(mdi->IsShown());
    // Opened again, it is where the operator left it.
    m_frame->ProcessWindowEvent(open);
    EXPECT_EQ(m_frame->Mdi(), mdi);
    EXPECT_TRUE(mdi->IsShown());
}

// The "Custom" page shows each user macro with the operator's picture from the
// icon folder (UserNN.png), else with the built-in one that carries the macro's
// number; a damaged picture is refused with its reason and the built-in one shows.
TEST_F(FrameOperatingTest, UserMacrosShowTheirPicturesFromTheIconFolder)
{
    const PrivateTables tables;
    TempFolder macros;
    TempFolder icons;
    ASSERT_TRUE(macros.Create("dz_macros_"));
    ASSERT_TRUE(icons.Create("dz_icons_"));
    for (const char* name : {"User01.txt", "User02.txt", "User03.txt"})
        std::ofstream(macros.Path() + "/" + name) << "M30\n";
    wxImage red(32, 16);
    red.SetRGB(wxRect(0, 0, 32, 16), 220, 20, 20);
    ASSERT_TRUE(red.SaveFile(wxString::FromUTF8(icons.Path() + "/User01.png"), wxBITMAP_TYPE_PNG));
    std::ofstream(icons.Path() + "/User03.png") << "\x89PNG\r\n\x1a\nnot a picture";
    struct Restore {
        std::string macroDir = FolderSettings::Active().GetMacroDir();
        std::string iconDir = FolderSettings::Active().GetIconDir();
        ~Restore()
        {
            FolderSettings::Active().SetMacroDir(macroDir);
            FolderSettings::Active().SetIconDir(iconDir);
        }
    } restore;
    Dialogs().Expect("Macros", [&](wxDialog& d) {
        Find<wxTextCtrl>(&d, "ID_TEXTCTRL1")->ChangeValue(wxString::FromUTF8(macros.Path()));
        Find<wxTextCtrl>(&d, "ID_TEXTCTRL2")->ChangeValue(wxString::FromUTF8(icons.Path()));
        GuiAct::Press(d, wxID_OK);
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Macros));
    m_frame->ProcessWindowEvent(pick);
    Tick();

    auto* list = Find<wxListCtrl>(m_frame, "ID_LISTCTRL5");
    ASSERT_EQ(list->GetItemCount(), 3);
    wxImageList* images = list->GetImageList(wxIMAGE_LIST_NORMAL);
    ASSERT_NE(images, nullptr);
    std::vector<wxImage> shown;
    for (long row = 0; row < 3; ++row) {
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(list->GetItem(item));
        ASSERT_GE(item.GetImage(), 0) << "row " << row;
        ASSERT_LT(item.GetImage(), images->GetImageCount());
        const wxImage image = images->GetBitmap(item.GetImage()).ConvertToImage();
        EXPECT_EQ(image.GetSize(), wxSize(64, 64));
        shown.push_back(image);
    }
    const auto isRed = [](const wxImage& image, int x, int y) {
        return image.GetRed(x, y) > 180 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80;
    };
    // The 32 x 16 picture fills the width, centred.
    EXPECT_TRUE(isRed(shown[0], 32, 32));
    EXPECT_TRUE(isRed(shown[0], 2, 32));
    // The built-in pictures differ only by the number in their corner.
    EXPECT_FALSE(isRed(shown[1], 32, 32));
    const auto corner = [](const wxImage& image) {
        std::vector<unsigned char> rgb;
        for (int y = 44; y < 64; ++y)
            for (int x = 40; x < 64; ++x)
                rgb.insert(rgb.end(), {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)});
        return rgb;
    };
    EXPECT_NE(corner(shown[1]), corner(shown[2]));
    const auto centre = [](const wxImage& image) {
        return std::vector<unsigned char>{image.GetRed(28, 27), image.GetGreen(28, 27), image.GetBlue(28, 27)};
    };
    EXPECT_EQ(centre(shown[1]), centre(shown[2]));
    auto* messages = Find<wxListCtrl>(m_frame, "ID_LISTCTRL6");
    bool told = false;
    for (long row = 0; row < messages->GetItemCount(); ++row)
        told = told || messages->GetItemText(row).utf8_string().find("User03.png") != std::string::npos;
    EXPECT_TRUE(told) << "the refused picture is named in the messages";
}

// A worker never touches a control: its line waits for the display tick.
TEST_F(FrameOperatingTest, AMessagePrintedOnAWorkerShowsAfterTheDisplayTick)
{
    const std::string text = "Modbus devices stopped answering";
    std::thread worker([&text] { Print(text); });
    worker.join();
    for (const char* name : MessageLists)
        EXPECT_NE(LastMessage(m_frame, name), text) << name << " before the tick";
    Tick();
    for (const char* name : MessageLists)
        EXPECT_EQ(LastMessage(m_frame, name), text) << name;
}

// However long a message, the operator can scroll to its end in every list:
// the column holds the row's text (drawn 8 px narrower than the column, with
// its line breaks as spaces) and the list scrolls to the column's end.
TEST_F(FrameOperatingTest, ALongMessageCanBeReadToItsEndInEveryList)
{
    // The column only grows: the second line is the wider.
    const std::string cases[] = {
        "Tool change:\nInsert tool 12 (end mill 6 mm, two flutes, carbide) into the spindle, tighten the collet "
        "and press Start to measure its length on the tool setter",
        "Probe input did not switch within the travel of 25.000 mm; check the probe's cable and the input "
        "assignment in I/O Pins, then run the probing cycle again from its start point",
    };
    for (const std::string& text : cases) {
        Print("\f");
        Print(text);
        Tick();
        wxString row = wxString::FromUTF8(text);
        row.Replace("\n", " ");
        for (const char* name : MessageLists) {
            auto* list = Find<wxListCtrl>(m_frame, name);
            ASSERT_NE(list, nullptr) << name;
            ASSERT_EQ(LastMessage(m_frame, name), text) << name;
            const int column = list->GetColumnWidth(0);
            int step = 0;
            list->GetScrollPixelsPerUnit(&step, nullptr);
            const int reach = std::max(list->GetClientSize().x, list->GetScrollRange(wxHORIZONTAL) * step);
            EXPECT_GE(column - 8, list->GetTextExtent(row).x) << name << ": " << text;
            EXPECT_GE(reach, column) << name << ": " << text;
        }
    }
}

// A program without its leading '%' is refused with a line the operator reads
// to its end: in every Messages list, and in the status bar's error field,
// which keeps the whole line and, where it is too narrow for it, has the bar
// show the line as the field's tool tip.
TEST_F(FrameOperatingTest, TheMissingPercentRefusalCanBeReadToItsEnd)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_nopercent_"));
    const std::string program = folder.Path() + "/nopercent.nc";
    std::ofstream(program) << "G0 X1\nG0 X2\nM30\n";
    m_frame->SetSize(wxSize(1024, 768));
    FlushGui(m_frame);
    m_frame->LoadNcFile(program);
    for (int round = 0; round < 20 && m_frame->Session()->Owner().IsBusy(); ++round) {
        m_frame->Session()->WaitForJob();
        Tick();
    }
    ASSERT_FALSE(m_frame->Session()->Owner().IsBusy());
    Tick();
    FlushGui(m_frame);
    const std::string expected = "'%'-sign missing at beginning of program line 1 column 0";
    for (const char* name : MessageLists) {
        auto* list = Find<wxListCtrl>(m_frame, name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(LastMessage(m_frame, name), expected) << name;
        EXPECT_GE(list->GetColumnWidth(0) - 8, list->GetTextExtent(wxString::FromUTF8(expected)).x) << name;
    }
    wxStatusBar* bar = m_frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const int field = FrameProgramView::ErrorField;
    EXPECT_EQ(bar->GetStatusText(field).utf8_string(), expected);
    wxRect rect;
    ASSERT_TRUE(bar->GetFieldRect(field, rect));
    if (rect.width < bar->GetTextExtent(wxString::FromUTF8(expected)).x) {
        // The bar's tip for a cut field is that field's whole text.
        EXPECT_TRUE(bar->HasFlag(wxSTB_SHOW_TIPS));
        EXPECT_TRUE(bar->GetField(field).IsEllipsized()) << "the field is cut without its tip";
    }
}

} // namespace
