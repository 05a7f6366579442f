/*
 * Lets the operator drive the PWM output with two sliders while editing the limits that tie
 * spindle speed to duty. Slider moves and field entries pass through the same cycle: the fields
 * are read into the calibration, a rule restores the gap between minimum and maximum, and changed
 * values are written back. Slider moves then also send the new duty to the back-end. The output is
 * live from construction on, and the destructor switches it off. Limits reach the settings only on
 * saving, whereas the invert flag is stored at once.
 */
#include "io/gui/CalibPwmDialog.h"

#include "foundation/NumberText.h"
#include "motion/BackEnd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

wxString Number(double value)
{
    return wxString::FromUTF8(Utils::FormatNumber(value, 9, true));
}

} // namespace

// Builds the controls first, then binds the handlers, and fills the fields last, since showing
// values and sending the duty need every control to exist.
CalibPwmDialog::CalibPwmDialog(wxWindow* parent, BackEnd& backEnd, SettingsStore& store, ParaFile& parameterFile,
                               bool spindleOn, std::function<void(bool)> setSpindleMode)
    : wxDialog(parent, wxID_ANY, _("PWM Output Calibration")), m_backEnd(backEnd), m_store(store),
      m_parameterFile(parameterFile), m_setSpindleMode(std::move(setSpindleMode))
{
    // Save checks the number fields inside the boxes too.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    // Holds on to the settings that were current on opening; the laser bias kept from them is what
    // the destructor sends back.
    const auto settings = m_store.Current()->general;
    m_engraver = MachineKinds::IsEngraver(settings->MachineType);
    m_laserBias = settings->LaserBias;
    m_cal = PwmCalibration::FromSettings(*settings);

    auto arrow = [](wxWindow* owner, const wxArtID& art) {
        return new wxBitmapButton(owner, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_BUTTON));
    };
    auto readOnly = [](wxWindow* owner) {
        return new myTextCtrl(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_RIGHT | wxTE_READONLY);
    };

    auto* outputBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Output setting"));
    wxWindow* ob = outputBox->GetStaticBox();
    // Four columns: label, step down, slider, step up. Column 2, the slider, takes the spare
    // width.
    auto* sliders = new wxFlexGridSizer(4, 5, 5);
    sliders->AddGrowableCol(2);
    auto* coarseDown = arrow(ob, wxART_GO_BACK);
    auto* coarseUp = arrow(ob, wxART_GO_FORWARD);
    m_coarse = new wxSlider(ob, wxID_ANY, 0, 0, 1000, wxDefaultPosition, wxSize(250, -1), wxSL_HORIZONTAL);
    m_coarse->SetTickFreq(100);
    sliders->Add(new wxStaticText(ob, wxID_ANY, _("Coarse")), wxSizerFlags().CenterVertical());
    sliders->Add(coarseDown);
    sliders->Add(m_coarse, wxSizerFlags().Expand());
    sliders->Add(coarseUp);
    auto* fineDown = arrow(ob, wxART_GO_BACK);
    auto* fineUp = arrow(ob, wxART_GO_FORWARD);
    m_fine = new wxSlider(ob, wxID_ANY, 0, -100, 100, wxDefaultPosition, wxSize(250, -1), wxSL_HORIZONTAL);
    m_fine->SetTickFreq(20);
    sliders->Add(new wxStaticText(ob, wxID_ANY, _("Fine")), wxSizerFlags().CenterVertical());
    sliders->Add(fineDown);
    sliders->Add(m_fine, wxSizerFlags().Expand());
    sliders->Add(fineUp);
    outputBox->Add(sliders, wxSizerFlags().Expand().Border(wxALL, 5));
    auto* shown = new wxBoxSizer(wxHORIZONTAL);
    m_speed = readOnly(ob);
    m_duty = readOnly(ob);
    m_volt = readOnly(ob);
    for (auto [label, ctrl] : {std::pair{_("S"), m_speed}, {_("PWM"), m_duty}, {_("Voltage"), m_volt}}) {
        shown->Add(new wxStaticText(ob, wxID_ANY, label), wxSizerFlags().CenterVertical().Border(wxALL, 5));
        shown->Add(ctrl, wxSizerFlags(1).Border(wxALL, 5));
    }
    m_spindle = new wxCheckBox(ob, wxID_ANY, _("M3 Output"));
    // Setting the value from code raises no checkbox event, so the box shows the state passed in
    // without switching the output.
    m_spindle->SetValue(spindleOn);
    shown->Add(m_spindle, wxSizerFlags().CenterVertical().Border(wxALL, 5));
    outputBox->Add(shown, wxSizerFlags().Expand());

    auto* limitsBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Limits"));
    wxWindow* lb = limitsBox->GetStaticBox();
    // Six columns, so each group of six items below forms one row; adding a control means
    // rebalancing the row.
    auto* limits = new wxFlexGridSizer(6, 5, 5);
    // Creates a limit field and records it under its index, which the handlers and ShowFields use
    // later. Without wxTE_PROCESS_ENTER the control would not send the Enter event bound below.
    auto field = [&](Field f, double minimum, double maximum) {
        m_fields[f] = new myTextCtrl(lb, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_RIGHT | wxTE_PROCESS_ENTER);
        SetFloatValidator(m_fields[f], minimum, maximum, nullptr);
        return m_fields[f];
    };
    auto* minPwmHere = arrow(lb, wxART_GO_BACK);
    minPwmHere->SetToolTip(_("insert current value here"));
    auto* maxPwmHere = arrow(lb, wxART_GO_BACK);
    maxPwmHere->SetToolTip(_("insert current value here"));
    limits->Add(new wxStaticText(lb, wxID_ANY, _("min. S")), wxSizerFlags().CenterVertical());
    limits->Add(field(MinS, 0, PwmCalibration::kMaxSpeed));
    limits->Add(new wxStaticText(lb, wxID_ANY, _("min. PWM")), wxSizerFlags().CenterVertical());
    limits->Add(field(MinPwm, 0, PwmCalibration::kMaxDuty));
    m_fields[MinPwm]->SetToolTip(_("PWM duty % at min S"));
    limits->Add(minPwmHere);
    m_invert = new wxCheckBox(lb, wxID_ANY, _("PWM inverted"));
    m_invert->SetValue(settings->InvertPwm);
    limits->Add(m_invert, wxSizerFlags().CenterVertical());
    limits->Add(new wxStaticText(lb, wxID_ANY, _("max. S")), wxSizerFlags().CenterVertical());
    limits->Add(field(MaxS, 0, PwmCalibration::kMaxSpeed));
    limits->Add(new wxStaticText(lb, wxID_ANY, _("max. PWM")), wxSizerFlags().CenterVertical());
    limits->Add(field(MaxPwm, 0, PwmCalibration::kMaxDuty));
    m_fields[MaxPwm]->SetToolTip(_("PWM duty % at max S"));
    limits->Add(maxPwmHere);
    // Fills the sixth cell, which the invert box takes in the row above, so that the voltage
    // starts a new row.
    limits->AddSpacer(0);
    limits->Add(new wxStaticText(lb, wxID_ANY, _("max. V")), wxSizerFlags().CenterVertical());
    // The lower bound of 1 matches FromSettings, which replaces a smaller full scale voltage by
    // 10.
    limits->Add(field(MaxVolt, 1, 400));
    m_fields[MaxVolt]->SetToolTip(_("full scale voltage"));
    limitsBox->Add(limits, wxSizerFlags().Expand().Border(wxALL, 5));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(outputBox, wxSizerFlags().Expand().Border(wxALL, 5));
    top->Add(limitsBox, wxSizerFlags().Expand().Border(wxALL, 5));
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();

    coarseDown->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(m_coarse, -1); });
    coarseUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(m_coarse, 1); });
    fineDown->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(m_fine, -1); });
    fineUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(m_fine, 1); });
    // A coarse move recentres the fine slider, so the fraction is exactly the coarse position: 250
    // gives 0.25. The limits are settled before the output is computed from them.
    m_coarse->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
        m_fine->SetValue(0);
        LowerMinimums();
        UpdateOutput();
    });
    m_fine->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
        LowerMinimums();
        UpdateOutput();
    });
    // The end just typed stays and the other one gives way: entering a minimum pushes the maximum
    // up, and entering a maximum pushes the minimum down.
    for (Field f : {MinS, MinPwm})
        m_fields[f]->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { RaiseMaximums(); });
    for (Field f : {MaxS, MaxPwm})
        m_fields[f]->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { LowerMinimums(); });
    // The voltage takes part in no gap rule, so it is only read and the shown voltage refreshed.
    m_fields[MaxVolt]->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        ReadFields();
        UpdateOutput();
    });
    // Takes the duty shown now as the new minimum. ChangeValue raises no text event, so the rule
    // has to be called here to read the field.
    minPwmHere->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_fields[MinPwm]->ChangeValue(m_duty->GetValue());
        RaiseMaximums();
    });
    // The counterpart for the maximum: with duty 30 shown and a minimum of 40, the minimum drops
    // to 29.9.
    maxPwmHere->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_fields[MaxPwm]->ChangeValue(m_duty->GetValue());
        LowerMinimums();
    });
    m_invert->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // At once, so the output shows the effect; a cancel does not take it back.
        const bool inverted = m_invert->IsChecked();
        m_store.EditGeneralSettings([inverted](GeneralSettings& s) { s.InvertPwm = inverted; });
        UpdateOutput();
    });
    m_spindle->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        const bool on = m_spindle->IsChecked();
        // The callback is optional, and calling an empty std::function would throw.
        if (m_setSpindleMode)
            m_setSpindleMode(on);
        m_backEnd.SetOutput(kSpindleOutput, on, false);
    });

    // No earlier calibration is passed, so all five fields are written. Both sliders stand at 0,
    // so the update that follows sends the minimum duty.
    ShowFields();
    UpdateOutput();
    if (m_engraver)
        m_backEnd.UpdatePwm(-1.0);
}

