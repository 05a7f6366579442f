/*
 * Gathers the data of an axis drive, passes it to DriveCalculation::Calculate and shows the
 * results, the hints and the fields that failed. The list and check-box handlers store their
 * choice in m_inputs, adjust the dependent fields and finish with Calculate, unless the selection
 * does not resolve. Calculate reads all field texts afresh on each run, so typed values need no
 * handler of their own; Enter in four fields or the button starts a run. BuildControls has to come
 * first, since the bindings and handlers use the controls it creates.
 */
#include "settings/gui/CalcDrive.h"

#include "settings/DriveTables.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

using F = DriveField;

// Catalog lookup of a key that holds non-ASCII characters.
wxString Tr(const char* key)
{
    // The explicit UTF-8 conversion keeps signs such as ° and ² intact whatever encoding the
    // current locale uses; the plain _() macro is kept for ASCII keys.
    return wxGetTranslation(wxString::FromUTF8(key));
}

wxString StepperLabel(int row)
{
    // The labels are looked up on each call, so they follow the catalog loaded at that time. The
    // row is not checked and must be 0 to 5.
    const wxString labels[] = {Tr("Stepping angle °/Step:"), _("Torque Nm:"), _("Current A:"),
                               _("Resistance Ohm:"),         _("Induct mH:"), Tr("Inertia gcm²:")};
    return labels[row];
}

wxString ServoLabel(int row)
{
    // A servo has five detail rows. The empty sixth text keeps index 5 valid for the loop in
    // OnMotorTypeSelect, which goes over all detail rows and then hides the last one.
    const wxString labels[] = {_("Speed rpm:"),       _("Power W:"),       _("nom. torque Nm:"),
                               _("Stall torque Nm:"), Tr("Inertia gcm²:"), wxString()};
    return labels[row];
}

} // namespace

CalcDrive::CalcDrive(wxWindow* parent, wxWindowID id) : BaseDialog(parent, id, _("Calculation of axis parameters"))
{
    // Neutral efficiency for a drive without gear. It must be set here because the first Calculate
    // already runs from OnMotorTypeSelect, before OnGearCheck sets the same value.
    m_inputs.gearEfficiency = 1.0;
    BuildControls();

    m_motorType->Bind(wxEVT_CHOICE, &CalcDrive::OnMotorTypeSelect, this);
    m_motor->Bind(wxEVT_CHOICE, &CalcDrive::OnMotorSelect, this);
    m_driveType->Bind(wxEVT_CHOICE, &CalcDrive::OnDriveTypeSelect, this);
    m_bearing->Bind(wxEVT_CHOICE, &CalcDrive::OnBearingSelect, this);
    m_spindle->Bind(wxEVT_CHOICE, &CalcDrive::OnSpindleSelect, this);
    m_transmission->Bind(wxEVT_CHOICE, &CalcDrive::OnTransmissionSelect, this);
    m_gearCheck->Bind(wxEVT_CHECKBOX, &CalcDrive::OnGearCheck, this);
    m_brakingCheck->Bind(wxEVT_CHECKBOX, &CalcDrive::OnBrakingCheck, this);
    m_calculate->Bind(wxEVT_BUTTON, &CalcDrive::OnRecalculate, this);
    // These four fields were created with wxTE_PROCESS_ENTER, without which wxWidgets sends no
    // Enter event for them. Another field added here needs that style too.
    for (F f : {F::Steps, F::Length, F::Weight, F::Voltage})
        Field(f)->Bind(wxEVT_TEXT_ENTER, &CalcDrive::OnRecalculate, this);

    // "custom values" takes item 0, so item k matches table row k as SpindleRows expects. The
    // motor list is built the same way.
    m_spindle->Append(_("custom values"));
    for (const SpindleData& s : DriveTables::Spindles())
        m_spindle->Append(wxString::FromUTF8(s.name));
    // Selecting from code sends no event, so the fields stay empty until OnSpindleSelect is called
    // below.
    m_spindle->SetSelection(1);

    // The initial choices run as if the operator had made them.
    wxCommandEvent none;
    // Each of these handlers recalculates, so the early runs work on inputs that are only partly
    // set. The displayed state is complete after the last one, OnBearingSelect, has stored the
    // bearing factor.
    OnMotorTypeSelect(none);
    OnMotorSelect(none);
    OnDriveTypeSelect(none);
    OnSpindleSelect(none);
    OnGearCheck(none);
    OnBrakingCheck(none);
    OnBearingSelect(none);
    Centre();
}

