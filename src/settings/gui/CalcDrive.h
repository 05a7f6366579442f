/*
 * Declares a dialog that reads figures from text fields, choices and check boxes and shows derived
 * axis values in further text controls. Calculate is the public way to start a recalculation; the
 * event handlers are private. The fields live in one array indexed by DriveField, the result
 * controls in named pointers, and a DriveInputs member holds what has to last between
 * calculations. The accessors hand out the live controls themselves, so a caller can fill a field,
 * call Calculate and read a result.
 */
#pragma once

#include "settings/DriveCalculation.h"

#include "widgets/gui/BaseDialog.h"

#include <array>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// "Calculation of axis parameters": rule-of-thumb figures from motor,
// mechanics and machine data. Shown only; nothing is stored or handed back.
class CalcDrive : public BaseDialog {
public:
    // Also the size of m_detailLabels, so the valid rows for DetailLabel are 0 to 5.
    static constexpr int DetailRows = 6;

    CalcDrive(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Recalculates from the fields as they are.
    void Calculate();

    // The enumerator is used directly as the array index, with no range check: DriveField::Count
    // is one past the last slot and must not be passed. The pointer is null until a control has
    // been stored.
    wxTextCtrl* Field(DriveField field) const { return m_fields[static_cast<size_t>(field)]; }
    wxStaticText* DetailLabel(int row) const { return m_detailLabels[row]; }
    wxStaticText* StepsLabel() const { return m_stepsLabel; }
    wxChoice* MotorType() const { return m_motorType; }
    wxChoice* Motor() const { return m_motor; }
    wxChoice* DriveType() const { return m_driveType; }
    wxChoice* Bearing() const { return m_bearing; }
    wxChoice* Spindle() const { return m_spindle; }
    wxChoice* Transmission() const { return m_transmission; }
    wxCheckBox* GearCheck() const { return m_gearCheck; }
    wxCheckBox* BrakingCheck() const { return m_brakingCheck; }
    wxButton* CalculateButton() const { return m_calculate; }
    wxTextCtrl* GearRatio() const { return m_gearRatio; }
    wxTextCtrl* StepsPerMm() const { return m_stepsPerMm; }
    wxTextCtrl* CriticalRpm() const { return m_criticalRpm; }
    wxTextCtrl* InertiaRatio() const { return m_inertiaRatio; }
    wxTextCtrl* CornerRpm() const { return m_cornerRpm; }
    wxTextCtrl* PulseFrequency() const { return m_pulseFrequency; }
    wxTextCtrl* MaxVelocity() const { return m_maxVelocity; }
    wxTextCtrl* MaxAcceleration() const { return m_maxAcceleration; }
    wxTextCtrl* BrakingDistanceResult() const { return m_brakingDistance; }
    wxTextCtrl* BrakingVelocity() const { return m_brakingVelocity; }
    wxTextCtrl* Hints() const { return m_hints; }
    // A reference to the dialog's own member: it follows later changes and must not outlive the
    // dialog.
    const DriveInputs& State() const { return m_inputs; }

    static wxColour ErrorColour() { return wxColour(255, 160, 160); }

private:
    void BuildControls();
    void OnMotorTypeSelect(wxCommandEvent& event);
    void OnMotorSelect(wxCommandEvent& event);
    void OnDriveTypeSelect(wxCommandEvent& event);
    void OnBearingSelect(wxCommandEvent& event);
    void OnSpindleSelect(wxCommandEvent& event);
    void OnTransmissionSelect(wxCommandEvent& event);
    void OnGearCheck(wxCommandEvent& event);
    void OnBrakingCheck(wxCommandEvent& event);
    void OnRecalculate(wxCommandEvent& event);
    void ResetInputColours();
    void ShowInputError(wxTextCtrl* field);

    // Sized by DriveField::Count, so an enumerator added ahead of Count gets its slot here, as
    // long as Count stays last. The braces start the pointers as null.
    std::array<wxTextCtrl*, static_cast<size_t>(DriveField::Count)> m_fields{};
    std::array<wxStaticText*, DetailRows> m_detailLabels{};
    wxStaticText* m_stepsLabel = nullptr;
    wxChoice* m_motorType = nullptr;
    wxChoice* m_motor = nullptr;
    wxChoice* m_driveType = nullptr;
    wxChoice* m_bearing = nullptr;
    wxChoice* m_spindle = nullptr;
    wxChoice* m_transmission = nullptr;
    wxCheckBox* m_gearCheck = nullptr;
    wxCheckBox* m_brakingCheck = nullptr;
    wxButton* m_calculate = nullptr;
    wxTextCtrl* m_gearRatio = nullptr;
    wxTextCtrl* m_stepsPerMm = nullptr;
    wxTextCtrl* m_criticalRpm = nullptr;
    wxTextCtrl* m_inertiaRatio = nullptr;
    wxTextCtrl* m_cornerRpm = nullptr;
    wxTextCtrl* m_pulseFrequency = nullptr;
    wxTextCtrl* m_maxVelocity = nullptr;
    wxTextCtrl* m_maxAcceleration = nullptr;
    wxTextCtrl* m_brakingDistance = nullptr;
    wxTextCtrl* m_brakingVelocity = nullptr;
    wxTextCtrl* m_hints = nullptr;
    // The seven choices kept between calculations live in the inputs.
    DriveInputs m_inputs;
};
