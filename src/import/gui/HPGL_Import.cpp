/*
 * Builds the HPGL import dialog and keeps an HpglSettings in step with its controls. Put writes a
 * settings object to the controls and remembers it in m_shown; Settings starts from m_shown and
 * overlays what the controls hold. After construction, Init attaches the parser and the parameter
 * file, loads the stored values and fills the pen list and the extremes. Pen edits go straight
 * into the parser's pens. Start Conversion validates, checks the pens, saves on request and closes
 * with wxID_OK, after which the caller fetches the general values through Settings.
 */
#include "import/gui/HPGL_Import.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "import/HPGL_Parser.h"
#include "import/HpglConfig.h"
#include "import/HpglPenCheck.h"
#include "import/HpglPenForm.h"
#include "import/gui/ImportControls.h"
#include "import/gui/NumberField.h"
#include "import/gui/PenListCtrl.h"
#include "import/gui/StiftDialog.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

wxString Number(double v)
{
    return NumberField::Text(v);
}

// Extremes are shown with the exact inch factor; the writer keeps its own.
constexpr double InchFactor = 1.016;

} // namespace

// The controls are created first, SetDefaults then fills them, and the handlers are bound last.
// The parser and the parameter file arrive later through Init, which is why the handlers that use
// them test for null.
HPGL_Import::HPGL_Import(wxWindow* parent, ToolTable& tools)
    : BaseDialog(parent, wxID_ANY, wxString::Format(_("%s HPGL Import"), "Dodizor2"), NoWindowId, wxDefaultPosition,
                 wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX),
      m_tools(tools)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* main = new wxBoxSizer(wxVERTICAL);
    m_pens = new PenListCtrl(panel, wxID_ANY);
    m_pens->SetToolTip(_("right click to edit"));
    main->Add(m_pens, wxSizerFlags(1).Expand().Border());

    // The order of the choices matters: Settings stores the selected index as it is and Put
    // selects by it. Picking the second Z-depth entry, for example, gives zSelection 1, so
    // reordering the texts would change what an index means.
    const auto radio = [&](const wxString& label, std::initializer_list<wxString> choices, const char* name) {
        wxArrayString texts;
        for (const wxString& c : choices)
            texts.Add(c);
        return new wxRadioBox(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, texts, 1, wxRA_SPECIFY_COLS,
                              wxDefaultValidator, name);
    };
    m_zSel = radio(_("Z-depth"),
                   {_("Z-depth is penwidth PW"), _("Z-depth for all pens is the global value"),
                    _("Z-depth is different for each pen (manual)")},
                   "ID_RADIOBOX2");
    m_feedSel = radio(_("Feed"),
                      {_("Feed is penvelocity VS"), _("Feed  for all pens is the global value"),
                       _("Feed is different for each pen (manual)")},
                      "ID_RADIOBOX3");
    m_toolSel = radio(_("Tools"), {_("Different pen means different tool"), _("Only global tool")}, "ID_RADIOBOX4");
    m_offsetSel =
        radio(_("Zero offset"), {_("like in file"), _("lower left corner"), _("middle of workpiece")}, "ID_RADIOBOX1");

    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* choices1 = new wxBoxSizer(wxHORIZONTAL);
    choices1->Add(m_zSel, wxSizerFlags().Border(wxRIGHT));
    choices1->Add(m_feedSel);
    auto* choices2 = new wxBoxSizer(wxHORIZONTAL);
    choices2->Add(m_toolSel, wxSizerFlags().Border(wxRIGHT));
    choices2->Add(m_offsetSel);
    left->Add(choices1, wxSizerFlags().Border(wxBOTTOM));
    left->Add(choices2, wxSizerFlags().Border(wxBOTTOM));
    auto* general = new wxStaticBoxSizer(wxVERTICAL, panel, _("General settings"));
    // The static box is the parent of its check boxes, as wx recommends for controls inside a
    // wxStaticBoxSizer.
    const auto check = [&](const wxString& label, const char* name) {
        auto* c = new wxCheckBox(general->GetStaticBox(), wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, name);
        general->Add(c, wxSizerFlags().Border(wxALL, FromDIP(2)));
        return c;
    };
    m_corel = check(_("Import from Corel Draw"), "ID_CHECKBOX1");
    m_save = check(_("Save parameters"), "ID_CHECKBOX3");
    m_constVel = check(_("Const velocity mode"), "ID_CHECKBOX2");
    m_lineNumbers = check(_("Generate line numbers"), "ID_CHECKBOX4");
    m_metric = check(_("Metric plotter units"), "ID_CHECKBOX5");
    m_metric->SetToolTip(_("0.025 or 0.0254mm/unit"));
    m_metric->SetHelpText(_("Normal plotter units are 0.025mm, but some programs are using imperial values and then "
                            "one plotter unit is 0.0254mm. Try this by drawing a line of 100mm and check, if in the "
                            "converted file the length of the line is correct. "));
    left->Add(general, wxSizerFlags().Expand());

    auto* globals = new wxStaticBoxSizer(wxVERTICAL, panel, _("Global Settings"));
    wxWindow* gbox = globals->GetStaticBox();
    // A narrow field is as wide as its longest value plus the field's own frame, in any font.
    const auto field = [](wxWindow* owner, const char* name, bool narrow = false) {
        auto* text = new myTextCtrl(owner, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
        if (narrow)
            text->SetInitialSize(text->GetSizeFromTextSize(text->GetTextExtent("-99999.9").x));
        return text;
    };
    // The three columns fill row by row, so the order of the Add calls is the layout: three
    // labels, the three fields below them, then a second pair of such rows. The spacer takes the
    // cell above the tool button; without it the Z-feed label would move away from its field.
    auto* grid = new wxFlexGridSizer(3, wxSize(FromDIP(6), FromDIP(2)));
    const auto label = [](wxWindow* owner, const wxString& text) { return new wxStaticText(owner, wxID_ANY, text); };
    // Every value is in mm (the program is written with G21): each field
    // names its unit, a unit text named after its field.
    const auto withUnit = [this](wxTextCtrl* text, const wxString& unit) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(text, wxSizerFlags().CentreVertical());
        row->Add(new wxStaticText(text->GetParent(), wxID_ANY, unit, wxDefaultPosition, wxDefaultSize, 0,
                                  text->GetName() + "_unit"),
                 wxSizerFlags().CentreVertical().Border(wxLEFT, FromDIP(2)));
        return row;
    };
    grid->Add(label(gbox, _("Z-depth")));
    grid->Add(label(gbox, _("Spindle speed")));
    grid->Add(label(gbox, _("XY-feed")));
    m_zDepth = field(gbox, "ID_TEXTCTRL1");
    m_spindle = field(gbox, "ID_TEXTCTRL2");
    m_feed = field(gbox, "ID_TEXTCTRL3");
    SetFloatValidator(m_zDepth, -99999.9, 99999.9, nullptr);
    ImportControls::LimitSpeed(m_spindle);
    ImportControls::LimitFeed(m_feed);
    grid->Add(withUnit(m_zDepth, _("mm")));
    grid->Add(withUnit(m_spindle, _("1/min")));
    grid->Add(withUnit(m_feed, _("mm/min")));
    grid->Add(label(gbox, _("Tool")));
    grid->AddSpacer(0);
    grid->Add(label(gbox, _("Z-feed")));
    m_tool = field(gbox, "ID_TEXTCTRL4");
    // Display only. The number comes from Put or the tool selection and is kept in m_shown.tool,
    // so Settings does not parse this text.
    m_tool->Disable();
    auto* selectTool = new wxButton(gbox, wxID_ANY, _("Select Tool"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "ID_BUTTON1");
    m_zFeed = field(gbox, "ID_TEXTCTRL12");
    ImportControls::LimitFeed(m_zFeed);
    grid->Add(m_tool);
    grid->Add(selectTool);
    grid->Add(withUnit(m_zFeed, _("mm/min")));
    globals->Add(grid, wxSizerFlags().Border(wxALL, FromDIP(2)));

    auto* zValues = new wxStaticBoxSizer(wxVERTICAL, panel, _("Z-Values"));
    wxWindow* zbox = zValues->GetStaticBox();
    auto* zgrid = new wxFlexGridSizer(2, wxSize(FromDIP(6), FromDIP(2)));
    m_topMat = field(zbox, "ID_TEXTCTRL5", true);
    m_safeZ = field(zbox, "ID_TEXTCTRL6", true);
    SetFloatValidator(m_topMat, -99999.9, 99999.9, nullptr);
    SetFloatValidator(m_safeZ, -99999.9, 99999.9, nullptr);
    zgrid->Add(label(zbox, _("Top of material")), wxSizerFlags().CentreVertical());
    zgrid->Add(withUnit(m_topMat, _("mm")));
    zgrid->Add(label(zbox, _("Z safety height (G0)")), wxSizerFlags().CentreVertical());
    zgrid->Add(withUnit(m_safeZ, _("mm")));
    zValues->Add(zgrid, wxSizerFlags().Border(wxALL, FromDIP(2)));

    auto* ext = new wxStaticBoxSizer(wxVERTICAL, panel, _("Program extremes"));
    wxWindow* ebox = ext->GetStaticBox();
    auto* egrid = new wxFlexGridSizer(4, wxSize(FromDIP(4), FromDIP(2)));
    const char* const names[] = {"ID_TEXTCTRL8",  "ID_TEXTCTRL9",  "ID_TEXTCTRL10",
                                 "ID_TEXTCTRL11", "ID_TEXTCTRL13", "ID_TEXTCTRL14"};
    const wxString labels[] = {_(" X-"), _("X+"), _("Y-"), _("Y+"), _("X  "), _("Y  ")};
    // Indexes 0 to 3 are the limits and 4 and 5 the sizes, the order in which ShowExtremes writes
    // them. Each value takes two of the four columns, so the limits fill two rows. At index 4 the
    // heading and three spacers fill a whole row, which puts both sizes together on the last one.
    for (int i = 0; i < 6; ++i) {
        m_extremes[i] = field(ebox, names[i], true);
        m_extremes[i]->Disable();
        if (i == 4) {
            egrid->Add(label(ebox, _("Size:")));
            egrid->AddSpacer(0);
            egrid->AddSpacer(0);
            egrid->AddSpacer(0);
        }
        egrid->Add(label(ebox, labels[i]), wxSizerFlags().CentreVertical());
        egrid->Add(withUnit(m_extremes[i], _("mm")));
    }
    ext->Add(egrid, wxSizerFlags().Border(wxALL, FromDIP(2)));

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(globals, wxSizerFlags().Expand().Border(wxBOTTOM));
    auto* zext = new wxBoxSizer(wxHORIZONTAL);
    zext->Add(zValues, wxSizerFlags().Border(wxRIGHT));
    zext->Add(ext);
    right->Add(zext, wxSizerFlags().Border(wxBOTTOM));
    auto* reset = new wxButton(panel, wxID_ANY, _("Reset to default values"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON2");
    right->Add(reset);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(left, wxSizerFlags().Border(wxRIGHT));
    lower->Add(right);
    main->Add(lower, wxSizerFlags().Border());
    panel->SetSizer(main);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // This button has no standard id, so wx does not close the dialog by itself; OnStartConversion
    // validates first and ends the modal loop. Cancel keeps wxID_CANCEL and the standard handling.
    auto* start = new wxButton(this, wxID_ANY, _("Start Conversion"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON3");
    auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "ID_BUTTON4");
    buttons->Add(start, wxSizerFlags().Border(wxRIGHT));
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    top->Add(buttons, wxSizerFlags().Right().Border());
    SetSizerAndFit(top);
    SetDefaults();
    m_shown.spindleSpeed = 10000;
    m_spindle->ChangeValue("10000.0");
    Centre();

    // The list is told its selected row through these events, with -1 after a deselection.
    // OnEditPen later asks the list for the pen on that row.
    m_pens->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { m_pens->SetSelectedRow(e.GetIndex()); });
    m_pens->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { m_pens->SetSelectedRow(-1); });
    m_pens->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { OnEditPen(); });
    // Both boxes feed the unit factors, so a change of either recalculates the extremes from the
    // parser's values.
    m_corel->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowExtremes(); });
    m_metric->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowExtremes(); });
    selectTool->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectTool(); });
    // Resets the general values only; the parser's pens keep theirs.
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetDefaults(); });
    start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStartConversion(); });
}

