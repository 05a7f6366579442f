/*
 * Builds the DXF import dialog and keeps its controls, the DXF settings and the post processor's
 * layers in step. The constructor registers fields and check boxes by name, sets their limits,
 * binds the handlers and then fills everything from the settings. From there an edit goes into the
 * settings, directly or through the form, and Changed applies them and refreshes the layer list
 * and the extremes. ShowSettings runs the other way, from settings to controls. A right click on a
 * layer edits that layer's own values in a separate dialog.
 */
#include "import/gui/DXF_Import.h"

#include "foundation/NumberText.h"
#include "import/DXF_Settings.h"
#include "import/DxfLayerAssignment.h"
#include "import/LayerForm.h"
#include "import/gui/ImportControls.h"
#include "import/gui/LayerDialog.h"
#include "import/gui/LayerListCtrl.h"
#include "import/gui/NumberField.h"
#include "postprocessor/PostProcessor.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using namespace ImportControls;

namespace {

// Settings and form texts are UTF-8 in std::string; utf8_string() is the way back. FromUTF8 yields
// an empty string for bytes that are not valid UTF-8.
wxString Wx(const std::string& s)
{
    return wxString::FromUTF8(s);
}

// Shared by many Add calls. Expand() and CenterVertical() change the object they are called on, so
// those calls work on a copy, wxSizerFlags(Cell).
const wxSizerFlags Cell = wxSizerFlags().Border(wxALL, 5);

} // namespace