CalibPwmDialog::~CalibPwmDialog()
{
    // Every way out leaves the spindle off and the laser bias as configured.
    m_backEnd.SetOutput(kSpindleOutput, false, false);
    // Sends a duty of 0 directly, not the lowest calibrated duty, which may be above 0.
    m_backEnd.SetSignalValue(kPwmOutput, 0.0);
    // Undoes the value sent at the end of the constructor, for engravers only; a bias of 15 goes
    // out as 0.15.
    if (m_engraver)
        m_backEnd.UpdatePwm(m_laserBias / 100.0);
}

double CalibPwmDialog::Fraction() const
{
    return PwmCalibration::Fraction(m_coarse->GetValue(), m_fine->GetValue());
}

// Brings typed text into the calibration. The gap rules call it first because they work on the
// numbers, not on the controls, and an entry may not have been confirmed with Enter.
void CalibPwmDialog::ReadFields()
{
    // An entry the check would refuse leaves the value before it in use.
    for (Field f : {MinS, MaxS, MinPwm, MaxPwm, MaxVolt})
        *Value(m_cal, f) = NumberValidator::ValueOf(m_fields[f], *Value(m_cal, f));
}

// Gives a pointer into the calibration passed in, for reading and writing, so it is valid only as
// long as that object. The array must follow the order of the Field enumerators; otherwise a field
// would edit the wrong limit.
double* CalibPwmDialog::Value(PwmCalibration& cal, Field f)
{
    double* const values[FieldCount] = {&cal.minS, &cal.minPwm, &cal.maxS, &cal.maxPwm, &cal.maxVolt};
    return values[f];
}