void HPGL_Import::Put(const HpglSettings& s)
{
    // The whole object is kept, not just what the controls show, because Settings builds on it and
    // the tool number is taken from here.
    m_shown = s;
    m_zSel->SetSelection(s.zSelection);
    m_feedSel->SetSelection(s.feedSelection);
    m_toolSel->SetSelection(s.toolSelection);
    m_offsetSel->SetSelection(s.zeroOffset);
    m_corel->SetValue(s.corel);
    m_constVel->SetValue(s.constantVelocity);
    m_lineNumbers->SetValue(s.lineNumbers);
    m_metric->SetValue(s.metric);
    m_zDepth->ChangeValue(Number(s.zDepth));
    m_spindle->ChangeValue(Number(s.spindleSpeed));
    m_feed->ChangeValue(Number(s.feed));
    m_tool->ChangeValue(wxString::FromUTF8(Utils::IntToText(s.tool)));
    m_zFeed->ChangeValue(Number(s.zFeed));
    m_topMat->ChangeValue(Number(s.topOfMaterial));
    m_safeZ->ChangeValue(Number(s.safeZ));
}

void HPGL_Import::SetDefaults()
{
    Put(HpglConfig::Defaults());
    // The save choice is not part of HpglSettings, so Put does not touch it. A reset ticks the box
    // again, and values loaded by Init leave it ticked.
    m_save->SetValue(true);
    // The reset writes the spindle speed as a whole number.
    m_shown.spindleSpeed = 10000;
    m_spindle->ChangeValue("10000");
}