void CalcDrive::BuildControls()
{
    auto field = [this](long style = 0) {
        return new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(90, -1), wxTE_RIGHT | style);
    };
    auto result = [this](bool plain = false) {
        wxTextCtrl* t = plain ? new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(120, -1), wxTE_RIGHT)
                              : new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(120, -1), wxTE_RIGHT);
        // Results cannot be typed into, but Calculate can still set their text while they are
        // disabled.
        t->Disable();
        return t;
    };
    auto rows = [](wxSizer* box) {
        auto* grid = new wxFlexGridSizer(2, 4, 6);
        grid->AddGrowableCol(0);
        box->Add(grid, wxSizerFlags().Expand().Border(wxALL, 4));
        return grid;
    };
    // Returns the caption so that callers can keep it for relabelling, as the motor details do, or
    // change its font, as the rough results do.
    auto add = [this](wxFlexGridSizer* grid, const wxString& caption, wxWindow* control) {
        auto* label = new wxStaticText(this, wxID_ANY, caption);
        grid->Add(label, wxSizerFlags().CenterVertical());
        grid->Add(control, wxSizerFlags().Expand());
        return label;
    };
    auto box = [this](const wxString& caption) { return new wxStaticBoxSizer(wxVERTICAL, this, caption); };

    // First column: motor type, gear, motor details.
    auto* col1 = new wxBoxSizer(wxVERTICAL);
    auto* motorTypeBox = box(_("Select Motor type:"));
    m_motorType = new wxChoice(this, wxID_ANY);
    m_motorType->Append(_("Stepping motor"));
    m_motorType->Append(_("Servo motor"));
    m_motorType->SetSelection(0);
    motorTypeBox->Add(m_motorType, wxSizerFlags().Expand().Border(wxALL, 4));
    col1->Add(motorTypeBox, wxSizerFlags().Expand());

    auto* gearBox = box(_("Select Gear type:"));
    m_gearCheck = new wxCheckBox(this, wxID_ANY, _("Gear reduction between motor and spindle/belt"));
    gearBox->Add(m_gearCheck, wxSizerFlags().Border(wxALL, 4));
    auto* gear = rows(gearBox);
    // The enum value is the index into m_fields, so a control must be stored before Field() is
    // asked for it, as in the add calls below.
    m_fields[size_t(F::GearPinion)] = field();
    m_fields[size_t(F::GearWheel)] = field();
    add(gear, _("Pinion no. of teeth:"), Field(F::GearPinion));
    add(gear, _("Gear wheel no. of teeth:"), Field(F::GearWheel));
    m_gearRatio = result();
    // Ratio shown while no gear is selected; OnGearCheck restores it when the gear is switched
    // off.
    m_gearRatio->ChangeValue("1");
    add(gear, _("Gear ratio:"), m_gearRatio);
    m_transmission = new wxChoice(this, wxID_ANY);
    // The order is significant: the item index goes to GearEfficiency as it is, so a new or moved
    // entry needs the same change there.
    for (const wxString& t : {_("timing belt"), _("open gear transmission"), _("gear in oil bath"), _("worm gear")})
        m_transmission->Append(t);
    m_transmission->SetSelection(0);
    add(gear, _("Transmission type:"), m_transmission);
    col1->Add(gearBox, wxSizerFlags().Expand().Border(wxTOP, 6));

    auto* motorBox = box(_("Motor details:"));
    auto* motor = rows(motorBox);
    m_motor = new wxChoice(this, wxID_ANY);
    add(motor, _("Select motor:"), m_motor);
    const F details[] = {F::Detail1, F::Detail2, F::Detail3, F::Detail4, F::Detail5, F::Detail6};
    // The rows start with the stepping motor captions. OnMotorTypeSelect later changes the
    // captions while the same fields stay in use, so Detail1 holds a step angle for a stepping
    // motor and a speed for a servo.
    for (int r = 0; r < DetailRows; ++r) {
        m_fields[size_t(details[r])] = field();
        m_detailLabels[r] = add(motor, StepperLabel(r), Field(details[r]));
    }
    m_fields[size_t(F::Steps)] = field(wxTE_PROCESS_ENTER);
    m_stepsLabel = add(motor, _("Microsteps/full step:"), Field(F::Steps));
    col1->Add(motorBox, wxSizerFlags().Expand().Border(wxTOP, 6));

    // Second column: drive type with spindle, belt and machine data.
    auto* driveBox = box(_("Select drive type:"));
    m_driveType = new wxChoice(this, wxID_ANY);
    // The order is tied to DriveEfficiency and to OnDriveTypeSelect, which takes index 2 as the
    // belt drive.
    for (const wxString& t : {_("Ball screw"), _("Acme screw"), _("Belt drive")})
        m_driveType->Append(t);
    m_driveType->SetSelection(0);
    driveBox->Add(m_driveType, wxSizerFlags().Expand().Border(wxALL, 4));
    m_bearing = new wxChoice(this, wxID_ANY);
    // The item index selects the value in BearingFactor, so this order has to match that function.
    for (const wxString& t : {_("bearing fixed - fixed"), _("bearing fixed - floating"),
                              _("bearing floating - floating"), _("bearing fixed - nothing")})
        m_bearing->Append(t);
    m_bearing->SetSelection(0);
    driveBox->Add(m_bearing, wxSizerFlags().Expand().Border(wxALL, 4));

    auto* spindleBox = box(_("Select Spindle:"));
    m_spindle = new wxChoice(this, wxID_ANY);
    spindleBox->Add(m_spindle, wxSizerFlags().Expand().Border(wxALL, 4));
    auto* spindle = rows(spindleBox);
    m_fields[size_t(F::Length)] = field(wxTE_PROCESS_ENTER);
    m_fields[size_t(F::Diameter)] = field();
    m_fields[size_t(F::Pitch)] = field();
    m_fields[size_t(F::CoreDiameter)] = field();
    add(spindle, _("Length (mm):"), Field(F::Length));
    add(spindle, _("Diameter (mm):"), Field(F::Diameter));
    add(spindle, _("Pitch: (mm)"), Field(F::Pitch));
    add(spindle, _("Core diameter (mm):"), Field(F::CoreDiameter));
    driveBox->Add(spindleBox, wxSizerFlags().Expand().Border(wxTOP, 6));

    auto* beltBox = box(_("Belt Drive"));
    auto* belt = rows(beltBox);
    m_fields[size_t(F::BeltTeeth)] = field();
    m_fields[size_t(F::BeltPitch)] = field();
    add(belt, _("Pinion no. of teeth:"), Field(F::BeltTeeth));
    add(belt, _("Belt pitch (mm):"), Field(F::BeltPitch));
    driveBox->Add(beltBox, wxSizerFlags().Expand().Border(wxTOP, 6));

    auto* machineBox = box(_("Machine Data:"));
    auto* machine = rows(machineBox);
    m_fields[size_t(F::Weight)] = field(wxTE_PROCESS_ENTER);
    m_fields[size_t(F::Voltage)] = field(wxTE_PROCESS_ENTER);
    add(machine, _("Weight of all moving parts on this axis (kg):"), Field(F::Weight));
    add(machine, _("Motor supply voltage:"), Field(F::Voltage));
    m_brakingCheck = new wxCheckBox(this, wxID_ANY, _("Calculate braking distance"));
    machineBox->Add(m_brakingCheck, wxSizerFlags().Border(wxALL, 4));
    auto* braking = rows(machineBox);
    m_fields[size_t(F::BrakingDistance)] = field();
    add(braking, _("min. braking distance (mm):"), Field(F::BrakingDistance));
    driveBox->Add(machineBox, wxSizerFlags().Expand().Border(wxTOP, 6));

    // Third column: results, "Calculate" and the hints.
    auto* resultBox = new wxStaticBoxSizer(wxVERTICAL, this);
    auto* results = rows(resultBox);
    m_stepsPerMm = result();
    m_criticalRpm = result(true);
    m_inertiaRatio = result();
    m_cornerRpm = result();
    m_pulseFrequency = result();
    add(results, _("Steps/mm:"), m_stepsPerMm);
    add(results, _("Spindle critical rpm:"), m_criticalRpm);
    add(results, _("Inertia ratio:"), m_inertiaRatio);
    add(results, _("Corner rpm stepping motor:"), m_cornerRpm);
    add(results, _("Pulse frequency:"), m_pulseFrequency);
    auto* note =
        new wxStaticText(this, wxID_ANY,
                         _("The following values are only given as a rule \nof thump. Actual values  depend on "
                           "the machine \ncharacteristics and could be very different."));
    wxFont small(wxFontInfo(8).Bold().Italic().Family(wxFONTFAMILY_SWISS));
    note->SetFont(small);
    resultBox->Add(note, wxSizerFlags().Border(wxALL, 4));
    auto* rough = rows(resultBox);
    m_maxVelocity = result();
    m_maxAcceleration = result();
    m_brakingDistance = result();
    m_brakingVelocity = result();
    const wxFont italic(wxFontInfo(8).Italic().Family(wxFONTFAMILY_SWISS));
    // The italic captions set these four rough values apart from the results above the note.
    add(rough, _("max. velocity (mm/s):"), m_maxVelocity)->SetFont(italic);
    add(rough, Tr("max. acceleration mm/s²:"), m_maxAcceleration)->SetFont(italic);
    add(rough, _("Braking distance (mm):"), m_brakingDistance)->SetFont(italic);
    add(rough, _("max. vel. for braking dist.:"), m_brakingVelocity)->SetFont(italic);
    m_calculate = new wxButton(this, wxID_ANY, _("Calculate"));
    resultBox->Add(m_calculate, wxSizerFlags().Expand().Border(wxALL, 4));
    resultBox->Add(new wxStaticText(this, wxID_ANY, _("Hints and notes:")), wxSizerFlags().Border(wxLEFT | wxTOP, 4));
    m_hints = new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, ConvertDialogToPixels(wxSize(0, 60)).y),
                             wxTE_MULTILINE | wxTE_WORDWRAP | wxTE_READONLY);
    resultBox->Add(m_hints, wxSizerFlags(1).Expand().Border(wxALL, 4));

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, _("Given Axis Parameters:"));
    heading->SetFont(wxFontInfo(12).Bold());
    left->Add(heading, wxSizerFlags().Border(wxBOTTOM, 4));
    auto* given = new wxBoxSizer(wxHORIZONTAL);
    given->Add(col1, wxSizerFlags().Expand());
    given->Add(driveBox, wxSizerFlags().Expand().Border(wxLEFT, 8));
    left->Add(given, wxSizerFlags(1).Expand());
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* resultsHeading = new wxStaticText(this, wxID_ANY, _("Results:"));
    resultsHeading->SetFont(wxFontInfo(12).Bold());
    right->Add(resultsHeading, wxSizerFlags().Border(wxBOTTOM, 4));
    right->Add(resultBox, wxSizerFlags(1).Expand());
    columns->Add(left, wxSizerFlags(2).Expand());
    columns->Add(right, wxSizerFlags(1).Expand().Border(wxLEFT, 8));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, wxSizerFlags(1).Expand().Border(wxALL, 8));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL, 8));
    // Fitting also fixes the minimum window size, so it comes after all controls have been added.
    SetSizerAndFit(top);
}

