/*
 * Lets the operator choose whether a tool's own feed and speed replace those of the NC program,
 * and edit the two values. The caller builds the dialog, fills it with SetTool, shows it and reads
 * the results with the getters after OK. Nothing is written to the tool table here: the controls
 * are the only store, and the getters read them directly. Values are checked twice on OK, first by
 * the validator of each field and then together in TransferDataFromWindow.
 */
#include "tools/gui/ToolOvrFSDialog.h"

#include "foundation/NumberText.h"
#include "parameters/GeneralSettings.h"
#include "tools/ToolOverrideForm.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Builds the controls without any tool: both fields stay empty and both boxes clear until SetTool
// fills them.
ToolOvrFSDialog::ToolOvrFSDialog(wxWindow* parent) : BaseDialog(parent, wxID_ANY, _("Tool Settings"))
{
    const auto settings = TheGeneralSettings();
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL2");
    auto* grid = new wxGridBagSizer(0, 0);
    m_toolLabel = new wxStaticText(panel, wxID_ANY, _("Tool"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2");
    grid->Add(m_toolLabel, wxGBPosition(0, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(panel, wxID_ANY,
                               _("If enabled, individual tool settings override values in the NC-program"),
                               wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1"),
              wxGBPosition(1, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_overrideF = new wxCheckBox(panel, wxID_ANY, _("replace feed rate F by"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_CHECKBOX2");
    m_feedValue = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                 wxDefaultValidator, "ID_TEXTCTRL2");
    m_overrideS = new wxCheckBox(panel, wxID_ANY, _("replace speed/power S by"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_CHECKBOX3");
    m_speedValue = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                  wxDefaultValidator, "ID_TEXTCTRL3");
    // The limits are attached to the fields once, here; the upper speed limit is the MaxS setting
    // at the time the dialog is built.
    SetFloatValidator(m_feedValue, ToolOverrideForm::MinFeed, ToolOverrideForm::MaxFeed, nullptr, _("Feed rate F"));
    // 0 and not MinS: a tool without a speed of its own must stay confirmable.
    SetFloatValidator(m_speedValue, 0.0, settings->MaxS, nullptr, _("Speed/power S"));
    grid->Add(m_overrideF, wxGBPosition(2, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(m_feedValue, wxGBPosition(2, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(m_overrideS, wxGBPosition(3, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(m_speedValue, wxGBPosition(3, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    panel->SetSizer(grid);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* bar = new wxStdDialogButtonSizer;
    bar->AddButton(new wxButton(this, wxID_OK));
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
}

void ToolOvrFSDialog::SetTool(const ToolTable& table, int toolNo, bool overrideF, bool overrideS)
{
    // The form works out label, box states and number texts in one go, so the controls below only
    // display its result. The default feed from the settings goes in as one of its inputs.
    const ToolOverrideForm::View v =
        ToolOverrideForm::ForTool(table, toolNo, overrideF, overrideS, TheGeneralSettings()->DefaultFeed);
    // Returns before any control is touched, so a dialog filled earlier keeps showing the earlier
    // tool.
    if (!v.found)
        return;
    m_toolLabel->SetLabel(wxString::FromUTF8(v.label));
    m_overrideF->SetValue(v.overrideF);
    m_overrideS->SetValue(v.overrideS);
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    m_feedValue->ChangeValue(wxString::FromUTF8(v.feed));
    m_speedValue->ChangeValue(wxString::FromUTF8(v.speed));
    // The label's length depends on the tool, so the dialog is sized again after the new text is
    // in.
    GetSizer()->Fit(this);
}

// Called by the toolkit on OK once the field validators have passed. Returning false keeps the
// dialog open with the entries as typed.
bool ToolOvrFSDialog::TransferDataFromWindow()
{
    // OK has refused a field out of its range; the pair is checked as well.
    const auto settings = TheGeneralSettings();
    // Only text that is not a number becomes an empty optional. A number outside the range is
    // passed on with its value, so that Check can judge it: "abc" gives nothing, "0" gives 0.
    const auto read = [](wxTextCtrl* field) {
        double v = 0;
        return NumberValidator::ReadField(field, &v) == NumberFieldRules::Reading::NotANumber ? std::nullopt
                                                                                              : std::optional(v);
    };
    // The lower speed limit has to stay the same 0.0 as in the validator. With MinS here, a tool
    // without a speed would pass its field and then be refused at this point.
    const std::string problem = ToolOverrideForm::Check(read(m_feedValue), read(m_speedValue), 0.0, settings->MaxS);
    if (!problem.empty()) {
        wxMessageBox(wxString::FromUTF8(problem), GetTitle(), wxOK | wxICON_WARNING | wxCENTRE, this);
        return false;
    }
    return BaseDialog::TransferDataFromWindow();
}

// Tells whether GetFeed is meant to apply: the feed is returned whether or not this box is ticked,
// so callers must ask here first.
bool ToolOvrFSDialog::GetOverrideF() const
{
    return m_overrideF->GetValue();
}

// The same condition for GetSpeed, independent of the feed; either value can be replaced alone.
bool ToolOvrFSDialog::GetOverrideS() const
{
    return m_overrideS->GetValue();
}

// Parsed from the field at each call, so it must be read while the dialog still exists. Its range
// is assured only after OK.
double ToolOvrFSDialog::GetFeed() const
{
    return NumberValidator::ValueOf(m_feedValue, 0);
}

// Can be 0 even after OK, since the speed check allows it for a tool without a speed of its own.
double ToolOvrFSDialog::GetSpeed() const
{
    return NumberValidator::ValueOf(m_speedValue, 0);
}