// Starts from the object last put, so the tool number survives, then overlays the selections, the
// check boxes and six numbers. The outcome of reading a number is not reported, so a caller that
// depends on the typed values runs Validate first, as OnEditPen and OnStartConversion do.
HpglSettings HPGL_Import::Settings() const
{
    HpglSettings s = m_shown;
    s.zSelection = m_zSel->GetSelection();
    s.feedSelection = m_feedSel->GetSelection();
    s.toolSelection = m_toolSel->GetSelection();
    s.zeroOffset = m_offsetSel->GetSelection();
    s.corel = m_corel->GetValue();
    s.constantVelocity = m_constVel->GetValue();
    s.lineNumbers = m_lineNumbers->GetValue();
    s.metric = m_metric->GetValue();
    // The targets are members of the local copy, so reading the controls leaves m_shown as it was.
    const std::pair<wxTextCtrl*, double*> numbers[] = {
        {m_zDepth, &s.zDepth}, {m_spindle, &s.spindleSpeed}, {m_feed, &s.feed},
        {m_zFeed, &s.zFeed},   {m_topMat, &s.topOfMaterial}, {m_safeZ, &s.safeZ}};
    for (const auto& [field, value] : numbers)
        NumberField::Take(field, value);
    return s;
}

bool HPGL_Import::SaveRequested() const
{
    return m_save->GetValue();
}