void CalibPwmDialog::ShowFields(PwmCalibration* before)
{
    // Only the values a rule changed are rewritten, and a field the operator
    // typed into stays marked so: Save still checks every entry.
    for (Field f : {MinS, MaxS, MinPwm, MaxPwm, MaxVolt}) {
        // Exact comparison is right here, because a value that no rule touched is an unchanged
        // copy.
        if (before && *Value(*before, f) == *Value(m_cal, f))
            continue;
        wxTextCtrl* field = m_fields[f];
        // Must be read before ChangeValue, which resets the modified mark of the control.
        const bool typed = field->IsModified();
        field->ChangeValue(Number(*Value(m_cal, f)));
        if (typed)
            field->MarkDirty();
    }
}

void CalibPwmDialog::UpdateOutput()
{
    const double fraction = Fraction();
    // With limits 10..90 % and 0..24000, a fraction of 0.5 gives duty 50 and speed 12000; at 10 V
    // full scale the voltage is 5.
    const double duty = m_cal.Duty(fraction);
    m_speed->ChangeValue(Number(m_cal.Speed(fraction)));
    m_duty->ChangeValue(Number(duty));
    m_volt->ChangeValue(Number(m_cal.Volt(duty)));
    // Sends the computed duty itself, not the number formatted for display.
    m_backEnd.SetSignalValue(kPwmOutput, duty);
}

void CalibPwmDialog::LowerMinimums()
{
    ReadFields();
    // Copied after the fields are read, so the comparison in ShowFields finds only what the rule
    // moved and leaves the operator's own text alone.
    PwmCalibration before = m_cal;
    if (m_cal.LowerMinimums())
        ShowFields(&before);
}

void CalibPwmDialog::RaiseMaximums()
{
    ReadFields();
    PwmCalibration before = m_cal;
    // A minimum of 8000 typed over a maximum of 5000 moves the maximum to 8001, and only that
    // field is rewritten.
    if (m_cal.RaiseMaximums())
        ShowFields(&before);
}

void CalibPwmDialog::Step(wxSlider* slider, int delta)
{
    // Setting the slider from code raises no slider event, so the rule and the update are repeated
    // here. Unlike dragging, a coarse step keeps the fine position. One coarse step changes the
    // fraction by 0.001, one fine step by 0.0005.
    slider->SetValue(slider->GetValue() + delta);
    LowerMinimums();
    UpdateOutput();
}

bool CalibPwmDialog::SaveSettings()
{
    // Reads the fields once more, so entries typed without Enter are saved too, and settles the
    // gaps before anything is stored.
    LowerMinimums();
    // Starts from a copy of the settings current now, not those from opening, so values this
    // dialog does not edit keep their latest state.
    GeneralSettings settings = *m_store.Current()->general;
    m_cal.StoreInto(settings);
    settings.InvertPwm = m_invert->IsChecked();
    return m_store.ApplyGeneralSettings(settings, m_parameterFile);
}