// The order matters: controls first, because the validators and handlers look them up by name, and
// ShowSettings after that, because it writes to nearly all of them. The settings and the post
// processor are used by reference, so both must outlive the dialog.
DXF_Import::DXF_Import(wxWindow* parent, PostProcessor& pp, DXF_Settings& settings, ToolTable* tools)
    : BaseDialog(parent, wxID_ANY, wxString::Format(_("%s DXF Import"), "Dodizor2"), NoWindowId, wxDefaultPosition,
                 wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pp(pp), m_settings(settings), m_form(settings, pp), m_tools(tools)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_layerList = new LayerListCtrl(panel, wxID_ANY, pp, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_SINGLE_SEL, "ID_LISTCTRL");
    m_layerList->SetMaxSize(wxSize(900, 150));
    m_layerList->SetToolTip(_("right click to edit"));
    top->Add(m_layerList, wxSizerFlags(1).Expand().Border(wxALL, 5));

    auto* grid = new wxFlexGridSizer(2, wxSize(0, 0));
    auto* book = new wxNotebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");

    // Layer values.
    auto* layerPage = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* layerSizer = new wxBoxSizer(wxHORIZONTAL);
    // The position of a text in this list and in the offsets list below is the value stored in
    // Individual and OffsetSel, so reordering the texts would change what saved settings mean.
    const wxString modes[] = {_("All layers using the global values"), _("The layers are using they own values.")};
    m_global = new wxRadioBox(layerPage, wxID_ANY, _("Individual Layer Data"), wxDefaultPosition, wxDefaultSize, 2,
                              modes, 1, wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RBGlobal");
    const wxString offsets[] = {_("like in file"), _("lower left corner"), _("middle of workpiece")};
    m_offset = new wxRadioBox(layerPage, wxID_ANY, _("Zero offset"), wxDefaultPosition, wxDefaultSize, 3, offsets, 1,
                              wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RBOffset");
    layerSizer->Add(m_global, Cell);
    layerSizer->Add(m_offset, Cell);
    layerPage->SetSizer(layerSizer);

    // Global settings.
    auto* globalPage = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL2");
    auto* globalSizer = new wxBoxSizer(wxVERTICAL);
    auto* mill = new wxStaticBoxSizer(wxVERTICAL, globalPage, _("Settings for milling"));
    wxWindow* mb = mill->GetStaticBox();
    auto* millGrid = new wxFlexGridSizer(3, wxSize(0, 0));
    // Hands the label back because the two safety height labels are kept as members: ShowSettings
    // changes the text of one and hides the other.
    const auto label = [&](wxWindow* p, wxSizer* s, const wxString& text, const char* name = "") {
        auto* l = new wxStaticText(p, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
        s->Add(l, Cell);
        return l;
    };
    // The name doubles as the key in m_fields, by which the limits, the handlers and TextField
    // find the control. It has to match the names used there exactly.
    const auto field = [&](wxWindow* p, wxSizer* s, const char* name, const wxString& text, bool editable = true) {
        auto* f = Field(p, name, text, editable);
        s->Add(f, wxSizerFlags(Cell).Expand());
        m_fields[name] = f;
        return f;
    };
    label(mb, millGrid, _("Z-depth"));
    label(mb, millGrid, _("Spindle speed"));
    label(mb, millGrid, _("XY-feed"));
    field(mb, millGrid, "ID_Zdepth", "-1.0");
    field(mb, millGrid, "ID_Spindle", "10000.0");
    field(mb, millGrid, "ID_XYFeed", "500.0");
    label(mb, millGrid, _("Top of material"));
    m_safeZLabel = label(mb, millGrid, _("Z safety height (G0)\n"), "ID_STATICTEXT28");
    m_relSafeZLabel = label(mb, millGrid, _("Z safety height rel."), "ID_STATICTEXT29");
    field(mb, millGrid, "ID_TopMat", "0.0");
    field(mb, millGrid, "ID_ZSafe", "0.0");
    field(mb, millGrid, "ID_TEXTCTRL28", "0.0", false);
    label(mb, millGrid, _("Tool"));
    // Holds the middle cell of a three-column row, so that the Z-feed label stands above its field
    // and the Select Tool button sits beside the tool number in the next row.
    millGrid->AddSpacer(0);
    label(mb, millGrid, _("Z-feed"));
    field(mb, millGrid, "ID_TEXTCTRL4", "1", false);
    m_selectTool = new wxButton(mb, wxID_ANY, _("Select Tool"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "ID_Tool");
    millGrid->Add(m_selectTool, Cell);
    field(mb, millGrid, "ID_ZFeed", "500.0");
    mill->Add(millGrid);
    globalSizer->Add(mill, wxSizerFlags(Cell).Expand());

    m_drillBox = new wxStaticBoxSizer(wxVERTICAL, globalPage, _("Settings for drilling"));
    wxWindow* db = m_drillBox->GetStaticBox();
    // The order has to agree with LayerForm::ChoiceToCycle and CycleToChoice, which translate
    // between the button index and the stored cycle.
    const wxString cycles[] = {"G81", "G82", "G83", _("no Cycle")};
    m_drillCycle = new wxRadioBox(db, wxID_ANY, _("Use cycle for Holes"), wxDefaultPosition, wxDefaultSize, 4, cycles,
                                  4, wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RBDrill");
    m_drillBox->Add(m_drillCycle, Cell);
    auto* drillGrid = new wxFlexGridSizer(4, wxSize(0, 0));
    label(db, drillGrid, _("Z-depth"));
    field(db, drillGrid, "ID_DrillZ", "-1.0");
    label(db, drillGrid, _("Retract R"));
    field(db, drillGrid, "ID_DrillR", "10.0");
    label(db, drillGrid, _("Dwell"));
    field(db, drillGrid, "ID_DrillP", "0.0");
    label(db, drillGrid, _("Peck"));
    field(db, drillGrid, "ID_DrillQ", "0.0");
    label(db, drillGrid, _("Tool"));
    field(db, drillGrid, "ID_TEXTCTRL22", "0", false);
    m_selectDrill = new wxButton(db, wxID_ANY, _("Select Drill"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_DrillTool");
    drillGrid->Add(m_selectDrill, Cell);
    // Fills the fourth cell after the tool label, number and button, so the Z-feed label starts a
    // new row.
    drillGrid->AddSpacer(0);
    label(db, drillGrid, _("Z-feed"));
    field(db, drillGrid, "ID_DrillFeed", "0.0");
    m_drillBox->Add(drillGrid);
    globalSizer->Add(m_drillBox, wxSizerFlags(Cell).Expand());
    globalPage->SetSizer(globalSizer);

    // Extras.
    auto* extrasPage = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL4");
    auto* extrasSizer = new wxBoxSizer(wxVERTICAL);
    auto* general = new wxStaticBoxSizer(wxVERTICAL, extrasPage, _("General settings"));
    wxWindow* gb = general->GetStaticBox();
    auto* checks = new wxFlexGridSizer(2, wxSize(0, 0));
    // The start values given here last only until ShowSettings runs, except for "Save parameters":
    // it has no counterpart in the settings and keeps its own state.
    Check(gb, checks, _("Save parameters"), "ID_Save", true);
    Check(gb, checks, _("Const velocity mode"), "ID_CV", true);
    Check(gb, checks, _("Generate line numbers"), "ID_LineNr", true);
    Check(gb, checks, _("File is in inch"), "ID_Inch", false);
    Check(gb, checks, _("Scale"), "ID_Scale", false);
    // Enter stays in the field instead of starting the conversion.
    auto* scale = new myTextCtrl(gb, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                 wxDefaultValidator, "ID_ScaleValue");
    checks->Add(scale, Cell);
    // Registered by hand because this control is not made by the field helper; the lookups by name
    // below need it like the others.
    m_fields["ID_ScaleValue"] = scale;
    general->Add(checks);
    extrasSizer->Add(general, wxSizerFlags(Cell).Expand());
    auto* machine = new wxStaticBoxSizer(wxVERTICAL, extrasPage, _("Material and Machine Z-Values"));
    wxWindow* zb = machine->GetStaticBox();
    auto* machineGrid = new wxFlexGridSizer(4, wxSize(0, 0));
    Check(zb, machineGrid, _("Lasermodus:"), "ID_Laser", false);
    // Takes the second of four columns, which puts the power label and its field in the third and
    // fourth and moves the knife box to the next row.
    machineGrid->AddSpacer(0);
    label(zb, machineGrid, _("Laser Power (in%):"));
    field(zb, machineGrid, "ID_LaserPower", "50.0");
    Check(zb, machineGrid, _("Tangential knife"), "ID_Knife", false);
    machine->Add(machineGrid);
    extrasSizer->Add(machine, wxSizerFlags(Cell).Expand());
    for (const char* name : {"ID_Leadin", "ID_Leadout"}) {
        // Both names have 'L' at index 3, so index 7 decides: it is 'i' in "ID_Leadin", giving the
        // start caption, and 'o' in "ID_Leadout", giving the end caption.
        auto* box = new wxStaticBoxSizer(
            wxVERTICAL, extrasPage, name[3] == 'L' && name[7] == 'i' ? _("Prog-Start G-Code") : _("Prog-End G-Code"));
        auto* text = new myTextCtrl(box->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 55),
                                    wxTE_MULTILINE, wxDefaultValidator, name);
        box->Add(text, wxSizerFlags(1).Expand().Border(wxALL, 5));
        extrasSizer->Add(box, wxSizerFlags(Cell).Expand());
        m_fields[name] = text;
    }
    extrasPage->SetSizer(extrasSizer);

    book->AddPage(layerPage, _("Layer values"), false);
    // The page added with true is the one shown when the dialog opens.
    book->AddPage(globalPage, _("Global settings"), true);
    book->AddPage(extrasPage, _("Extras"), false);
    grid->Add(book, Cell);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* extremas = new wxStaticBoxSizer(wxVERTICAL, panel, _("Program extremes"));
    wxWindow* eb = extremas->GetStaticBox();
    auto* extGrid = new wxFlexGridSizer(4, wxSize(0, 0));
    const char* extNames[] = {"ID_TEXTCTRL8",  "ID_TEXTCTRL9",  "ID_TEXTCTRL10", "ID_TEXTCTRL11", "ID_TEXTCTRL15",
                              "ID_TEXTCTRL16", "ID_TEXTCTRL13", "ID_TEXTCTRL14", "ID_TEXTCTRL17"};
    const char* extLabels[] = {" X-", "X+", "Y-", "Y+", "Z-", "Z+", "X", "Y", "Z"};
    auto* sizeGrid = new wxFlexGridSizer(4, wxSize(0, 0));
    // Indexes 0 to 5 are the lower and upper limits and go into the first grid; 6 to 8 are the
    // sizes and go into the second. UpdateExtremas fills the fields by the same index, so the
    // order must match the form's Extremas().
    for (int i = 0; i < 9; ++i) {
        wxSizer* s = i < 6 ? extGrid : sizeGrid;
        s->Add(new wxStaticText(eb, wxID_ANY, extLabels[i]), wxSizerFlags(Cell).CenterVertical());
        m_extremas[i] = Field(eb, extNames[i], wxString(), false);
        s->Add(m_extremas[i], Cell);
    }
    extremas->Add(extGrid);
    extremas->Add(new wxStaticText(eb, wxID_ANY, _("Size:")), Cell);
    extremas->Add(sizeGrid);
    side->Add(extremas, Cell);
    auto* segments = new wxButton(panel, wxID_ANY, _("Change Segments"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON4");
    side->Add(segments, Cell);
    grid->Add(side);
    auto* defaults = new wxButton(panel, wxID_ANY, _("Set default values"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_BUTTON2");
    grid->Add(defaults, Cell);
    auto* hint = new wxStaticText(panel, wxID_ANY, _("All measurements are in metric units (mm)."));
    hint->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    grid->Add(hint, wxSizerFlags(Cell).CenterVertical());
    top->Add(grid);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_OK, _("Start Conversion")));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    // AddButton only records the buttons; Realize puts them into the sizer in the platform's usual
    // order.
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Expand().Border(wxALL, 5));
    panel->SetSizer(top);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, wxSizerFlags(1).Expand());
    SetSizer(outer);

    for (const char* n : {"ID_Zdepth", "ID_TopMat", "ID_ZSafe", "ID_DrillZ", "ID_DrillR", "ID_DrillP", "ID_DrillQ"})
        LimitLength(m_fields[n]);
    LimitSpeed(m_fields["ID_Spindle"]);
    for (const char* n : {"ID_XYFeed", "ID_ZFeed", "ID_DrillFeed"})
        LimitFeed(m_fields[n]);
    // Beside its check box, with no text of its own to name it.
    SetFloatValidator(scale, 0.000001, 99999.9, nullptr, _("Scale"));
    // The power is a percentage, so the range ends at 100; the lower bound just above zero puts 0
    // itself out of range.
    SetFloatValidator(m_fields["ID_LaserPower"], 0.000001, 100, nullptr);

    // The list's m_selectedRow is kept current by these two handlers, with -1 standing for no
    // selection.
    m_layerList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { m_layerList->m_selectedRow = e.GetIndex(); });
    m_layerList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { m_layerList->m_selectedRow = -1; });
    m_layerList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { OnLayerRightClick(); });
    m_global->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& e) {
        m_settings.Individual = e.GetInt();
        // The mode decides which fields can be edited and how the safety height is labelled, so
        // the controls are refreshed as a whole.
        ShowSettings();
        Changed();
    });
    m_offset->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& e) {
        m_settings.OffsetSel = e.GetInt();
        Changed();
    });
    m_drillCycle->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& e) {
        m_settings.DrillCycle = LayerForm::ChoiceToCycle(e.GetInt());
        Changed();
    });
    // Each handler keeps a pointer into the NumberFields() list, so that list must outlive the
    // dialog. Each listed name must already be in m_fields, since operator[] would otherwise
    // insert a null pointer that is then dereferenced.
    for (const auto& f : DxfImportForm::NumberFields()) {
        const DxfImportForm::NumberField* fp = &f;
        m_fields[f.name]->Bind(wxEVT_TEXT, [this, fp](wxCommandEvent&) { OnNumber(*fp); });
    }
    m_fields["ID_Leadin"]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_settings.Leadin = m_fields["ID_Leadin"]->GetValue().utf8_string();
        Changed();
    });
    m_fields["ID_Leadout"]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_settings.Leadout = m_fields["ID_Leadout"]->GetValue().utf8_string();
        Changed();
    });
    for (auto& [name, box] : m_checks) {
        // The key is copied into a plain string because a structured binding cannot be captured by
        // a lambda before C++20.
        const std::string n = name;
        box->Bind(wxEVT_CHECKBOX, [this, n](wxCommandEvent& e) { OnCheck(n, e.IsChecked()); });
    }
    m_selectTool->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        int tool = 0;
        // Without a tool table, or when SelectTool returns false, the setting and the number shown
        // stay as they were. The drill button below follows the same pattern with DrillTool.
        if (m_tools != nullptr && SelectTool(this, *m_tools, tool)) {
            m_settings.Tool = tool;
            m_fields["ID_TEXTCTRL4"]->ChangeValue(Wx(Utils::IntToText(tool)));
        }
        Changed();
    });
    m_selectDrill->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        int tool = 0;
        if (m_tools != nullptr && SelectTool(this, *m_tools, tool)) {
            m_settings.DrillTool = tool;
            m_fields["ID_TEXTCTRL22"]->ChangeValue(Wx(Utils::IntToText(tool)));
        }
        Changed();
    });
    segments->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pp.ShowSegmentDialog(this, m_pp); });
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetDefaults(); });

    // Replaces the literal texts given to the number fields above with the values from the
    // settings, and fills the layer list and the extremes for the first time.
    ShowSettings();
    // The drill box is shown only if the drawing has drill points. This comes before SetSizeHints,
    // so that the smallest dialog size is worked out without the hidden controls.
    m_drillBox->GetStaticBox()->Show(m_form.HasDrillPoints());
    m_drillBox->ShowItems(m_form.HasDrillPoints());
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

