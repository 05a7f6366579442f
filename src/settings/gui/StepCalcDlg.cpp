/*
 * Builds a dialog that works out a corrected axis resolution from a commanded and a measured
 * distance. The caller hands its resolution text in through SetResolution and fetches the result
 * with GetNewResolution. In between, an edit to either distance reruns the calculation over the
 * three input fields and writes the outcome into the read-only fourth. That field's text is the
 * only store of the result, and the Save button is switched by judging that same text.
 */
#include "settings/gui/StepCalcDlg.h"

#include "settings/StepCalculator.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <limits>

StepCalcDlg::StepCalcDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : BaseDialog(parent, id, _("Simple Step Calculator"), WindowSlot, pos, size)
{
    // Rows 0 and 1 hold the instructions across all three columns; the rows below them are split
    // into caption, field and unit.
    auto* grid = new wxGridBagSizer(4, 8);
    grid->Add(new wxStaticText(this, wxID_ANY,
                               _("Move the axis a defined distance, for example 100 mm, using jog keys\nor the MDI. "
                                 "Measure the actual distance traveled by the respective\naxis. Enter both values in "
                                 "the corresponding fields. The corrected\nresulution (steps per unit) is then "
                                 "recalculated and displayed.")),
              wxGBPosition(0, 0), wxGBSpan(1, 3), wxBOTTOM, 6);
    grid->Add(new wxStaticText(this, wxID_ANY,
                               _("Caution: The values determined are reference values and are only\nas accurate as "
                                 "your measuring method and your drive components.\nIt may be required to compensate "
                                 "backlash and spindle or rack/pinion\npitch errors to get the optimum accuracy.")),
              wxGBPosition(1, 0), wxGBSpan(1, 3), wxBOTTOM, 6);
    // Places one row. The field must already exist when it is passed in, as only the two texts are
    // created here.
    auto row = [&](int r, const wxString& caption, wxTextCtrl* field, const wxString& unit) {
        grid->Add(new wxStaticText(this, wxID_ANY, caption), wxGBPosition(r, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL);
        grid->Add(field, wxGBPosition(r, 1), wxDefaultSpan, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, unit), wxGBPosition(r, 2), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    };
    // Read-only stops typing, not the code: SetResolution still fills this field.
    m_oldResolution = new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT | wxTE_READONLY);
    m_commandedDistance = new myTextCtrl(this, wxID_ANY, "100.0", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    m_measuredDistance = new myTextCtrl(this, wxID_ANY, "100.0", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    m_newResolution = new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT | wxTE_READONLY);
    row(2, _("Current (old) resolution:"), m_oldResolution, _("steps/mm"));
    row(3, _("Commanded distance:"), m_commandedDistance, _("mm"));
    row(4, _("Measured distance:"), m_measuredDistance, _("mm"));
    row(5, _("Recalculated (new) resolution:"), m_newResolution, _("steps/mm"));
    // Spare width goes to the column of the fields; captions and units keep their own width.
    grid->AddGrowableCol(1);

    auto* buttons = new wxStdDialogButtonSizer();
    m_save = new wxButton(this, wxID_OK, _("Save new value"));
    buttons->AddButton(m_save);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    // Realize arranges the buttons in the platform's order, so it has to follow the last
    // AddButton.
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, wxSizerFlags(1).Expand().Border(wxALL, 10));
    top->Add(buttons, wxSizerFlags().Right().Border(wxALL, 10));
    SetSizerAndFit(top);

    // One handler serves both distances. It reads the old resolution and writes the new one as
    // well, so it is bound only after all four fields exist.
    m_commandedDistance->Bind(wxEVT_TEXT, &StepCalcDlg::OnDistanceChanged, this);
    m_measuredDistance->Bind(wxEVT_TEXT, &StepCalcDlg::OnDistanceChanged, this);
    // The caller's text, read as a number field reads it.
    SetFloatValidator(m_oldResolution, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                      nullptr);
    // Distances range from 0 to 1000000 mm; the direction of the move is not entered, so negative
    // values lie outside.
    SetFloatValidator(m_commandedDistance, 0, 1000000, nullptr);
    SetFloatValidator(m_measuredDistance, 0, 1000000, nullptr);
}

void StepCalcDlg::SetResolution(const wxString& text)
{
    // ChangeValue raises no wxEVT_TEXT, so filling the fields starts no calculation, and Save has
    // to be updated explicitly afterwards.
    m_oldResolution->ChangeValue(text);
    m_newResolution->ChangeValue(text);
    UpdateSave();
}

wxString StepCalcDlg::GetNewResolution() const
{
    // The text exactly as displayed, without a conversion to a number and back.
    return m_newResolution->GetValue();
}

void StepCalcDlg::OnDistanceChanged(wxCommandEvent&)
{
    // A field holding no number counts as 0: the old resolution stays.
    m_newResolution->ChangeValue(StepCalculator::NewResolution(NumberValidator::ValueOf(m_oldResolution, 0),
                                                               NumberValidator::ValueOf(m_commandedDistance, 0),
                                                               NumberValidator::ValueOf(m_measuredDistance, 0)));
    // Save depends on the text just written, so this must come after ChangeValue, which itself
    // notifies nobody.
    UpdateSave();
}

// A result that is not a number ("OVFL") would reach the axis page as 0.
void StepCalcDlg::UpdateSave()
{
    m_save->Enable(StepCalculator::CanSave(m_newResolution->GetValue().ToStdString()));
}
