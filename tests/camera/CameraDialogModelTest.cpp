/*
 * Drives the two camera dialog models, CamDisplayModel and CamViewModel, without a window. A test
 * first opens fake cameras through the rig, then builds a model on the shared VideoCam and selects
 * a camera with m_panel as the display. What the user would do is played as method calls. The
 * effect is read back from the camera's parameters, from the values written to the fake device, or
 * from the list of calls the recording machine kept.
 */
#include "CameraRig.h"
#include "camera/CamDisplayModel.h"
#include "camera/CamViewModel.h"
#include "camera/CameraImagePipeline.h"
#include "camera/VideoCam.h"
#include "foundation/FakeClock.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "platform/CaptureFourccs.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

class CameraDialogModelTest : public ::testing::Test {
protected:
    // The size matters to the crosshair test: at 640 x 480 one pixel is 100/640 percent across and
    // 100/480 percent down.
    void Open(int cameras) { m_rig.Open(cameras, 640, 480); }

    // Declared first because members are initialised in order and the references below bind to
    // parts of it.
    CameraRig m_rig;
    ParaFile& m_file = m_rig.file;
    VideoCam& m_cams = m_rig.cams;
    std::vector<std::shared_ptr<FakeDeviceState>>& m_states = m_rig.states;
    RecordingMachine& m_machine = m_rig.machine;
    RecordingDisplay m_panel{320, 200};
};

TEST_F(CameraDialogModelTest, DisplayJogsZOnlyWhileHeldOnTheButton)
{
    Open(1);
    CamDisplayModel model(m_cams, m_machine);
    using E = CamDisplayModel::JogEvent;
    // The flags are the direction (true gives "+") and whether the pointer is on the button.
    model.Jog(E::Press, true, true);
    EXPECT_TRUE(model.IsJogRunning());
    // Leaving the button stops the jog as a release does, so the Release that follows adds no
    // second JogStop to the list.
    model.Jog(E::Leave, true, false);
    model.Jog(E::Release, true, false); // nothing runs any more
    model.Jog(E::Press, false, true);
    model.Jog(E::Release, false, true);
    model.Jog(E::Press, true, false); // pointer already outside: no start
    EXPECT_EQ((Strings{"JogStart 2 + -1", "JogStop", "JogStart 2 - -1", "JogStop"}), m_machine.calls);
    EXPECT_FALSE(model.IsJogRunning());

    // Emptied so that the list compared below holds just the calls from here on.
    m_machine.calls.clear();
    model.MoveToCrosshair(true);
    model.MoveToCrosshair(false);
    model.OffsetToCrosshair();
    // This model counts cameras from 0, so Select(0) shows the camera VideoCam calls 1. Selecting
    // takes a display slot, and Close must hand it back.
    model.Select(0, &m_panel);
    EXPECT_EQ(0, model.GetSlot());
    model.Close();
    EXPECT_EQ(-1, model.GetSlot());
    EXPECT_FALSE(m_cams.GetSlot(0).inUse);
    EXPECT_EQ((Strings{"MoveToCamera", "MoveBack", "SetOffsetToCamera", "Closed"}), m_machine.calls);
}

TEST_F(CameraDialogModelTest, DisplayCircleSliderIsTheDiameter)
{
    Open(2);
    // A radius of 7.75 is a diameter of 15.5, and the slider shows the whole part, 15. Writing 15
    // back gives a radius of 7.5, so the halving must not be done in integers.
    m_cams.GetParams(1)->SetCircleRadius(7.75);
    m_cams.GetParams(1)->SetCircle(true, {0, 255, 0});
    CamDisplayModel model(m_cams, m_machine);
    EXPECT_EQ((Strings{"cam 1", "cam 2"}), model.CameraNames());
    model.Select(0, &m_panel);
    EXPECT_TRUE(model.IsCircleControlShown());
    EXPECT_EQ(15, model.CircleSliderValue());
    model.SetCircleDiameter(15);
    EXPECT_DOUBLE_EQ(7.5, m_cams.GetParams(1)->GetCircleRadius());
    // The circle was switched on for camera 1 alone, so the control disappears with this
    // selection.
    model.Select(1, &m_panel);
    EXPECT_FALSE(model.IsCircleControlShown());
    EXPECT_EQ(0, model.GetSlot()); // the former slot was given back first

    CamDisplayModel none(m_cams, m_machine);
    // With -1 no camera is selected: the control stays visible at 0, and moving it must be
    // harmless.
    none.Select(-1, &m_panel);
    EXPECT_TRUE(none.IsCircleControlShown());
    EXPECT_EQ(0, none.CircleSliderValue());
    none.SetCircleDiameter(40); // no camera: nothing to change
}