void CalcDrive::OnMotorTypeSelect(wxCommandEvent&)
{
    const bool stepper = m_motorType->GetSelection() == 0;
    m_inputs.isStepper = stepper;
    // The supply voltage can be edited for stepping motors and is locked for servos.
    Field(F::Voltage)->Enable(stepper);
    m_stepsLabel->SetLabel(stepper ? _("Microsteps/full step:") : _("effective steps/rev:"));
    for (int r = 0; r < DetailRows; ++r)
        m_detailLabels[r]->SetLabel(stepper ? StepperLabel(r) : ServoLabel(r));
    // The sixth row exists for stepping motors alone. Rotor inertia is in that row for them, but
    // in the fifth row for a servo.
    m_detailLabels[DetailRows - 1]->Show(stepper);
    Field(F::Detail6)->Show(stepper);
    // The list is rebuilt from nothing, with "custom values" first again so that item numbers keep
    // matching table rows.
    m_motor->Clear();
    m_motor->Append(_("custom values"));
    if (stepper) {
        for (const SteppingMotorData& m : DriveTables::SteppingMotors())
            m_motor->Append(wxString::FromUTF8(DriveTables::ListName(m.model)));
    } else {
        for (const ServoMotorData& m : DriveTables::ServoMotors())
            m_motor->Append(wxString::FromUTF8(DriveTables::ListName(m.model)));
    }
    // Picks the first motor of the table. As this sends no event, OnMotorSelect is called at the
    // end to fill the detail fields.
    m_motor->SetSelection(1);
    m_motor->SetFocus();
    // Captions of another length and the shown or hidden sixth row change the space needed, so the
    // sizers are run again.
    Layout();
    wxCommandEvent none;
    OnMotorSelect(none);
}