// Creates a check box and registers it in m_checks under its name. The constructor's loop then
// binds each registered box to OnCheck, which chooses the setting by that same name.
wxCheckBox* DXF_Import::Check(wxWindow* parent, wxSizer* sizer, const wxString& label, const char* name, bool on)
{
    auto* box = new wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    box->SetValue(on);
    sizer->Add(box, Cell);
    m_checks[name] = box;
    return box;
}

// Looks up with find, so an unknown name gives a null pointer and adds no entry to the map.
wxTextCtrl* DXF_Import::TextField(const std::string& name) const
{
    const auto it = m_fields.find(name);
    return it == m_fields.end() ? nullptr : it->second;
}

// Reads the box itself, so the dialog must still exist when this is called.
bool DXF_Import::SaveRequested() const
{
    return m_checks.at("ID_Save")->GetValue();
}

// Run after a setting has been written. Apply comes first, so that the list and the extremes are
// refreshed from the state it leaves behind.
void DXF_Import::Changed()
{
    m_form.Apply();
    m_layerList->Fill();
    UpdateExtremas();
}

// Runs on each change of the text, so it also sees half-typed input: a lone minus sign is not a
// number, and the former value stays in force until a digit follows.
void DXF_Import::OnNumber(const DxfImportForm::NumberField& field)
{
    // What is not yet a number within the field's range keeps the value
    // before it; OK refuses it naming the field.
    double value = 0;
    if (!NumberField::Take(m_fields[field.name], &value))
        return;
    m_form.SetNumber(field, value);
    // The pointer to member tells which setting the field edits. The relative height depends on
    // these two, and the new value must already be in the form when it is shown again.
    if (field.value == &DXF_Settings::ZG0 || field.value == &DXF_Settings::TopMat)
        UpdateRelativeSafeZ();
    Changed();
}

