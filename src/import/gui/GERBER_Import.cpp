/*
 * Builds a two-column form from the table DispenserSettings::Fields() and moves values between
 * that form and a DispenserSettings. m_fields is filled in table order, so one index names the
 * same setting in the constructor, SetValues and GetValues. Pressing OK leads to OnOk, which runs
 * the validators and then a trial GetValues; the dialog closes only if both succeed. The caller
 * reads the accepted values with GetValues afterwards.
 */
#include "import/gui/GERBER_Import.h"

#include "import/DispenserSettings.h"
#include "import/gui/NumberField.h"
#include "widgets/NumberFieldRules.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

GERBER_Import::GERBER_Import(wxWindow* parent, wxWindowID id) : BaseDialog(parent, id, _("Gerber Dispenser Import"))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(2);
    for (const auto& field : DispenserSettings::Fields()) {
        // Labels are named after their fields: ID_TEXTCTRL8 has ID_STATICTEXT8.
        wxString labelName(field.name);
        labelName.Replace("TEXTCTRL", "STATICTEXT");
        auto* label = new wxStaticText(panel, wxID_ANY, wxGetTranslation(field.label), wxDefaultPosition, wxDefaultSize,
                                       0, labelName);
        grid->Add(label, wxSizerFlags().CentreVertical().Border(wxALL, 5));
        auto* text = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                    wxDefaultValidator, field.name);
        grid->Add(text, wxSizerFlags().Centre().Border(wxALL, 5));
        // An entry points either to a whole-number member or, when whole is null, to a real one.
        // GetValues makes the same choice, so validator and reading agree.
        if (field.whole != nullptr)
            SetIntValidator(text, static_cast<int32_t>(field.minimum), static_cast<int32_t>(field.maximum), nullptr);
        else
            SetFloatValidator(text, field.minimum, field.maximum, nullptr);
        m_fields.push_back(text);
    }
    panel->SetSizer(grid);
    grid->SetSizeHints(panel);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    top->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();
    Bind(wxEVT_BUTTON, &GERBER_Import::OnOk, this, wxID_OK);
}

void GERBER_Import::SetValues(const DispenserSettings& settings)
{
    const char sep = static_cast<char>(NumberFieldRules::DecimalSeparator());
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->ChangeValue(wxString::FromUTF8(settings.Text(DispenserSettings::Fields()[i], sep)));
}

bool GERBER_Import::GetValues(DispenserSettings& settings, std::string& invalidField) const
{
    // Reading goes into a copy, so settings keeps its old values if a later field fails or the
    // final check refuses the combination.
    DispenserSettings read = settings;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const auto& field = DispenserSettings::Fields()[i];
        const bool taken = field.whole != nullptr ? NumberField::Take(m_fields[i], &(read.*field.whole))
                                                  : NumberField::Take(m_fields[i], &(read.*field.real));
        if (!taken) {
            invalidField = field.label;
            return false;
        }
    }
    // Runs last because it judges the values together; an empty result means no field is refused.
    invalidField = read.InvalidField();
    if (!invalidField.empty())
        return false;
    settings = read;
    return true;
}

void GERBER_Import::OnOk(wxCommandEvent& event)
{
    if (!Validate())
        return; // told, naming the field and its range
    // Only a trial object: its values are dropped, since the caller reads the fields again once
    // the dialog has closed.
    DispenserSettings settings;
    std::string invalid;
    if (GetValues(settings, invalid)) {
        // Skipping passes the event on to the dialog's standard OK handling, which closes it;
        // without this the dialog would stay open.
        event.Skip();
        return;
    }
    wxMessageDialog(
        this, wxString::Format(_("The value of \"%s\" cannot be used."), wxGetTranslation(wxString::FromUTF8(invalid))),
        _("Gerber Dispenser Import"), wxOK | wxICON_WARNING)
        .ShowModal();
}