void CalcDrive::OnMotorSelect(wxCommandEvent&)
{
    // With nothing selected the item is -1, which the row functions reject as out of range; the
    // fields then keep their texts and no calculation runs.
    const int item = m_motor->GetSelection();
    const F details[] = {F::Detail1, F::Detail2, F::Detail3, F::Detail4, F::Detail5, F::Detail6};
    std::array<std::string, DetailRows> texts;
    if (m_inputs.isStepper) {
        if (!DriveTables::SteppingRows(item, texts))
            return;
    } else {
        // ServoRows fills an array of five texts, which is copied into the first five of the six
        // detail slots.
        std::array<std::string, DriveTables::ServoDetailRows> servo;
        if (!DriveTables::ServoRows(item, servo))
            return;
        std::copy(servo.begin(), servo.end(), texts.begin());
    }
    // For a servo five fields are updated; the hidden Detail6 keeps its last text.
    const int used = m_inputs.isStepper ? DriveTables::SteppingDetailRows : DriveTables::ServoDetailRows;
    for (int r = 0; r < used; ++r) {
        Field(details[r])->ChangeValue(wxString::FromUTF8(texts[r]));
        Field(details[r])->Enable(item == 0); // only custom values are typed
    }
    Calculate();
}

void CalcDrive::OnDriveTypeSelect(wxCommandEvent&)
{
    const int item = m_driveType->GetSelection();
    if (item == wxNOT_FOUND)
        return;
    // Items 0 and 1 are the two screw drives and item 2 is the belt. The spindle choices and the
    // belt fields are enabled in turn, so one set is open at a time.
    const bool spindle = item != 2;
    m_inputs.isSpindleDrive = spindle;
    m_inputs.driveEfficiency = DriveTables::DriveEfficiency(item);
    m_bearing->Enable(spindle);
    m_spindle->Enable(spindle);
    Field(F::Length)->Enable(spindle);
    Field(F::BeltTeeth)->Enable(!spindle);
    Field(F::BeltPitch)->Enable(!spindle);
    Calculate();
}

