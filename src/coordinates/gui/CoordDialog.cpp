/*
 * Asks for the value an axis should read and turns it into a new work offset. EnterCoordinate
 * checks the right and the machine state, runs the dialog modally over the clicked field, and
 * hands the confirmed number to CoordinateEntry::NewOffset, whose result goes to the machine. The
 * Enter handler leaves that number in m_confirmed before it ends the dialog, so it is meaningful
 * only after wxID_OK.
 */
#include "coordinates/gui/CoordDialog.h"

#include "coordinates/CoordinateEntry.h"
#include "coordinates/WorkOffsetEditor.h"
#include "coordinates/WorkOffsetTarget.h"
#include "foundation/LogMessage.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>

CoordDialog::CoordDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Enter Coordinate"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_value = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_RIGHT | wxTE_PROCESS_ENTER);
    m_value->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(100, -1)).x, -1));
    m_value->SetFont(wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // No axis is known yet; EnterCoordinate sets the validator again with the axis name.
    SetFloatValidator(m_value, -WorkOffsetEditor::FieldLimit, WorkOffsetEditor::FieldLimit, nullptr);
    m_value->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        // Enter confirms the text shown, typed or taken from the read-out: the check reads it either way.
        m_value->MarkDirty();
        // Validate applies the limits, then ReadField delivers the number. Both must succeed
        // before the dialog may close.
        if (!Validate() || NumberValidator::ReadField(m_value, &m_confirmed) != NumberFieldRules::Reading::Number)
            return; // told, naming the axis; the dialog stays open
        EndModal(wxID_OK);
    });
    // No Cancel button to stand for Esc.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        // EndModal is valid only while the dialog runs modally. Other keys are skipped on,
        // otherwise neither typing nor Enter would reach the field.
        if (key.GetKeyCode() == WXK_ESCAPE && IsModal())
            EndModal(wxID_CANCEL);
        else
            key.Skip();
    });
    top->Add(m_value, wxSizerFlags(1).Expand().Border(wxALL, 5));
    m_relative = new wxCheckBox(this, wxID_ANY, _("relative"));
    top->Add(m_relative, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    // The fitted size covers only the contents, so the width is raised to the title's need and to
    // at least 200 pixels.
    const wxSize size(std::max({200, GetSize().x, TitleWidth()}), GetSize().y);
    SetMinSize(size);
    SetSize(size);
}

int CoordDialog::TitleWidth() const
{
    // Window managers draw titles bold and bigger than the dialog's text,
    // beside an icon and the close box.
    const wxFont title = GetFont().Bold().Scaled(1.2f);
    int width = 0;
    GetTextExtent(GetTitle(), &width, nullptr, nullptr, nullptr, &title);
    return width + 2 * FromDIP(60);
}

bool CoordDialog::EnterCoordinate(wxWindow* parent, wxTextCtrl& field, int channel, WorkOffsetTarget& machine,
                                  const std::function<bool(int right)>& hasRight)
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: CoordDoubleClick");
    // An empty hasRight counts as a refusal. The right is checked before the machine state, so a
    // user without it is turned away first.
    if (!hasRight || !hasRight(CoordinateEntry::RequiredRight))
        return false;
    if (!CoordinateEntry::MayOpen(true, machine.IsProgramRunning(), machine.CurrentOffset()))
        return false;
    CoordDialog dialog(parent);
    // Centres the dialog on the field: a field 100 wide at x 500 and a dialog 200 wide give 500 +
    // (100 - 200) / 2 = 450, and both centres lie at 550.
    const wxPoint at = field.GetScreenPosition() + (field.GetSize() - dialog.GetSize()) / 2;
    dialog.Move(at);
    dialog.m_value->ChangeValue(field.GetValue());
    // With the old text selected, the first key typed replaces it.
    dialog.m_value->SelectAll();
    const auto settings = TheSettingsStore().Current();
    const auto axisName = settings->mapping->GetNameOfChannel(channel);
    // Only linear axes are entered in inches; a rotary axis stays in degrees whatever the display
    // unit.
    const bool inchLinear = settings->general->DisplayInch && !AxisMapping::IsRotaryName(axisName);
    SetFloatValidator(dialog.m_value, -WorkOffsetEditor::FieldLimit, WorkOffsetEditor::FieldLimit, nullptr,
                      axisName > 0 && axisName < NumAxisNames ? wxString(AxisNames[axisName]) : wxString());
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Position and transformation are read after the dialog has closed, so the offset fits where
    // the machine is at confirmation, not where it was at the double-click.
    const auto offset = CoordinateEntry::NewOffset(machine.CurrentTransformation(), machine.MachinePosition(), channel,
                                                   dialog.m_confirmed, dialog.m_relative->GetValue(), inchLinear);
    // No offset came out of the entry, so the machine is left as it was.
    if (!offset)
        return false;
    machine.ChangeOffsetTo(*offset);
    return true;
}
