/*
 * Moves trajectory settings between the stored parameters and a two-page notebook with a tool list
 * beneath it. The constructor creates the controls once and fills the tool rows; ShowModal then
 * loads the fields from the current settings, runs the dialog and applies edited copies.
 * Converting, checking and storing of values is left to TrajectorySettings, so the methods here
 * mostly carry texts and check marks to and from it. m_rows and the list control share one index,
 * which ties a check mark to its tool.
 */
#include "motion/gui/TrajectoryDialog.h"

#include "foundation/TextMark.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "tools/gui/ToolOvrFSDialog.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <mutex>

namespace {

using TS = TrajectorySettings;

wxStaticText* Label(wxWindow* parent, const wxString& text, const char* id)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, id);
}

wxTextCtrl* Entry(wxWindow* parent, const char* id, double min, double max, const wxString& label = wxString())
{
    auto* entry = new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                 wxDefaultValidator, id);
    SetFloatValidator(entry, min, max, nullptr, label);
    return entry;
}

wxCheckBox* Check(wxWindow* parent, const wxString& text, const char* id)
{
    return new wxCheckBox(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, id);
}

// The value the field's check reads; none for a text that is no number.
TrajectorySettings::Entry Read(wxTextCtrl* entry)
{
    double v = 0;
    // Only NotANumber becomes nullopt; any other reading hands its value on, which is why
    // TransferDataFromWindow still has to test the range of the diameter.
    if (NumberValidator::ReadField(entry, &v) == NumberFieldRules::Reading::NotANumber)
        return std::nullopt;
    return v;
}

wxString Shown(TrajectorySettings::Entry value)
{
    return value ? wxString::FromUTF8(TrajectorySettings::Show(*value)) : wxString();
}

} // namespace

// The page builders must run first, because the speed range, the tool rows and the rights are
// applied to the controls they create. The handlers are bound last. The rights are asked here and
// not kept.
TrajectoryDialog::TrajectoryDialog(wxWindow* parent, ParaFile& parameterFile, ToolTable& tools, ParaFile& toolFile,
                                   std::function<bool(int)> rights)
    : BaseDialog(parent, wxID_ANY, _("Trajectory Settings"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_parameterFile(parameterFile), m_tools(tools), m_toolFile(toolFile)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* inner = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    auto* trajectory =
        new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL2");
    auto* drum = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    BuildTrajectoryPage(trajectory);
    BuildDrumPage(drum);
    // These two calls fix the page numbers, 0 for Trajectory and 1 for Drum Engraving, which the
    // SetSelection calls on the notebook rely on.
    m_notebook->AddPage(trajectory, _("Trajectory"), true);
    m_notebook->AddPage(drum, _("Drum Engraving"));
    inner->Add(m_notebook, wxSizerFlags().Expand().Border(wxALL, 5));

    auto* toolBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Tool selection"));
    m_toolList = new wxCheckListBox(toolBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                    wxDefaultValidator, wxString("ID_CHECKLISTBOX1"));
    m_toolList->SetToolTip(_("Double click to edit tool specific F or S overrides"));
    m_toolList->SetMinSize(ConvertDialogToPixels(wxSize(200, 100)));
    toolBox->Add(m_toolList, wxSizerFlags(1).Expand().Border(wxALL, 5));
    m_selectAll = Check(toolBox->GetStaticBox(), _("select all"), "ID_CHECKBOX4");
    toolBox->Add(m_selectAll, wxSizerFlags().Centre().Border(wxALL, 5));
    inner->Add(toolBox, wxSizerFlags(1).Expand().Border(wxALL, 5));
    panel->SetSizer(inner);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, wxSizerFlags(1).Expand());
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL, 5));
    SetSizerAndFit(outer);

    const double maxS = TheGeneralSettings()->MaxS;
    // Replaces the range 0 to 0 that BuildTrajectoryPage gave this field. The limit is MaxS as it
    // stands at construction, and the dialog object keeps it.
    SetFloatValidator(m_speed, 0, maxS, nullptr, m_replaceS->GetLabelText());
    FillTools();
    m_needsRebuild = false;
    ApplyRights(rights);

    // wxEVT_TEXT comes from typing and from SetValue, but not from ChangeValue. ShowModal uses
    // SetValue on the diameter to trigger OnDrumText, and OnDrumText uses ChangeValue so that it
    // does not trigger itself.
    m_diameter->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnDrumText(TS::DrumEntry::Diameter); });
    m_radius->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnDrumText(TS::DrumEntry::Radius); });
    m_circumference->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnDrumText(TS::DrumEntry::Circumference); });
    // A check box sends this event for a click but not for SetValue, so ShowModal updates the note
    // itself after loading the box.
    m_drum->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        UpdateDrumAxisNote();
        m_needsRebuild = true;
    });
    m_selectAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSelectAll(); });
    m_toolList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnToolDoubleClick(); });
}