void CalcDrive::OnBearingSelect(wxCommandEvent&)
{
    const int item = m_bearing->GetSelection();
    if (item == wxNOT_FOUND)
        return;
    m_inputs.bearingFactor = DriveTables::BearingFactor(item);
    Calculate();
}

void CalcDrive::OnSpindleSelect(wxCommandEvent&)
{
    const int item = m_spindle->GetSelection();
    std::array<std::string, 3> texts;
    // Also covers an empty selection, since -1 is out of range for SpindleRows.
    if (!DriveTables::SpindleRows(item, texts))
        return;
    const F fields[] = {F::Diameter, F::Pitch, F::CoreDiameter};
    // Item 0 brings empty texts, so switching to custom values clears the three dimensions and
    // opens them for typing. A spindle from the table fills and locks them, and the length is then
    // the next value to enter, so it gets the focus.
    for (int k = 0; k < 3; ++k) {
        Field(fields[k])->ChangeValue(wxString::FromUTF8(texts[k]));
        Field(fields[k])->Enable(item == 0);
    }
    (item == 0 ? Field(F::Diameter) : Field(F::Length))->SetFocus();
    Calculate();
}

void CalcDrive::OnTransmissionSelect(wxCommandEvent&)
{
    const int item = m_transmission->GetSelection();
    if (item == wxNOT_FOUND)
        return;
    // Replaces the neutral 1.0. The operator can get here only with the gear box ticked, because
    // OnGearCheck disables the list otherwise.
    m_inputs.gearEfficiency = DriveTables::GearEfficiency(item);
    Calculate();
}

