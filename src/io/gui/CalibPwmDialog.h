#pragma once

#include "io/PwmCalibration.h"

#include <wx/dialog.h>

#include <array>
#include <functional>

class BackEnd;
class ParaFile;
class SettingsStore;
class wxCheckBox;
class wxSlider;
class wxTextCtrl;

// "PWM Output Calibration": two sliders pick a point of the speed range, the
// dialog shows speed, duty and voltage there and drives the PWM output with
// that duty at once. "Save" stores the limits in the general settings. However
// the dialog is left, the spindle output goes off and an engraver gets its
// laser bias back.
class CalibPwmDialog : public wxDialog {
public:
    static constexpr int kPwmOutput = 5;
    static constexpr int kSpindleOutput = 3;

    enum Field { MinS, MinPwm, MaxS, MaxPwm, MaxVolt, FieldCount };

    // m3Mode: reads and sets the M3 bit of the machine state.
    CalibPwmDialog(wxWindow* parent, BackEnd& backEnd, SettingsStore& store, ParaFile& parameterFile, bool spindleOn,
                   std::function<void(bool)> setSpindleMode);
    ~CalibPwmDialog() override;

    // False when the parameter table could not be written (the limits are
    // in use all the same).
    [[nodiscard]] bool SaveSettings();

    // What the controls show.
    const PwmCalibration& Calibration() const { return m_cal; }
    double Fraction() const;
    wxTextCtrl* FieldCtrl(Field f) const { return m_fields[f]; }
    wxSlider* Coarse() const { return m_coarse; }
    wxSlider* Fine() const { return m_fine; }
    wxTextCtrl* SpeedShown() const { return m_speed; }
    wxTextCtrl* DutyShown() const { return m_duty; }
    wxTextCtrl* VoltShown() const { return m_volt; }
    wxCheckBox* InvertBox() const { return m_invert; }
    wxCheckBox* SpindleBox() const { return m_spindle; }

private:
    void ReadFields();
    // Every field, or those whose value differs from `before`.
    void ShowFields(PwmCalibration* before = nullptr);
    static double* Value(PwmCalibration& cal, Field f);
    void UpdateOutput();
    void LowerMinimums();
    void RaiseMaximums();
    void Step(wxSlider* slider, int delta);

    BackEnd& m_backEnd;
    SettingsStore& m_store;
    ParaFile& m_parameterFile;
    std::function<void(bool)> m_setSpindleMode;
    bool m_engraver = false;
    double m_laserBias = 0;
    PwmCalibration m_cal;

    std::array<wxTextCtrl*, FieldCount> m_fields{};
    wxSlider* m_coarse = nullptr;
    wxSlider* m_fine = nullptr;
    wxTextCtrl* m_speed = nullptr;
    wxTextCtrl* m_duty = nullptr;
    wxTextCtrl* m_volt = nullptr;
    wxCheckBox* m_invert = nullptr;
    wxCheckBox* m_spindle = nullptr;
};