// The names compared here are those passed to Check in the constructor; a new box needs a branch
// of its own to have an effect on the settings.
void DXF_Import::OnCheck(const std::string& name, bool on)
{
    const int v = on ? 1 : 0;
    if (name == "ID_LineNr") {
        m_settings.withLN = v;
    } else if (name == "ID_CV") {
        m_settings.CV = v;
    } else if (name == "ID_Scale") {
        m_settings.Scale = v;
        if (on)
            m_checks["ID_Inch"]->SetValue(false);
    } else if (name == "ID_Inch") {
        // Goes through the form, and the scale field is rewritten from it afterwards, for ticking
        // and unticking alike. The result of FindField is dereferenced, so "ID_ScaleValue" must
        // stay in the form's field table.
        m_form.SetInch(on);
        m_fields["ID_ScaleValue"]->ChangeValue(Wx(m_form.Text(*DxfImportForm::FindField("ID_ScaleValue"))));
        m_checks["ID_Scale"]->SetValue(false);
    } else if (name == "ID_Laser") {
        m_settings.Laser = v;
        // Laser mode swaps what can be edited: when ticked, the material top and safety height are
        // locked and the power is open; when unticked, it is the reverse.
        m_fields["ID_TopMat"]->Enable(!on);
        m_fields["ID_ZSafe"]->Enable(!on);
        m_fields["ID_LaserPower"]->Enable(on);
        if (on)
            m_checks["ID_Knife"]->SetValue(false);
    } else if (name == "ID_Knife") {
        m_settings.TangKnife = v;
        if (on)
            m_checks["ID_Laser"]->SetValue(false);
    }
    // "Save parameters" changes nothing in the settings.
    Changed();
}