// Call this after construction and before showing the dialog. The parser and the file are kept as
// pointers, not copied, and must stay alive as long as the dialog uses them. With a null parser
// nothing is loaded and the defaults stay.
void HPGL_Import::Init(HPGL_Parser* parser, ParaFile& file)
{
    m_parser = parser;
    m_file = &file;
    m_pens->SetPens(parser != nullptr ? &parser->Pens() : nullptr);
    SetDefaults();
    // Load gets the defaults as its starting point, which is why SetDefaults has to come first,
    // and it gets the parser's pens as well. Put then shows the result.
    HpglSettings s = Settings();
    if (parser != nullptr) {
        HpglConfig::Load(file, s, parser->Pens());
        Put(s);
    }
    // Refilled only now because Load was handed the pens; an earlier refill could show values from
    // before loading.
    m_pens->Refill();
    // Put changes the check boxes without raising their events, so the extremes have to be
    // recalculated here, once the Corel and metric boxes hold their loaded states.
    ShowExtremes();
}

void HPGL_Import::ShowExtremes()
{
    if (m_parser == nullptr)
        return;
    const auto& e = m_parser->GetExtremes();
    // Without valid extremes the fields keep the text they have.
    if (!e.Valid())
        return;
    // X and Y have separate factors, chosen from the current state of the two boxes rather than
    // from m_shown. With a factor of 0.025 in X, for example, a minX of 400 and a maxX of 4400
    // show as 10 and 110, with a width of 100.
    const auto unit = m_parser->EffectiveUnit(m_corel->GetValue(), m_metric->GetValue(), InchFactor);
    const double values[] = {
        e.minX * unit.x,           e.maxX * unit.x, e.minY * unit.y, e.maxY * unit.y, (e.maxX - e.minX) * unit.x,
        (e.maxY - e.minY) * unit.y};
    for (int i = 0; i < 6; ++i)
        m_extremes[i]->ChangeValue(Number(values[i]));
}