// Fills a three-column grid row by row. The spacers stand in for empty cells; leaving one out
// would shift the controls after it.
void TrajectoryDialog::BuildTrajectoryPage(wxWindow* page)
{
    auto* grid = new wxFlexGridSizer(3, wxSize(0, 0));
    const auto cell = wxSizerFlags().CentreVertical().Border(wxALL, 5);
    m_cv = Check(page, _("CV mode default on"), "ID_CHECKBOX1");
    grid->Add(m_cv, cell);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(Label(page, _("CV mode corner tolerance"), "ID_STATICTEXT1"), cell);
    m_tolerance = Entry(page, "ID_TEXTCTRL1", 0, TS::MaxTolerance);
    grid->Add(m_tolerance, cell);
    grid->Add(Label(page, _("mm"), "ID_STATICTEXT2"), cell);
    m_replaceF = Check(page, _("globally replace feed rate F by"), "ID_CHECKBOX2");
    grid->Add(m_replaceF, cell);
    // The check box beside the entry names it.
    m_feed = Entry(page, "ID_TEXTCTRL2", TS::MinFeed, TS::MaxFeed, m_replaceF->GetLabelText());
    grid->Add(m_feed, cell);
    grid->AddSpacer(0);
    m_replaceS = Check(page, _("globally replace speed/power S by"), "ID_CHECKBOX3");
    grid->Add(m_replaceS, cell);
    m_speed = Entry(page, "ID_TEXTCTRL3", 0, 0, m_replaceS->GetLabelText());
    grid->Add(m_speed, cell);
    grid->AddSpacer(0);
    grid->Add(Label(page, _("replace F/S"), "ID_STATICTEXT3"), cell);
    // Entry 0 means permanent and entry 1 this job; ShowModal and FieldsFromControls depend on
    // this order.
    const wxString choices[] = {_("Apply permanently"), _("Only for this job")};
    m_permanent =
        new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, choices, 0, wxDefaultValidator, "ID_CHOICE1");
    grid->Add(m_permanent, cell);
    page->SetSizer(grid);
}

void TrajectoryDialog::BuildDrumPage(wxWindow* page)
{
    auto* grid = new wxFlexGridSizer(3, wxSize(0, 0));
    const auto cell = wxSizerFlags().CentreVertical().Border(wxALL, 5);
    m_drum = Check(page, _("Drum engraving active"), "ID_CHECKBOX5");
    grid->Add(m_drum, cell);
    m_axisNote = Label(page, wxEmptyString, "ID_STATICTEXT10");
    grid->Add(m_axisNote, cell);
    grid->AddSpacer(0);
    auto addRow = [&](const wxString& label, const char* labelId, const char* entryId, const char* unitId, double min,
                      double max) {
        grid->Add(Label(page, label, labelId), cell);
        wxTextCtrl* entry = Entry(page, entryId, min, max);
        grid->Add(entry, cell);
        grid->Add(Label(page, _("mm"), unitId), cell);
        return entry;
    };
    m_diameter = addRow(_("Drum diameter"), "ID_STATICTEXT4", "ID_TEXTCTRL4", "ID_STATICTEXT7", TS::MinDiameter,
                        TS::MaxDiameter);
    m_radius =
        addRow(_("Drum radius"), "ID_STATICTEXT5", "ID_TEXTCTRL5", "ID_STATICTEXT8", TS::MinRadius, TS::MaxRadius);
    m_circumference = addRow(_("Drum circumference"), "ID_STATICTEXT6", "ID_TEXTCTRL6", "ID_STATICTEXT9",
                             TS::MinCircumference, TS::MaxCircumference);
    page->SetSizer(grid);
}

// Appends in the order of m_rows, so a list index is also an index into m_rows. Sorting the list
// on its own would give check marks and overrides to the wrong tools.
void TrajectoryDialog::FillTools()
{
    m_rows = TS::ToolRows(m_tools);
    for (const TS::ToolRow& row : m_rows) {
        const int index = m_toolList->Append(wxString::FromUTF8(row.text));
        m_toolList->Check(static_cast<unsigned>(index), row.checked);
    }
    m_selectAll->SetValue(TS::AllChecked(m_rows));
}

