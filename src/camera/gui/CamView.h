/*
 * Declares the setup dialog as a thin layer over CamViewModel: the Build functions create the
 * controls once, and the Load functions refill them whenever another camera is selected. The
 * settings themselves live in the model, while the controls only show and change them. The
 * accessors hand out the live controls, which stay owned by their parent windows.
 */
#pragma once

#include "camera/CamViewModel.h"

#include "widgets/gui/BaseDialog.h"

#include <memory>
#include <vector>

class CameraImagePanel;
class GuiParameters;
class ParaFile;
// Incomplete here, although m_rows owns objects of this type; its full definition is needed
// wherever they are destroyed.
class PropertyRow;
class VideoCam;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxRadioButton;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

// The modal "CamSetup" dialog: picks a camera, shows its live picture and
// sets its name, size, grab rate, orientation, picture properties and
// overlay. Every change takes effect at once; the main window saves the
// configuration (VideoCam::SaveConfig) when the dialog ends with OK, after
// DetachPreview. It comes up where it was last closed (GUI window 8).
class CamView final : public BaseDialog {
public:
    // Passed to BaseDialog as the number of this window.
    static constexpr int WindowId = 8;

    CamView(wxWindow* parent, VideoCam& cams, ParaFile& settings, GuiParameters& gui);
    // Defined in the source file, where PropertyRow is complete, as destroying m_rows requires.
    ~CamView() override;

    void DetachPreview() { m_model.DetachPreview(); }

    // Changes made directly through the model do not update the controls by themselves.
    CamViewModel& Model() { return m_model; }
    wxChoice* CameraChoice() const { return m_camera; }
    wxTextCtrl* NameField() const { return m_name; }
    wxButton* ChangeNameButton() const { return m_changeName; }
    wxButton* DeactivateButton() const { return m_deactivate; }
    wxChoice* ResolutionChoice() const { return m_resolution; }
    wxCheckBox* GreyBox() const { return m_grey; }
    // Takes the rotation number 0 to 4, unchecked, in the order of the radio buttons.
    wxRadioButton* RotationButton(int rotation) const { return m_rotation[static_cast<std::size_t>(rotation)]; }
    wxTextCtrl* AngleField() const { return m_angle; }
    wxRadioBox* MirrorBox() const { return m_mirror; }
    wxSlider* FrameRateSlider() const { return m_frameRate; }
    wxCheckBox* CrossVisibleBox() const { return m_crossVisible; }
    wxCheckBox* CircleVisibleBox() const { return m_circleVisible; }
    wxColourPickerCtrl* CrossColourPicker() const { return m_crossColour; }
    wxColourPickerCtrl* CircleColourPicker() const { return m_circleColour; }
    wxSlider* CircleSlider() const { return m_circle; }
    wxTextCtrl* CrossXField() const { return m_crossX; }
    wxTextCtrl* CrossYField() const { return m_crossY; }
    wxBitmapButton* MoveButton(CamViewModel::Direction direction) const;
    wxPanel* PropertyPage() const { return m_propertyPage; }
    // The rows are replaced when another camera is selected, so pointers to them must not be kept
    // beyond that.
    const std::vector<std::unique_ptr<PropertyRow>>& Rows() const { return m_rows; }
    CameraImagePanel* Preview() const { return m_preview; }

private:
    void BuildHeader(wxSizer* column);
    wxPanel* BuildGeneralPage(wxNotebook* book);
    wxPanel* BuildCrossPage(wxNotebook* book);
    void OnSelectCamera();
    void LoadCameraSettings();
    // Blocks until the worker has finished probing the device.
    void LoadResolutions();
    void BuildPropertyRows();
    void SendCross();
    void SendCircle();
    void OnDeactivate();

    // Declared before the controls and the rows, so it is destroyed after m_rows, whose callbacks
    // use it.
    CamViewModel m_model;
    // The control pointers do not own anything: the parent windows delete the controls. They are
    // null until the constructor or a Build function sets them.
    wxChoice* m_camera = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxButton* m_changeName = nullptr;
    wxStaticText* m_deviceName = nullptr;
    wxButton* m_deactivate = nullptr;
    CameraImagePanel* m_preview = nullptr;
    wxPanel* m_propertyPage = nullptr;
    // Belongs to m_propertyPage, which deletes it; kept here for adding rows.
    wxSizer* m_propertySizer = nullptr;
    wxChoice* m_resolution = nullptr;
    wxCheckBox* m_grey = nullptr;
    std::vector<wxRadioButton*> m_rotation;
    wxTextCtrl* m_angle = nullptr;
    wxRadioBox* m_mirror = nullptr;
    wxSlider* m_frameRate = nullptr;
    wxColourPickerCtrl* m_crossColour = nullptr;
    wxCheckBox* m_crossVisible = nullptr;
    wxTextCtrl* m_crossX = nullptr;
    wxTextCtrl* m_crossY = nullptr;
    wxColourPickerCtrl* m_circleColour = nullptr;
    wxCheckBox* m_circleVisible = nullptr;
    wxSlider* m_circle = nullptr;
    // Indexed by CamViewModel::Direction, not by place in the pad.
    std::vector<wxBitmapButton*> m_moves;
    // The owning list, in the order in which the model lists the properties.
    std::vector<std::unique_ptr<PropertyRow>> m_rows;
};
