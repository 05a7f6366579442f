/*
 * Edits the machining values of one plotter pen. Fill keeps a copy of the form, shows its values
 * and enables the controls as the form says; Read returns that copy overlaid with the present
 * input. Unlike a display-only number, the tool can be typed as well as chosen from the tool
 * table, so both ways have to end in the same field.
 */
#include "import/gui/StiftDialog.h"

#include "foundation/NumberText.h"
#include "import/gui/ImportControls.h"
#include "import/gui/NumberField.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

wxString PenNumberText(double v)
{
    return NumberField::Text(v);
}

} // namespace

StiftDialog::StiftDialog(wxWindow* parent, ToolTable& tools)
    : BaseDialog(parent, wxID_ANY, _("Tool Settings")), m_tools(tools)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Path settings"));
    wxWindow* group = box->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, wxSize(FromDIP(6), FromDIP(4)));
    m_active = new wxCheckBox(group, wxID_ANY, _("Layer enabled"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_CHECKBOX1");
    m_active->SetValue(true);
    grid->Add(m_active);
    // Fills the second cell beside the check box; without it the tool button would move up into
    // that cell and each later pair would be split across rows.
    grid->AddSpacer(0);
    m_selectTool = new wxButton(group, wxID_ANY, _("Select Tool"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON1");
    grid->Add(m_selectTool);
    const auto field = [&](const char* name) {
        return new myTextCtrl(group, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    };
    m_tool = field("ID_TEXTCTRL1");
    // The tool is a whole number from 1 to 999, checked under the name "Tool" because this field
    // has a button beside it and no label.
    SetIntValidator(m_tool, 1, 999, nullptr, _("Tool"));
    grid->Add(m_tool, wxSizerFlags().Expand());
    // Adds two cells, label and field, which keeps the two-column grid in step.
    const auto row = [&](const wxString& label, wxTextCtrl* text) {
        grid->Add(new wxStaticText(group, wxID_ANY, label), wxSizerFlags().CentreVertical());
        grid->Add(text, wxSizerFlags().Expand());
    };
    m_zDepth = field("ID_TEXTCTRL2");
    SetFloatValidator(m_zDepth, -99999.9, 99999.9, nullptr);
    row(_("Z-depth"), m_zDepth);
    m_spindle = field("ID_TEXTCTRL3");
    ImportControls::LimitSpeed(m_spindle);
    row(_("Spindle speed"), m_spindle);
    m_feed = field("ID_TEXTCTRL4");
    ImportControls::LimitFeed(m_feed);
    row(_("XY-Feed"), m_feed);
    m_zFeed = field("ID_TEXTCTRL5");
    ImportControls::LimitFeed(m_zFeed);
    row(_("Z-Feed"), m_zFeed);
    box->Add(grid, wxSizerFlags().Expand().Border());

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, wxSizerFlags(1).Expand().Border());
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border());
    SetSizerAndFit(top);
    Centre();
    m_selectTool->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectTool(); });
}

void StiftDialog::Fill(const HpglPenForm& f)
{
    // Kept for Read, which needs the enabled states and a value to fall back on.
    m_filled = f;
    m_active->SetValue(f.active);
    const auto put = [](wxTextCtrl* t, const HpglPenForm::Field& v) {
        t->ChangeValue(PenNumberText(v.value));
        t->Enable(v.enabled);
    };
    put(m_zDepth, f.zDepth);
    put(m_feed, f.feed);
    put(m_zFeed, f.zFeed);
    put(m_spindle, f.spindleSpeed);
    // The form stores the tool as a double like its other numbers, so it is cast to show "5" and
    // not a decimal text.
    m_tool->ChangeValue(wxString::FromUTF8(Utils::IntToText(static_cast<int>(f.tool.value))));
    m_tool->Enable(f.tool.enabled);
    m_selectTool->Enable(f.selectToolEnabled);
}

// Builds the result from the kept form, so the enabled states pass through unchanged. A number
// replaces the kept value only if its field's check accepts it: a kept feed of 800 survives the
// text "fast".
HpglPenForm StiftDialog::Read() const
{
    HpglPenForm f = m_filled;
    f.active = m_active->GetValue();
    // The tool goes through the same double version of Take as the rest, matching its type in the
    // form; its integer validator still decides what is accepted.
    const std::pair<wxTextCtrl*, double*> numbers[] = {{m_zDepth, &f.zDepth.value},
                                                       {m_feed, &f.feed.value},
                                                       {m_zFeed, &f.zFeed.value},
                                                       {m_spindle, &f.spindleSpeed.value},
                                                       {m_tool, &f.tool.value}};
    for (const auto& [field, value] : numbers)
        NumberField::Take(field, value);
    return f;
}

void StiftDialog::OnSelectTool()
{
    int tool = 0;
    if (ImportControls::SelectTool(this, m_tools, tool)) {
        // The kept form follows the choice too, so that Read falls back on the chosen tool, not
        // the one from Fill, if the text is later made unreadable. Cancelling changes neither.
        m_filled.tool.value = tool;
        m_tool->ChangeValue(wxString::FromUTF8(Utils::IntToText(tool)));
    }
}