void TrajectoryDialog::ApplyRights(const std::function<bool(int)>& rights)
{
    const TS::Enabled enabled = TS::EnabledBy(rights);
    m_drum->Enable(enabled.drum);
    m_cv->Enable(enabled.cv);
    m_tolerance->Enable(enabled.cv);
    m_replaceF->Enable(enabled.replaceF);
    m_feed->Enable(enabled.replaceF);
    m_replaceS->Enable(enabled.replaceS);
    m_speed->Enable(enabled.replaceS);
    m_toolList->Enable(enabled.tools);
    m_selectAll->Enable(enabled.tools);
    m_toolRight = enabled.tools;
}

// Applies copies of the settings on either outcome. On OK the copies take the fields; otherwise
// Discard works on the general copy, and the axis copy goes back with the values loaded. The base
// dialog's result is returned even when a save fails.
int TrajectoryDialog::ShowModal()
{
    // Both snapshots serve for loading the controls and as the base of the copies below, so
    // settings that Store does not touch go back as they were read here.
    const auto general = TheGeneralSettings();
    const auto axes = TheAxisParameters();
    const TS::Fields f = TS::Read(*general, *axes);
    m_tolerance->ChangeValue(Shown(f.tolerance));
    m_cv->SetValue(f.defaultCv);
    m_feed->ChangeValue(Shown(f.feed));
    m_speed->ChangeValue(Shown(f.speed));
    m_replaceF->SetValue(f.replaceF);
    m_replaceS->SetValue(f.replaceS);
    m_permanent->SetSelection(f.permanent ? 0 : 1);
    m_drum->SetValue(f.drum);
    m_notebook->SetSelection(f.drum ? 1 : 0);
    UpdateDrumAxisNote();
    // Sent as typed, so radius and circumference follow.
    m_diameter->SetValue(Shown(f.diameter));
    // Has to come after the SetValue above, whose text event runs OnDrumText and sets the flag;
    // otherwise opening the dialog would already ask for a rebuild.
    m_needsRebuild = false;

    const int result = BaseDialog::ShowModal();
    GeneralSettings newGeneral = *general;
    AxisParameters newAxes;
    newAxes.CopyValuesFrom(*axes);
    if (result == wxID_OK) {
        TS::Store(FieldsFromControls(), newGeneral, newAxes);
        for (unsigned i = 0; i < m_rows.size(); ++i)
            m_rows[i].checked = m_toolList->IsChecked(i);
        TS::StoreToolRows(m_rows, m_tools);
        std::lock_guard<std::mutex> lock(m_toolFile.Guard());
        // A failed save is reported and no more: the settings below are still applied and OK is
        // still returned.
        if (!m_tools.Save(m_toolFile))
            wxMessageBox(wxString::Format(_("The tool table could not be saved to %s."),
                                          wxString::FromUTF8(m_toolFile.GetName())),
                         _("Trajectory Settings"), wxOK | wxICON_ERROR, this);
    } else {
        TS::Discard(newGeneral);
    }
    // Runs after Cancel too, so that what Discard did to the general copy takes effect.
    if (!TheSettingsStore().ApplySettings(newGeneral, newAxes, m_parameterFile))
        wxMessageBox(wxString::Format(_("The settings could not be saved to %s."),
                                      wxString::FromUTF8(m_parameterFile.GetName())),
                     _("Trajectory Settings"), wxOK | wxICON_ERROR, this);
    return result;
}

// wxWidgets calls this when OK is pressed. The check for missing numbers comes before the range
// check, and the base class has its turn only when both pass.
bool TrajectoryDialog::TransferDataFromWindow()
{
    const TS::Fields fields = FieldsFromControls();
    const std::string bad = TS::FirstBadField(fields);
    if (!bad.empty()) {
        if (bad == TextMark("Drum diameter"))
            m_notebook->SetSelection(1);
        wxMessageBox(wxString::Format(_("\"%s\" needs a number."), wxGetTranslation(wxString::FromUTF8(bad))),
                     _("Trajectory Settings"), wxOK | wxICON_WARNING, this);
        return false;
    }
    if (TS::DiameterOutOfRange(fields)) {
        m_notebook->SetSelection(1);
        wxMessageBox(wxString::Format(_("%s must lie between %s and %s"), "\"" + _("Drum diameter") + "\"",
                                      wxString::Format("%g", TS::MinDiameter), wxString::Format("%g", TS::MaxDiameter)),
                     _("Trajectory Settings"), wxOK | wxICON_WARNING, this);
        return false;
    }
    return BaseDialog::TransferDataFromWindow();
}