// The number goes to m_shown as well as to the field, because Settings takes it from m_shown. If
// no tool is chosen, neither changes.
void HPGL_Import::OnSelectTool()
{
    int tool = 0;
    if (ImportControls::SelectTool(this, m_tools, tool)) {
        m_shown.tool = tool;
        m_tool->ChangeValue(wxString::FromUTF8(Utils::IntToText(tool)));
    }
}

void HPGL_Import::OnEditPen()
{
    int number = 0;
    if (m_parser == nullptr || !m_pens->GetSelectedPen(number))
        return;
    // The list returns a pen number, not a position, so it is translated into an index of the
    // parser's pens; a negative index means there is no such pen.
    const int index = m_parser->FindPen(number);
    if (index < 0)
        return;
    // The pen's form starts from the global values: they pass their check first.
    if (!Validate())
        return;
    // A reference into the parser's own pens, so ApplyTo changes the data that is converted and
    // saved later. No pens may be added or removed while the dialog is open, or the reference
    // could dangle.
    HpglPen& pen = m_parser->Pens()[static_cast<std::size_t>(index)];
    StiftDialog dialog(this, m_tools);
    dialog.Fill(HpglPenForm::For(pen, Settings()));
    if (dialog.ShowModal() == wxID_OK)
        dialog.Read().ApplyTo(pen);
    m_pens->Refill();
}

void HPGL_Import::OnStartConversion()
{
    if (!Validate())
        return; // told, naming the field; nothing is taken
    // Read once after validation, so the pen check and the saving work with the same values.
    const HpglSettings s = Settings();
    if (m_parser != nullptr) {
        std::string messages;
        // The check stands first in the condition so that it runs even when the settings do not
        // use the pens' values; swapping the operands would skip it then. Its messages appear only
        // if it fails and those values are used. A failure does not stop the conversion.
        if (!HpglPenCheck::Run(m_parser->Pens(), s, messages) && HpglPenCheck::UsesPenSettings(s))
            wxMessageBox(wxString::FromUTF8(messages), _("Import Error"), wxOK | wxCENTRE);
        m_pens->Refill();
    }
    // Saving needs both the file and the parser, since the pens are stored along with the general
    // values. A failed save is only logged, and the dialog still closes with OK.
    if (m_file != nullptr && m_parser != nullptr) {
        if (!SaveRequested()) {
            LogMessage(LogAlways | LogDebug, "HPGL_Import::Config not saved");
        } else if (HpglConfig::Save(*m_file, s, m_parser->Pens())) {
            LogMessage(LogAlways | LogDebug, "HPGL_Import::Config saved");
        } else {
            LogMessage(LogImportFilter | LogError, "HPGL_Import::Config could not be saved");
        }
    }
    // This result tells the caller to fetch the values through Settings, which reads the controls
    // once more.
    EndModal(wxID_OK);
}
