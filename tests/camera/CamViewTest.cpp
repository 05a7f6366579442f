// The camera set-up dialog.

#include "camera/gui/CamView.h"
#include "CameraGuiFixture.h"
#include "camera/gui/CameraImagePanel.h"
#include "camera/gui/PropertyRow.h"
#include "parameters/GuiParameters.h"
#include "parameters/Parameters.h"

#include "support/gui/Screenshot.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Stands in for the user's action. Changing a control from code, as with SetSelection or SetValue,
// sends no command event, so the tests set the value first and then fire.
void Fire(wxWindow* window, wxEventType type)
{
    wxCommandEvent event(type, window->GetId());
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

class CamViewTest : public CameraGuiTest {
protected:
    // Reads the labels from the page's real child windows and not from Rows(), so rows of an
    // earlier camera left behind on the page would be noticed.
    std::vector<std::string> PageLabels(const CamView& view)
    {
        std::vector<std::string> labels;
        for (wxWindow* child : view.PropertyPage()->GetChildren())
            if (child->GetName() == "ID_NAME")
                labels.push_back(child->GetLabel().utf8_string());
        return labels;
    }

    GuiParameters m_gui;
};

TEST_F(CamViewTest, SecondCameraReplacesTheRowsAndSizesOfTheFirst)
{
    Open(2);
    CamView view(Frame(), m_cams, m_file, m_gui);
    ASSERT_EQ(3u, view.CameraChoice()->GetCount()); // "nothing selected" and two cameras
    EXPECT_EQ(1, view.CameraChoice()->GetSelection());
    EXPECT_EQ(10u, view.Rows().size());
    EXPECT_EQ("Brightness", PageLabels(view).front());
    EXPECT_EQ(1u, view.ResolutionChoice()->GetCount());

    // A finished slider change goes to the device in manual mode.
    PropertyRow& contrast = *view.Rows()[1];
    wxScrollEvent changed(wxEVT_SCROLL_CHANGED, contrast.Slider()->GetId(), 42);
    changed.SetEventObject(contrast.Slider());
    contrast.Slider()->ProcessWindowEvent(changed);
    // The write is recorded as id, value and flag: property 1, the slider's 42, and 2 for manual.
    EXPECT_EQ(std::make_tuple(1, 42, 2), m_states[0]->controlWrites.back());
    Fire(contrast.DefaultButton(), wxEVT_BUTTON);
    // The default button sends the property's default of 128 to the device and also moves the
    // slider to it.
    EXPECT_EQ(std::make_tuple(1, 128, 2), m_states[0]->controlWrites.back());
    EXPECT_EQ(128, contrast.Slider()->GetValue());

    // The entry at index n is camera n, since index 0 means no camera. The rows are replaced here,
    // so the contrast reference above must not be used after this.
    view.CameraChoice()->SetSelection(2);
    Fire(view.CameraChoice(), wxEVT_CHOICE);
    EXPECT_EQ(9u, view.Rows().size());
    const auto labels = PageLabels(view);
    EXPECT_EQ(9u, labels.size());
    // The second camera has no brightness control, so this label could only be a leftover from the
    // first.
    EXPECT_EQ(labels.end(), std::find(labels.begin(), labels.end(), "Brightness"));
    ASSERT_EQ(2u, view.ResolutionChoice()->GetCount());
    EXPECT_EQ("640 x 480", view.ResolutionChoice()->GetString(0).utf8_string());
    EXPECT_EQ("320 x 240", view.ResolutionChoice()->GetString(1).utf8_string());
    EXPECT_EQ(0, view.ResolutionChoice()->GetSelection()); // the size it runs at
    view.ResolutionChoice()->SetSelection(1);
    Fire(view.ResolutionChoice(), wxEVT_CHOICE);
    int width = 0;
    int height = 0;
    m_cams.GetResolution(2, width, height);
    EXPECT_EQ(320, width);
    // Changing the picture size must leave the same camera in the slot.
    EXPECT_EQ(2, m_cams.GetSlot(0).camera);

    view.CameraChoice()->SetSelection(0);
    Fire(view.CameraChoice(), wxEVT_CHOICE);
    EXPECT_TRUE(view.Rows().empty());
    EXPECT_TRUE(PageLabels(view).empty());
    // Choosing "nothing selected" clears the rows and also gives the slot back.
    EXPECT_FALSE(m_cams.GetSlot(0).inUse);
}

TEST_F(CamViewTest, RateCrossAndAngle)
{
    Open(1, 640, 480);
    CamView view(Frame(), m_cams, m_file, m_gui);
    EXPECT_EQ(5, view.FrameRateSlider()->GetValue());
    view.FrameRateSlider()->SetValue(7);
    Fire(view.FrameRateSlider(), wxEVT_SLIDER);
    // The slider holds pictures per second and the camera an interval in milliseconds: 1000 / 7 =
    // 142.86, cut to 142.
    EXPECT_EQ(142, m_cams.GetFrameInterval(1));

    m_cams.GetParams(1)->SetCrossPosition(0.2, 50);
    Fire(view.MoveButton(CamViewModel::Left), wxEVT_BUTTON);
    // The position is a percentage of the width, so one pixel of 640 is 100 / 640 = 0.15625. The
    // start of 0.2 lies at 1.28 pixels, and the step to the left ends exactly on pixel 1. The
    // field shows the same value rounded to two decimals.
    EXPECT_DOUBLE_EQ(0.15625, m_cams.GetParams(1)->GetCrossX());
    EXPECT_EQ("0.16%", view.CrossXField()->GetValue().utf8_string());
    Fire(view.MoveButton(CamViewModel::Reset), wxEVT_BUTTON);
    EXPECT_DOUBLE_EQ(50.0, m_cams.GetParams(1)->GetCrossX());

    EXPECT_FALSE(view.AngleField()->IsEnabled());
    view.RotationButton(CamViewModel::RotateAdjustable)->SetValue(true);
    Fire(view.RotationButton(CamViewModel::RotateAdjustable), wxEVT_RADIOBUTTON);
    EXPECT_TRUE(view.AngleField()->IsEnabled());
    EXPECT_EQ(0, m_cams.GetParams(1)->GetImageFlags()); // nothing sent before Enter
    // ChangeValue sends no text event, so Enter is what hands the angle over. The rotation flag
    // and the angle take effect together.
    view.AngleField()->ChangeValue("12.5");
    GuiAct::Enter(*view.AngleField());
    EXPECT_EQ(32, m_cams.GetParams(1)->GetImageFlags());
    EXPECT_DOUBLE_EQ(12.5, m_cams.GetParams(1)->GetAngle());
}

TEST_F(CamViewTest, RenameKeepsTheChoiceText)
{
    Open(1);
    CamView view(Frame(), m_cams, m_file, m_gui);
    // The name is locked until the change button is pressed, and Enter locks it again.
    EXPECT_FALSE(view.NameField()->IsEnabled());
    Fire(view.ChangeNameButton(), wxEVT_BUTTON);
    EXPECT_TRUE(view.NameField()->IsEnabled());
    view.NameField()->ChangeValue("Spindle cam");
    GuiAct::Enter(*view.NameField());
    EXPECT_EQ("Spindle cam", m_cams.GetCameraName(1));
    EXPECT_FALSE(view.NameField()->IsEnabled());
    // The camera has its new name already, but the entry in the list keeps the text it had when
    // the dialog opened.
    EXPECT_EQ("cam 1", view.CameraChoice()->GetString(1).utf8_string());
}

TEST_F(CamViewTest, CancelSendsNothingMoreAndStoresNothing)
{
    Open(1);
    ASSERT_TRUE(m_cams.SaveConfig(m_file));
    // The file is saved before the dialog opens, so this text is the state that Cancel must leave
    // untouched.
    const std::string saved = m_file.Serialize();
    CamView view(Frame(), m_cams, m_file, m_gui);
    std::size_t writes = 0;
    Dialogs().Expect("CamSetup", [&](wxDialog& d) {
        view.GreyBox()->SetValue(true);
        Fire(view.GreyBox(), wxEVT_CHECKBOX);
        // Counted after the grey box has taken effect and just before Cancel, so the comparison
        // below covers only what Cancel itself sends.
        writes = m_states[0]->controlWrites.size();
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, view.ShowModal());
    EXPECT_EQ(64, m_cams.GetParams(1)->GetImageFlags()); // in force until the program ends
    EXPECT_EQ(writes, m_states[0]->controlWrites.size());
    EXPECT_EQ(saved, m_file.Serialize());
    // Cancel still gives back the camera slot, even though the changed setting stays in force.
    EXPECT_FALSE(m_cams.GetSlot(0).inUse);
}

TEST_F(CamViewTest, DeactivateRemovesTheKeysAndTheSwitch)
{
    Open(1);
    m_gui.camSupport = true;
    ASSERT_TRUE(m_cams.SaveConfig(m_file));
    CamView view(Frame(), m_cams, m_file, m_gui);
    // The answer is prepared first because the button asks for confirmation and would otherwise
    // wait inside the call to Fire.
    Dialogs().Answer("Camera module", wxID_OK);
    Fire(view.DeactivateButton(), wxEVT_BUTTON);
    EXPECT_FALSE(m_gui.camSupport);
    EXPECT_EQ(0, m_cams.GetCameraCount());
    std::string value;
    EXPECT_FALSE(Parameters::GetIndexedString(m_file, "CamName:", 0, value));
    // Only the "CamName:" entry is gone; the camera's own "Cam00-Name:" entry stays in the file.
    EXPECT_TRUE(Parameters::GetIndexedString(m_file, "Cam00-Name:", 0, value));
    // With the module switched off, there is nothing left to deactivate.
    EXPECT_FALSE(view.DeactivateButton()->IsEnabled());
}

TEST_F(CamViewTest, PreviewShowsTheProcessedPicture)
{
    Open(1);
    CamView view(Frame(), m_cams, m_file, m_gui);
    view.Show();
    view.MirrorBox()->SetSelection(CamViewModel::MirrorHorizontal);
    Fire(view.MirrorBox(), wxEVT_RADIOBOX);
    EXPECT_EQ(1, m_cams.GetParams(1)->GetImageFlags());
    // The cross is placed on the picture before mirroring: 25 % of 160 is column 40, which mirrors
    // to 160 - 40 = 120.
    m_cams.GetParams(1)->SetCrossPosition(25, 50); // mirrored: column 120
    m_backend.Emit(0);
    m_cams.UpdateImage();
    ASSERT_EQ(1, view.Preview()->GetPicturesShown());
    FlushGui(&view);
    const wxImage shot = SaveScreenshot(view.Preview());
    // This strip covers columns 115 to 126 and the next one 35 to 46, so red must show at the
    // mirrored place and be absent at the unmirrored one. Both end above row 60, where the
    // horizontal line would add red of its own.
    EXPECT_GT(ShareNear(shot, wxRect(115, 5, 12, 30), *wxRED), 0.05);
    EXPECT_EQ(0.0, ShareNear(shot, wxRect(35, 5, 12, 30), *wxRED, 8));
    // The whole dialog is captured as well, to show that it was painted and not just the preview.
    const wxImage whole = SaveScreenshot(&view, "CamViewTest_Dialog");
    EXPECT_TRUE(IsPainted(whole, wxRect(wxPoint(0, 0), whole.GetSize())));
    view.Hide();
}

} // namespace
