/*
 * Edits the machining values of one layer, with path settings beside drill settings. SetForm keeps
 * a copy of the form and writes it into the controls; GetForm starts from that copy and overlays
 * what the controls now hold. Numbers pairs each number field with its form value for both
 * directions, so the two cannot drift apart. Tool numbers take another way: the selection dialog
 * writes them straight into the kept copy, and their fields only display them.
 */
#include "import/gui/LayerDialog.h"

#include "foundation/NumberText.h"
#include "import/gui/ImportControls.h"
#include "import/gui/NumberField.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

using namespace ImportControls;

LayerDialog::LayerDialog(wxWindow* parent, ToolTable* tools)
    : BaseDialog(parent, wxID_ANY, _("Tool Settings")), m_tools(tools)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* groups = new wxBoxSizer(wxHORIZONTAL);

    auto* path = new wxStaticBoxSizer(wxVERTICAL, panel, _("Path settings"));
    m_layerEnabledCheck = new wxCheckBox(path->GetStaticBox(), wxID_ANY, _("Layer enabled"), wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    path->Add(m_layerEnabledCheck, wxSizerFlags().Border(wxALL, 5));
    // Controls of a group are created as children of its static box, not of the panel, as
    // wxWidgets recommends for a wxStaticBoxSizer.
    wxWindow* pb = path->GetStaticBox();
    auto* pathGrid = new wxFlexGridSizer(2, wxSize(0, 0));
    m_selectToolButton = new wxButton(pb, wxID_ANY, _("Select Tool"), wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "ID_BUTTON1");
    pathGrid->Add(m_selectToolButton, wxSizerFlags().Border(wxALL, 5));
    // Not editable: the number changes through the button beside it or through SetForm, so GetForm
    // never has to parse this text.
    m_toolNumberText = Field(pb, "ID_TEXTCTRL1", "0", false);
    pathGrid->Add(m_toolNumberText, wxSizerFlags().Border(wxALL, 5).Expand());
    m_zDepthText = LabelledField(pb, pathGrid, _("Z-depth"), "ID_TEXTCTRL2", "0.0");
    m_topMaterialText = LabelledField(pb, pathGrid, _("Top material"), "ID_TEXTCTRL12", "0.0");
    m_g0ZHeightText = LabelledField(pb, pathGrid, _("G0 Z-Height"), "ID_TEXTCTRL13", "0.0");
    m_spindleSpeedText = LabelledField(pb, pathGrid, _("Spindle speed"), "ID_TEXTCTRL3", "0.0");
    m_xyFeedText = LabelledField(pb, pathGrid, _("XY-Feed"), "ID_TEXTCTRL4", "0.0");
    m_zFeedText = LabelledField(pb, pathGrid, _("Z-Feed"), "ID_TEXTCTRL5", "0.0");
    path->Add(pathGrid);
    groups->Add(path, wxSizerFlags().Border(wxALL, 5));

    m_drillSizer = new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Drill Settings"));
    wxWindow* db = m_drillSizer->GetStaticBox();
    auto* drillGrid = new wxFlexGridSizer(2, wxSize(0, 0));
    m_selectDrillButton = new wxButton(db, wxID_ANY, _("Select Drill"), wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, "ID_BUTTON2");
    drillGrid->Add(m_selectDrillButton, wxSizerFlags().Border(wxALL, 5));
    m_drillToolText = Field(db, "ID_TEXTCTRL10", "0", false);
    drillGrid->Add(m_drillToolText, wxSizerFlags().Border(wxALL, 5).Expand());
    m_drillFeedText = LabelledField(db, drillGrid, _("Z-Feed"), "ID_TEXTCTRL11", "0.0");
    m_drillDepthText = LabelledField(db, drillGrid, _("Z-depth"), "ID_TEXTCTRL6", "0.0");
    m_drillRetractText = LabelledField(db, drillGrid, _("retract R"), "ID_TEXTCTRL7", "0.0");
    m_drillPeckText = LabelledField(db, drillGrid, _("Peck Q"), "ID_TEXTCTRL8", "0.0");
    m_drillDwellText = LabelledField(db, drillGrid, _("Dwell P"), "ID_TEXTCTRL9", "0.0");
    m_drillSizer->Add(drillGrid);
    // The order is part of the form's meaning, because cycleChoice is the index of the selected
    // entry: 0 is G81, 1 is G82, 2 is G83 and 3 is no cycle. Inserting or moving an entry would
    // change what existing forms select.
    const wxString cycles[] = {_("G81 (normal drill)"), _("G82 (Face drill)"), _("G83 (Peck drill)"), _("no cycle")};
    m_drillCycleRadio = new wxRadioBox(db, wxID_ANY, _("Drill Cycle"), wxDefaultPosition, wxDefaultSize, 4, cycles, 1,
                                       wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RADIOBOX1");
    m_drillSizer->Add(m_drillCycleRadio, wxSizerFlags().Border(wxALL, 5));
    groups->Add(m_drillSizer, wxSizerFlags().Border(wxALL, 5));

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(groups);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_OK));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    buttons->Realize();
    panelSizer->Add(buttons, wxSizerFlags().Center().Border(wxALL, 5));
    panel->SetSizer(panelSizer);
    // Kept so that HideDrillSettings can lay the dialog out again.
    m_panelSizer = panelSizer;
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, wxSizerFlags(1).Expand());
    SetSizerAndFit(outer);
    Centre(wxBOTH);

    // Peck and dwell share the wide length limits with the heights and depths, so negative numbers
    // pass the check there too.
    for (wxWindow* f : {m_zDepthText, m_topMaterialText, m_g0ZHeightText, m_drillDepthText, m_drillRetractText,
                        m_drillPeckText, m_drillDwellText})
        LimitLength(f);
    LimitSpeed(m_spindleSpeedText);
    for (wxWindow* f : {m_xyFeedText, m_zFeedText, m_drillFeedText})
        LimitFeed(f);

    m_selectToolButton->Enable(m_tools != nullptr);
    m_selectDrillButton->Enable(m_tools != nullptr);
    // The handlers hold pointers into m_shown. They stay valid because m_shown is a member of the
    // dialog and SetForm assigns to it in place.
    m_selectToolButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickTool(m_toolNumberText, &m_shown.tool); });
    m_selectDrillButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickTool(m_drillToolText, &m_shown.drillTool); });
}