// Radius and circumference are not read: OnDrumText writes a converted radius or circumference
// into the diameter field, so the diameter alone stands for the drum size.
TrajectorySettings::Fields TrajectoryDialog::FieldsFromControls() const
{
    TS::Fields f;
    f.defaultCv = m_cv->GetValue();
    f.tolerance = Read(m_tolerance);
    f.replaceF = m_replaceF->GetValue();
    f.feed = Read(m_feed);
    f.replaceS = m_replaceS->GetValue();
    f.speed = Read(m_speed);
    f.permanent = m_permanent->GetSelection() == 0;
    f.drum = m_drum->GetValue();
    f.diameter = Read(m_diameter);
    return f;
}

// Converts the field just edited and writes the result to the other two. For Radius, m_radius is
// read, m_diameter and m_circumference are rewritten, and m_radius keeps the text being typed.
// When the conversion gives nothing, the other fields stay as they are, but a rebuild is still
// asked for.
void TrajectoryDialog::OnDrumText(TrajectorySettings::DrumEntry entry)
{
    if (const auto drum = TS::ConvertDrum(entry, Read(entry == TS::DrumEntry::Diameter ? m_diameter
                                                      : entry == TS::DrumEntry::Radius ? m_radius
                                                                                       : m_circumference))) {
        if (entry != TS::DrumEntry::Diameter)
            m_diameter->ChangeValue(wxString::FromUTF8(drum->diameter));
        if (entry != TS::DrumEntry::Radius)
            m_radius->ChangeValue(wxString::FromUTF8(drum->radius));
        if (entry != TS::DrumEntry::Circumference)
            m_circumference->ChangeValue(wxString::FromUTF8(drum->circumference));
    }
    m_needsRebuild = true;
}

// Goes by the check box as it stands, not by the stored drum setting, but takes the axis from the
// stored parameters. An empty note clears the label.
void TrajectoryDialog::UpdateDrumAxisNote()
{
    const std::string note = TS::DrumAxisNote(m_drum->GetValue(), TheAxisParameters()->DrumAxis);
    m_axisNote->SetLabel(note.empty() ? wxString() : wxGetTranslation(wxString::FromUTF8(note)));
}

// Changes the marks in the list control only; m_rows takes them over when ShowModal ends with OK.
void TrajectoryDialog::OnSelectAll()
{
    for (unsigned i = 0; i < m_toolList->GetCount(); ++i)
        m_toolList->Check(i, m_selectAll->GetValue());
    m_needsRebuild = true;
}

// Splits the result of the inner dialog: the override flags go into the row, feed and speed into
// the tool table. Cancelling the trajectory dialog later does not take feed and speed back, since
// that branch of ShowModal leaves m_tools alone.
void TrajectoryDialog::OnToolDoubleClick()
{
    const int index = m_toolList->GetSelection();
    if (!m_toolRight || index < 0 || static_cast<size_t>(index) >= m_rows.size())
        return;
    TS::ToolRow& row = m_rows[static_cast<size_t>(index)];
    ToolOvrFSDialog dialog(this);
    dialog.SetTool(m_tools, row.tool, row.overrideF, row.overrideS);
    if (dialog.ShowModal() != wxID_OK)
        return;
    row.overrideF = dialog.GetOverrideF();
    row.overrideS = dialog.GetOverrideS();
    ToolRecord tool;
    if (!m_tools.GetTool(tool, row.tool, -1))
        return;
    // Feed and speed belong to the tool at once; the flags wait for OK.
    tool.defaultF = dialog.GetFeed();
    tool.defaultS = dialog.GetSpeed();
    m_tools.AddTool(tool);
    row.text = TS::RowText(tool, row.overrideF, row.overrideS);
    m_toolList->SetString(static_cast<unsigned>(index), wxString::FromUTF8(row.text));
    // An override ticks the tool; removing both overrides leaves the mark as it was.
    if (row.overrideF || row.overrideS)
        m_toolList->Check(static_cast<unsigned>(index), true);
}

// Reads the marks from the list control, because the checked flags in m_rows are refreshed only on
// OK. After Cancel the marks are passed on as the user left them.
void TrajectoryDialog::ApplyToolSelection(const std::function<void(int tool, bool visible)>& setVisible) const
{
    for (unsigned i = 0; i < m_rows.size(); ++i)
        setVisible(m_rows[i].tool, m_toolList->IsChecked(i));
}