void DXF_Import::UpdateRelativeSafeZ()
{
    m_fields["ID_TEXTCTRL28"]->ChangeValue(Wx(m_form.RelativeSafeZ()));
}

// Writes the settings into the controls. ChangeValue, SetValue on a check box and SetSelection
// send no events, so no handler writes a partly loaded form back into the settings.
void DXF_Import::ShowSettings()
{
    const DXF_Settings& s = m_settings;
    m_checks["ID_LineNr"]->SetValue(s.withLN != 0);
    m_global->SetSelection(s.Individual != 0 ? 1 : 0);
    // An index outside the three choices, such as 3, leaves the current selection alone instead of
    // being passed to the radio box.
    if (s.OffsetSel >= 0 && s.OffsetSel < 3)
        m_offset->SetSelection(s.OffsetSel);
    for (const auto& f : DxfImportForm::NumberFields())
        m_fields[f.name]->ChangeValue(Wx(m_form.Text(f)));
    m_fields["ID_TEXTCTRL4"]->ChangeValue(Wx(Utils::IntToText(s.Tool)));
    m_fields["ID_TEXTCTRL22"]->ChangeValue(Wx(Utils::IntToText(s.DrillTool)));
    m_checks["ID_Inch"]->SetValue(s.Inch != 0);
    m_checks["ID_CV"]->SetValue(s.CV != 0);
    // A negative choice means that no button stands for the stored cycle; the selection then stays
    // as it is.
    const int choice = LayerForm::CycleToChoice(s.DrillCycle);
    if (choice >= 0)
        m_drillCycle->SetSelection(choice);
    m_checks["ID_Scale"]->SetValue(s.Scale != 0);
    m_checks["ID_Laser"]->SetValue(s.Laser != 0);
    m_checks["ID_Knife"]->SetValue(s.TangKnife != 0);
    m_fields["ID_Leadin"]->ChangeValue(Wx(s.Leadin));
    m_fields["ID_Leadout"]->ChangeValue(Wx(s.Leadout));
    UpdateRelativeSafeZ();

    // With individual layer values, the fields marked globalOnly are locked, as are the tool
    // buttons and the cycle choice. The tool buttons also need a tool table.
    const bool global = m_form.Global();
    for (const auto& f : DxfImportForm::NumberFields())
        if (f.globalOnly)
            m_fields[f.name]->Enable(global);
    m_selectTool->Enable(global && m_tools != nullptr);
    m_selectDrill->Enable(global && m_tools != nullptr);
    m_drillCycle->Enable(global);
    m_fields["ID_TEXTCTRL28"]->Show(global);
    m_relSafeZLabel->Show(global);
    // The form supplies the untranslated text, so it is looked up at run time. Layout follows
    // because the label's width and the visible controls may have changed.
    m_safeZLabel->SetLabel(wxGetTranslation(Wx(m_form.SafeZLabel())));
    Layout();
    // The same three steps as in Changed, so a full reload also reaches the layers, the list and
    // the extremes.
    m_form.Apply();
    m_layerList->Fill();
    UpdateExtremas();
}