// Lets the operator choose a tool and stores it in both the kept form and the field. When the
// selection is cancelled, neither is touched. Both writes are needed: GetForm takes the number
// from the form, while the operator sees the field.
void LayerDialog::PickTool(myTextCtrl* field, int* number)
{
    int tool = 0;
    if (m_tools != nullptr && SelectTool(this, *m_tools, tool)) {
        *number = tool;
        field->ChangeValue(wxString::FromUTF8(Utils::IntToText(tool)));
    }
}

// Takes the form over as the new starting point, dropping edits not yet read. The copy comes first
// because the number fields are then filled through pointers into it. ChangeValue is used since,
// unlike SetValue, it sends no text event, so filling does not look like typing.
void LayerDialog::SetForm(const LayerForm& f)
{
    m_shown = f;
    m_layerEnabledCheck->SetValue(f.enabled);
    m_toolNumberText->ChangeValue(wxString::FromUTF8(Utils::IntToText(f.tool)));
    m_drillToolText->ChangeValue(wxString::FromUTF8(Utils::IntToText(f.drillTool)));
    for (const auto& [field, value] : Numbers(m_shown))
        field->ChangeValue(NumberField::Text(*value));
    m_drillCycleRadio->SetSelection(f.cycleChoice);
}

// The one table that ties fields to values. The pointers lead into the form passed in, so the
// result may be used only while that form lives. A new number field needs an entry here, or it is
// neither shown nor read back.
std::vector<std::pair<myTextCtrl*, double*>> LayerDialog::Numbers(LayerForm& f) const
{
    return {{m_zDepthText, &f.zDepth},
            {m_topMaterialText, &f.topOfMaterial},
            {m_g0ZHeightText, &f.zSafe},
            {m_spindleSpeedText, &f.spindle},
            {m_xyFeedText, &f.xyFeed},
            {m_zFeedText, &f.zFeed},
            {m_drillFeedText, &f.drillFeed},
            {m_drillDepthText, &f.drillDepth},
            {m_drillRetractText, &f.drillRetract},
            {m_drillPeckText, &f.drillPeck},
            {m_drillDwellText, &f.drillDwell}};
}

LayerForm LayerDialog::GetForm() const
{
    // Starting from the kept form preserves the chosen tools and whatever else has no control
    // here.
    LayerForm f = m_shown;
    f.enabled = m_layerEnabledCheck->GetValue();
    // The result of Take is ignored on purpose of the fallback: with a kept Z-depth of -2.5 and
    // the text "abc", Take leaves the copy alone and the form returns -2.5.
    for (const auto& [field, value] : Numbers(f))
        NumberField::Take(field, value);
    f.cycleChoice = m_drillCycleRadio->GetSelection();
    return f;
}

// Removes the drill group from view. Its controls still exist, so SetForm and GetForm go on
// working and the drill values pass through unchanged.
void LayerDialog::HideDrillSettings()
{
    m_drillSizer->ShowItems(false);
    m_drillSizer->GetStaticBox()->Hide();
    // The panel fills the dialog without a border, so the panel's own sizer can give the dialog
    // its new size.
    m_panelSizer->Fit(this);
}