void CalcDrive::OnGearCheck(wxCommandEvent&)
{
    const bool gear = m_gearCheck->IsChecked();
    m_inputs.hasGear = gear;
    Field(F::GearPinion)->Enable(gear);
    Field(F::GearWheel)->Enable(gear);
    m_transmission->Enable(gear);
    // The ratio display is reset by hand because Calculate writes that field only when the result
    // contains a ratio; otherwise the last gear's ratio would stay visible.
    if (!gear) {
        m_gearRatio->ChangeValue("1");
        m_inputs.gearEfficiency = 1.0;
    }
    Calculate();
}

void CalcDrive::OnBrakingCheck(wxCommandEvent&)
{
    m_inputs.brakingCheck = m_brakingCheck->IsChecked();
    Field(F::BrakingDistance)->Enable(m_inputs.brakingCheck);
    // The focus is set before Calculate on purpose of order: if a field fails there,
    // ShowInputError moves the focus on to it.
    if (m_inputs.brakingCheck)
        Field(F::BrakingDistance)->SetFocus();
    Calculate();
}

void CalcDrive::OnRecalculate(wxCommandEvent&)
{
    Calculate();
}

void CalcDrive::ResetInputColours()
{
    // Every entry is dereferenced, here and in Calculate, so a new DriveField also needs a control
    // in BuildControls.
    for (wxTextCtrl* f : m_fields)
        f->SetBackgroundColour(*wxWHITE);
    // Repaints the whole dialog once instead of refreshing each field.
    Refresh();
}

void CalcDrive::ShowInputError(wxTextCtrl* field)
{
    field->SetBackgroundColour(ErrorColour());
    field->Refresh();
    field->SetFocus();
}

void CalcDrive::Calculate()
{
    // Hints and error colours of the previous run go first, so a corrected field does not stay
    // marked.
    m_hints->ChangeValue("");
    ResetInputColours();
    // Fields and input texts share the DriveField index. Disabled and hidden fields are copied as
    // well, so the calculation has to go by the flags in m_inputs to know which texts count.
    for (size_t k = 0; k < m_fields.size(); ++k)
        m_inputs.texts[k] = m_fields[k]->GetValue().ToStdString();
    const DriveResults r = DriveCalculation::Calculate(m_inputs);
    for (F f : r.failed)
        ShowInputError(Field(f)); // the last one keeps the focus
    auto show = [](wxTextCtrl* control, const std::string& text) { control->ChangeValue(wxString::FromUTF8(text)); };
    // The gear ratio, critical rpm, corner rpm and braking velocity are optional results. When one
    // is absent its control keeps the text it had, while the other results are overwritten in each
    // run.
    if (r.gearRatio)
        show(m_gearRatio, *r.gearRatio);
    show(m_stepsPerMm, r.stepsPerMm);
    if (r.criticalRpm)
        show(m_criticalRpm, *r.criticalRpm);
    show(m_inertiaRatio, r.inertiaRatio);
    if (r.cornerRpm)
        show(m_cornerRpm, *r.cornerRpm);
    show(m_pulseFrequency, r.pulseFrequency);
    show(m_maxVelocity, r.maxVelocity);
    show(m_maxAcceleration, r.maxAcceleration);
    if (r.brakingVelocity)
        show(m_brakingVelocity, *r.brakingVelocity);
    show(m_brakingDistance, r.brakingDistance);
    wxString hints;
    // The calculation returns hints as UTF-8 catalog keys. They are translated here, and a hint
    // without a catalog entry appears as it is.
    for (const std::string& line : r.hints)
        hints << wxGetTranslation(wxString::FromUTF8(line)) << "\n";
    m_hints->ChangeValue(hints);
}