void DXF_Import::SetDefaults()
{
    // Set separately because ShowSettings does not touch this box.
    m_checks["ID_Save"]->SetValue(true);
    m_settings.SetDefaults();
    ShowSettings();
}

// Expects at least nine texts from the form, limits first and sizes last, as in the constructor's
// name table.
void DXF_Import::UpdateExtremas()
{
    const auto texts = m_form.Extremas();
    for (int i = 0; i < 9; ++i)
        m_extremas[i]->ChangeValue(Wx(texts[static_cast<std::size_t>(i)]));
}

// Edits the values of the selected layer. The list gives only a name, so the layer is searched for
// by name, and the handler leaves quietly if nothing is selected or no layer matches.
void DXF_Import::OnLayerRightClick()
{
    wxString name;
    if (!m_layerList->GetSelectedLayerName(name))
        return;
    const std::string layerName = name.utf8_string();
    int index = -1;
    for (std::size_t i = 0; i < m_pp.m_layers.size(); ++i)
        if (m_pp.m_layers[i].m_params.m_name == layerName)
            index = static_cast<int>(i);
    if (index < 0)
        return;
    // This reference is held while the modal dialog is open, so m_layers must not grow or shrink
    // in that time.
    auto& layer = m_pp.m_layers[static_cast<std::size_t>(index)];
    const bool drills = !layer.m_points.empty();
    LayerDialog dialog(this, m_tools);
    dialog.SetForm(LayerForm::From(layer.m_params, drills));
    if (!drills)
        dialog.HideDrillSettings();
    if (dialog.ShowModal() == wxID_OK) {
        // Starts from a copy of the layer's values, so whatever Into does not write keeps its
        // present value.
        PostProcessor::tLayerParams p = layer.m_params;
        dialog.GetForm().Into(p);
        layer.m_params = p;
        // Comes after the assignment above: it is given only the index and finds the layer's new
        // values through the post processor.
        DxfLayerAssignment(m_settings, m_pp).StoreLayerSettings(index);
    }
    // Refreshed after a cancel as well; unlike Changed, this does not apply the form again.
    m_layerList->Fill();
    UpdateExtremas();
}