TEST_F(CameraDialogModelTest, SetupFlagsAngleAndState)
{
    Open(1);
    GuiParameters gui;
    CamViewModel model(m_cams, m_file, gui);
    // Unlike the display model, this one takes camera numbers from 1.
    model.Select(1, &m_panel);
    model.SetMirror(CamViewModel::MirrorBoth);
    model.SetGrey(true);
    // Mirroring both ways sets 1 and 2, grey sets 64.
    EXPECT_EQ(1 + 2 + 64, m_cams.GetParams(1)->GetImageFlags());
    // False means the turn was not applied yet. The flag 32 appears only once SetAngle supplies a
    // value.
    EXPECT_FALSE(model.SetRotation(CamViewModel::RotateAdjustable));
    EXPECT_EQ(1 + 2 + 64, m_cams.GetParams(1)->GetImageFlags()); // waits for the angle
    model.SetAngle("12.5");
    EXPECT_EQ(1 + 2 + 32 + 64, m_cams.GetParams(1)->GetImageFlags());
    EXPECT_DOUBLE_EQ(12.5, m_cams.GetParams(1)->GetAngle());
    // Text that is no number sets the angle to 0.
    model.SetAngle("twelve");
    EXPECT_DOUBLE_EQ(0.0, m_cams.GetParams(1)->GetAngle());
    // The fixed turn replaces the free one: 32 goes and 8 comes, while the mirror and grey flags
    // stay.
    EXPECT_TRUE(model.SetRotation(CamViewModel::Rotate90Ccw));
    EXPECT_EQ(1 + 2 + 8 + 64, m_cams.GetParams(1)->GetImageFlags());

    model.SetMirror(CamViewModel::MirrorVertical);
    // Selected again so that the state is read after a fresh selection, with the flags turned back
    // into dialog choices.
    model.Select(1, &m_panel);
    const CamViewState state = model.State();
    EXPECT_EQ(CamViewModel::MirrorVertical, state.mirror);
    EXPECT_EQ(CamViewModel::Rotate90Ccw, state.rotation);
    EXPECT_TRUE(state.grey);
    EXPECT_EQ("50.00%", state.crossX);
    // The slider holds the diameter, so 20 stands for a radius of 10 percent.
    EXPECT_EQ(20, state.circleSlider);
    EXPECT_EQ("cam 1", state.deviceName);
}

TEST_F(CameraDialogModelTest, SetupCrossStepsOnePixel)
{
    Open(1);
    GuiParameters gui;
    CamViewModel model(m_cams, m_file, gui);
    model.Select(1, &m_panel);
    m_cams.GetParams(1)->SetCrossPosition(0.2, 99.9);
    // 0.2 percent of 640 is 1.28 pixels. The step left ends on pixel 1, which is 100/640 = 0.15625
    // percent, and not at 0.2 - 0.15625 = 0.04375.
    auto shown = model.MoveCross(CamViewModel::Left);
    EXPECT_DOUBLE_EQ(0.15625, m_cams.GetParams(1)->GetCrossX());
    EXPECT_EQ("0.16%", shown.first);
    // 99.9 plus one row (100/480, about 0.208) would pass the edge, so the position is held at
    // 100.
    model.MoveCross(CamViewModel::Down);
    EXPECT_DOUBLE_EQ(100.0, m_cams.GetParams(1)->GetCrossY());
    model.MoveCross(CamViewModel::Up);
    EXPECT_NEAR(100.0 - 100.0 / 480, m_cams.GetParams(1)->GetCrossY(), 1e-6);
    // Reset centres both axes. The returned pair holds the texts for x and y.
    shown = model.MoveCross(CamViewModel::Reset);
    EXPECT_EQ("50.00%", shown.second);
    EXPECT_DOUBLE_EQ(50.0, m_cams.GetParams(1)->GetCrossX());
}

TEST_F(CameraDialogModelTest, SetupRateResolutionsAndProperties)
{
    Open(2);
    GuiParameters gui;
    CamViewModel model(m_cams, m_file, gui);
    model.Select(1, &m_panel);
    EXPECT_EQ(5, model.FrameRate(10));
    // The rate is stored as whole milliseconds: 1000 / 7 is cut to 142.
    model.SetFrameRate(7);
    EXPECT_EQ(142, m_cams.GetFrameInterval(1));
    // 15 ms would be 66 frames a second, so the 10 passed in comes back instead.
    m_cams.SetFrameInterval(1, 15);
    EXPECT_EQ(10, model.FrameRate(10));

    ASSERT_TRUE(model.EnumerateResolutions({}));
    ASSERT_EQ(1u, model.GetResolutions().size());
    EXPECT_EQ("640 x 480", CamViewModel::ResolutionText(model.GetResolutions()[0]));
    EXPECT_EQ(0, model.CurrentResolution());

    // The new value must reach the device, with flag 2, and also the stored list. Index 4 equals
    // the id here because camera 1 offers all ten properties.
    ASSERT_TRUE(model.SetProperty(4, 77));
    EXPECT_EQ(std::make_tuple(4, 77, 2), m_states[0]->controlWrites.back());
    EXPECT_EQ(77, m_cams.GetParams(1)->GetProperties()[4].value);

    model.Select(2, &m_panel);
    EXPECT_EQ(9u, model.Properties().size()); // camera 2 has no brightness
    // The list found for camera 1 must not survive the switch to camera 2.
    EXPECT_TRUE(model.GetResolutions().empty());
    model.Rename("Side");
    EXPECT_EQ("Side", m_cams.GetCameraName(2));
}

TEST_F(CameraDialogModelTest, DeactivateRemovesTheKeysAndTheSwitch)
{
    Open(1);
    GuiParameters gui;
    gui.camSupport = true;
    m_file.KeepInMemory();
    // Saving first puts the camera keys into the file, so their absence at the end is the work of
    // Deactivate.
    ASSERT_TRUE(m_cams.SaveConfig(m_file));
    CamViewModel model(m_cams, m_file, gui);
    model.Select(1, &m_panel);
    // Besides the keys, Deactivate clears the switch in gui, closes the cameras and gives up the
    // model's slot.
    EXPECT_FALSE(model.Deactivate().empty());
    EXPECT_FALSE(gui.camSupport);
    EXPECT_EQ(0, m_cams.GetCameraCount());
    std::string value;
    EXPECT_FALSE(Parameters::GetIndexedString(m_file, "CamName:", 0, value));
    EXPECT_EQ(-1, model.GetSlot());
}

} // namespace
