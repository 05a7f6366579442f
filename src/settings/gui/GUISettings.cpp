/*
 * Builds a four-page dialog that edits the GUI settings held in a GuiParameters record and saves
 * them to a ParaFile. Values travel through GuiSettingsForm: ShowValues takes one from the record
 * to fill the controls, ReadForm makes one from the controls, and ApplySettings checks it, applies
 * it to the record and saves. Lexer colours and styles skip that path, since their handlers write
 * to the record at once. The pages must be built before events are bound and values shown, as both
 * use the control pointers the Build methods store. The Lock methods make ReadForm keep the
 * record's values.
 */
#include "settings/gui/GUISettings.h"

#include "foundation/gui/TrUtf8.h"
#include "parameters/EditorProgram.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/RichTextDisplay.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Passes on red, green and blue only; a fourth value in the record's colour does not reach the
// picker.
wxColour ToWx(const RgbColour& c)
{
    return wxColour(c.r, c.g, c.b);
}
// The fourth value is fixed at 255, so a colour picked as 10, 20, 30 comes back as {10, 20, 30,
// 255} whatever the record held there before.
RgbColour FromWx(const wxColour& c)
{
    return RgbColour{c.Red(), c.Green(), c.Blue(), 255};
}

// An empty optional leaves the box as it is, so a style without a definite answer does not force a
// tick or clear one.
void SetBox(wxCheckBox* box, std::optional<bool> value)
{
    if (value)
        box->SetValue(*value);
}

// Modal: the calling handler goes on only after the operator has closed the box. It has one
// button, so there is no answer to return.
void Message(const wxString& text)
{
    wxMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
}

// The width is fixed at 300 and the height of -1 leaves that to the toolkit. The new slider
// belongs to its parent window, which deletes it.
wxSlider* MakeSlider(wxWindow* parent, int value, int low, int high)
{
    return new wxSlider(parent, wxID_ANY, value, low, high, wxDefaultPosition, wxSize(300, -1),
                        wxSL_HORIZONTAL | wxSL_LABELS | wxSL_VALUE_LABEL | wxSL_MIN_MAX_LABELS);
}

} // namespace

// The record and the file are kept as references, so both must outlive the dialog.
GUISettings::GUISettings(wxWindow* parent, wxWindowID id, GuiParameters& record, ParaFile& settingsFile)
    : BaseDialog(parent, id, _("GUI-Settings")), m_record(record), m_file(settingsFile)
{
    m_book = new wxNotebook(this, wxID_ANY);
    m_book->AddPage(BuildLexerPage(), _("GCode Lexer"));
    m_book->AddPage(BuildGraficPage(), _("Grafic"));
    m_book->AddPage(BuildToolTipPage(), _("ToolTips"));
    m_book->AddPage(BuildEditorPage(), _("Screen/ Editor"));

    auto* buttons = new wxStdDialogButtonSizer();
    // The standard ids tell wxStdDialogButtonSizer which button is which. Realize then lays them
    // out in the platform's order, so it has to follow the last AddButton.
    buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_book, wxSizerFlags(1).Expand().Border(wxALL, 6));
    top->Add(buttons, wxSizerFlags().Expand().Border(wxALL, 6));
    SetSizerAndFit(top);
    Centre();

    // Any file: editors on this system carry no fixed extension.
    m_editorDialog = new wxFileDialog(this, _("Select editor"), "", "", "*", wxFD_OPEN);

    // Both boxes lead to the same update, because which controls are usable depends on the two
    // ticks together.
    m_optFlag->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateOptimizationControls(); });
    m_autoOpt->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateOptimizationControls(); });
    m_selectEditor->Bind(wxEVT_BUTTON, &GUISettings::OnSelectEditor, this);
    m_testEditor->Bind(wxEVT_BUTTON, &GUISettings::OnTestEditor, this);
    m_resetWindows->Bind(wxEVT_BUTTON, &GUISettings::OnResetWindowPositions, this);
    m_resetDontShow->Bind(wxEVT_BUTTON, &GUISettings::OnResetDontShowAgain, this);

    // Filling needs the finished pages, since these calls go straight through the control pointers
    // without a null check.
    ShowValues();
    ShowStyleRows();
    UpdatePreview();
    for (wxTextCtrl* delay : m_delays)
        SetIntValidator(delay, GuiSettingsForm::DelayMin, GuiSettingsForm::DelayMax, nullptr);
    SetIntValidator(m_editLimit, GuiSettingsForm::EditLimitMin, GuiSettingsForm::EditLimitMax, nullptr);
}

// The chooser is a child of this dialog, but deleting it here is no double deletion: a wxWindow
// takes itself off its parent's list when it is destroyed, so the base class no longer finds it.
GUISettings::~GUISettings()
{
    // At once, not at the next idle time: a hidden chooser still reading a
    // folder that has gone by then puts up the toolkit's own error box.
    delete m_editorDialog;
}

// Builds one row per entry of GuiSettingsForm::LexerRows, with the row number as the link between
// that table, m_rows and the event handlers. The name fields are collected first and widened in a
// second pass, because the widest name is known only after the last row.
wxWindow* GUISettings::BuildLexerPage()
{
    auto* page = new wxPanel(m_book);
    auto* grid = new wxFlexGridSizer(4, 2, 6);
    const auto& rows = GuiSettingsForm::LexerRows();
    // The names' column fits the longest name in the operator's language (with
    // room for the field's frame, whose full size is known only once shown).
    std::vector<myTextCtrl*> names;
    // The lower limit for the column, scaled to the screen's resolution: 150 at normal scale, 300
    // at double scale.
    int widest = page->FromDIP(150);
    for (int r = 0; r < GuiSettingsForm::NumLexerRows; ++r) {
        auto* name = new myTextCtrl(page, wxID_ANY, wxGetTranslation(rows[r].name), wxDefaultPosition,
                                    wxSize(page->FromDIP(150), -1), wxTE_READONLY);
        names.push_back(name);
        // Turns the text's width into the width of a whole control and adds 16 scaled units. At
        // normal scale, a name whose control needs 170 gives 186, which beats the starting 150 and
        // becomes the width of the column; one that needs 120 gives 136 and changes nothing.
        widest =
            std::max(widest, name->GetSizeFromTextSize(name->GetTextExtent(name->GetValue()).x).x + page->FromDIP(16));
        StyleRow& row = m_rows[r];
        row.picker = new wxColourPickerCtrl(page, wxID_ANY, *wxBLACK);
        row.bold = new wxCheckBox(page, wxID_ANY, _("bold"));
        row.italic = new wxCheckBox(page, wxID_ANY, _("italic"));
        grid->Add(name, wxSizerFlags().CenterVertical());
        grid->Add(row.picker, wxSizerFlags().CenterVertical());
        grid->Add(row.bold, wxSizerFlags().CenterVertical());
        grid->Add(row.italic, wxSizerFlags().CenterVertical());
        // The row number is captured by value. A reference to the loop variable would be dead by
        // the time the operator clicks.
        row.picker->Bind(wxEVT_COLOURPICKER_CHANGED, [this, r](wxColourPickerEvent& e) { OnColourChanged(r, e); });
        row.bold->Bind(wxEVT_CHECKBOX, [this, r](wxCommandEvent&) { OnStyleBoxClicked(r); });
        row.italic->Bind(wxEVT_CHECKBOX, [this, r](wxCommandEvent&) { OnStyleBoxClicked(r); });
    }
    // The same minimum for every row, so that the fields are equally wide and not only the column
    // that holds them.
    for (myTextCtrl* name : names)
        name->SetMinSize(wxSize(widest, -1));
    m_preview = new RichTextDisplay(page, wxID_ANY, wxDefaultPosition, wxSize(360, 420), "ID_CUSTOM1", true);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Spare width is shared 3 to 4 between the rows and the preview: of 70 extra pixels the rows'
    // side gets 30 and the preview 40.
    sizer->Add(grid, wxSizerFlags(3).Border(wxALL, 6));
    sizer->Add(m_preview, wxSizerFlags(4).Expand().Border(wxALL, 6));
    page->SetSizer(sizer);
    return page;
}

// The slider positions given while building last only until ShowValues puts in those of the form.
// The limits come from GuiSettingsForm, so a changed range needs no edit here.
wxWindow* GUISettings::BuildGraficPage()
{
    auto* page = new wxPanel(m_book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* lines = new wxStaticBoxSizer(wxVERTICAL, page, _("Line resolution"));
    m_optFlag = new wxCheckBox(page, wxID_ANY, _("Optimization activated"));
    m_autoOpt = new wxCheckBox(page, wxID_ANY, _("Auto optimization according to filesize"));
    lines->Add(m_optFlag, wxSizerFlags().Border(wxALL, 4));
    lines->Add(m_autoOpt, wxSizerFlags().Border(wxALL, 4));
    lines->Add(new wxStaticText(page, wxID_ANY, TrUtf8("Grafic resolution in µm\nvs. speed"), wxDefaultPosition,
                                wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
               wxSizerFlags().Center());
    auto* sliderRow = new wxBoxSizer(wxHORIZONTAL);
    m_optSlider = MakeSlider(page, 1, GuiSettingsForm::OptSliderMin, GuiSettingsForm::OptSliderMax);
    sliderRow->Add(new wxStaticText(page, wxID_ANY, _("high\nslow")), wxSizerFlags().CenterVertical());
    sliderRow->Add(m_optSlider, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT, 4));
    sliderRow->Add(new wxStaticText(page, wxID_ANY, _("low\nfast")), wxSizerFlags().CenterVertical());
    lines->Add(sliderRow, wxSizerFlags().Expand().Border(wxALL, 4));
    lines->Add(new wxStaticText(page, wxID_ANY,
                                _("Changing this value takes no effect until the loaded program is re-parsed. ")),
               wxSizerFlags().Border(wxALL, 4));
    sizer->Add(lines, wxSizerFlags().Expand().Border(wxALL, 6));

    auto* cpu = new wxStaticBoxSizer(wxVERTICAL, page, _("CPU load limit"));
    cpu->Add(new wxStaticText(page, wxID_ANY,
                              _("Grafic cut off time in ms.\n(If the resfresh time is higher, the grafic will\nnot be "
                                "displayed while machine is running)")),
             wxSizerFlags().Border(wxALL, 4));
    // Not made by MakeSlider because this one also has tick marks, one every 50 units through
    // SetTickFreq.
    m_refreshSlider =
        new wxSlider(page, wxID_ANY, 500, GuiSettingsForm::RefreshMin, GuiSettingsForm::RefreshMax, wxDefaultPosition,
                     wxSize(300, -1), wxSL_HORIZONTAL | wxSL_LABELS | wxSL_AUTOTICKS | wxSL_MIN_MAX_LABELS);
    m_refreshSlider->SetTickFreq(50);
    cpu->Add(m_refreshSlider, wxSizerFlags().Expand().Border(wxALL, 4));
    sizer->Add(cpu, wxSizerFlags().Expand().Border(wxALL, 6));

    auto* memory = new wxStaticBoxSizer(wxVERTICAL, page, _("Memory limit"));
    memory->Add(new wxStaticText(page, wxID_ANY, _("Toolpath preview max. lines (x1000)")),
                wxSizerFlags().Border(wxALL, 4));
    m_previewSlider = MakeSlider(page, 1000, GuiSettingsForm::PreviewMin, GuiSettingsForm::PreviewMax);
    memory->Add(m_previewSlider, wxSizerFlags().Expand().Border(wxALL, 4));
    memory->Add(new wxStaticText(page, wxID_ANY, _("Toolpath preview cut off mode")), wxSizerFlags().Border(wxALL, 4));
    // The position in this list is the value of cutMode: 0 cuts at the end, 1 cuts out the middle,
    // 2 interleaves. ShowValues and ReadForm pass the bare index, so reordering the entries would
    // change what a kept value means.
    m_cutMode = new wxChoice(page, wxID_ANY);
    m_cutMode->Append(_("cut at end (display only first x lines)"));
    m_cutMode->Append(_("cut out middle (display start + end)"));
    m_cutMode->Append(_("interleaved (display every x-th line)"));
    memory->Add(m_cutMode, wxSizerFlags().Border(wxALL, 4));
    memory->Add(new wxStaticText(page, wxID_ANY, _("Current toolpath max. lines (x1000)")),
                wxSizerFlags().Border(wxALL, 4));
    m_toolPathSlider = MakeSlider(page, 500, GuiSettingsForm::ToolPathMin, GuiSettingsForm::ToolPathMax);
    memory->Add(m_toolPathSlider, wxSizerFlags().Expand().Border(wxALL, 4));
    sizer->Add(memory, wxSizerFlags().Expand().Border(wxALL, 6));

    page->SetSizer(sizer);
    return page;
}

// The index k ties together the label, the default hint, the control in m_delays and the entry in
// form.delays. A change of order has to be made in all of them; otherwise a delay is shown under
// the wrong label.
wxWindow* GUISettings::BuildToolTipPage()
{
    auto* page = new wxPanel(m_book);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, _("Tool Tips"));
    m_toolTips = new wxCheckBox(page, wxID_ANY, _("Enable Tool Tips"));
    box->Add(m_toolTips, wxSizerFlags().Border(wxALL, 4));
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    const wxString labels[] = {_("Delay until show"), _("Delay to show"), _("Delay for second show")};
    const wxString hints[] = {_("(default 1000ms)"), _("(default 3000ms)"), _("(default 1000ms)")};
    // The grid has three columns and fills row by row, so the three Add calls must stay in the
    // order label, field, hint.
    for (int k = 0; k < 3; ++k) {
        m_delays[k] = new myTextCtrl(page, wxID_ANY);
        grid->Add(new wxStaticText(page, wxID_ANY, labels[k]), wxSizerFlags().CenterVertical());
        grid->Add(m_delays[k]);
        grid->Add(new wxStaticText(page, wxID_ANY, hints[k]), wxSizerFlags().CenterVertical());
    }
    box->Add(grid, wxSizerFlags().Border(wxALL, 4));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, wxSizerFlags().Expand().Border(wxALL, 6));
    page->SetSizer(sizer);
    return page;
}

// Collects five unrelated groups on one page. The path field, the "Select Editor" button and the
// server fields are plain controls here; the limits on who may change them come later through
// LockEditorChoice and LockSupportServer.
wxWindow* GUISettings::BuildEditorPage()
{
    auto* page = new wxPanel(m_book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* screen = new wxStaticBoxSizer(wxVERTICAL, page, _("Screen settings"));
    m_powerButton = new wxCheckBox(page, wxID_ANY, _("Power Off Button on main screen"));
    screen->Add(m_powerButton, wxSizerFlags().Border(wxALL, 4));
    sizer->Add(screen, wxSizerFlags().Expand().Border(wxALL, 6));

    auto* editor = new wxStaticBoxSizer(wxVERTICAL, page, _("Select external G-Code Editor"));
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    m_externalEditor = new wxCheckBox(page, wxID_ANY, _("activate external Editor"));
    m_selectEditor = new wxButton(page, wxID_ANY, _("Select Editor"));
    // Only "Select Editor" changes the path.
    m_editorPath = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxSize(214, -1));
    // Disabled for typing only: ChangeValue from code still works, and ReadForm and OnTestEditor
    // still read the text.
    m_editorPath->Disable();
    m_testEditor = new wxButton(page, wxID_ANY, _("Test Editor"));
    grid->Add(m_externalEditor, wxSizerFlags().CenterVertical());
    grid->Add(m_selectEditor);
    grid->Add(m_editorPath, wxSizerFlags().CenterVertical());
    grid->Add(m_testEditor);
    editor->Add(grid, wxSizerFlags().Border(wxALL, 4));
    auto* limit = new wxBoxSizer(wxHORIZONTAL);
    limit->Add(new wxStaticText(page, wxID_ANY, _("Programs with more lines open read-only:")),
               wxSizerFlags().CenterVertical());
    m_editLimit = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxSize(100, -1), wxTE_RIGHT);
    limit->Add(m_editLimit, wxSizerFlags().Border(wxLEFT, 6));
    // The window name lets this label be found by name, independent of the translated text it
    // shows.
    limit->Add(new wxStaticText(page, wxID_ANY, _("lines"), wxDefaultPosition, wxDefaultSize, 0, "editLimitUnit"),
               wxSizerFlags().CenterVertical().Border(wxLEFT, 4));
    editor->Add(limit, wxSizerFlags().Border(wxALL, 4));
    sizer->Add(editor, wxSizerFlags().Expand().Border(wxALL, 6));

    auto* servers = new wxStaticBoxSizer(wxVERTICAL, page, _("Program update and remote support"));
    auto* serverGrid = new wxFlexGridSizer(2, 4, 8);
    // Column 1 holds the text fields, so extra width goes to the addresses and file names and not
    // to their labels.
    serverGrid->AddGrowableCol(1);
    // Adds a label and its field as one grid row and returns the field for the caller to keep. The
    // rows appear in the order of the calls, which matters because two of them carry the same
    // label "CA file:" and are told apart only by the server above them.
    auto field = [page, serverGrid](const wxString& label, const wxString& tip) {
        auto* text = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxSize(300, -1));
        text->SetToolTip(tip);
        serverGrid->Add(new wxStaticText(page, wxID_ANY, label), wxSizerFlags().CenterVertical());
        serverGrid->Add(text, wxSizerFlags().Expand());
        return text;
    };
    m_updateServer = field(_("Update server:"), _("https address of the update server; empty: no update check"));
    m_updateCaFile = field(_("CA file:"), _("Certificate authority file of the update server; empty: the system's"));
    m_supportServer =
        field(_("Remote support server:"), _("https address of the remote-support server; empty: no remote support"));
    m_supportCaFile =
        field(_("CA file:"), _("Certificate authority file of the remote-support server; empty: the system's"));
    servers->Add(serverGrid, wxSizerFlags().Expand().Border(wxALL, 4));
    sizer->Add(servers, wxSizerFlags().Expand().Border(wxALL, 6));

    auto* windows = new wxStaticBoxSizer(wxVERTICAL, page, _("Window Position and Size"));
    m_resetWindows = new wxButton(page, wxID_ANY, _("Reset Windows sizes and positions"));
    windows->Add(m_resetWindows, wxSizerFlags().Border(wxALL, 4));
    sizer->Add(windows, wxSizerFlags().Expand().Border(wxALL, 6));

    auto* messages = new wxStaticBoxSizer(wxVERTICAL, page, _("Messages and Warnings"));
    m_resetDontShow = new wxButton(page, wxID_ANY, _("Reset \"don't show again\" status"));
    messages->Add(m_resetDontShow, wxSizerFlags().Border(wxALL, 4));
    sizer->Add(messages, wxSizerFlags().Expand().Border(wxALL, 6));

    page->SetSizer(sizer);
    return page;
}

// Fills the controls from the record, apart from the lexer rows, which ShowStyleRows handles. Text
// is set with ChangeValue, which sends no change event as SetValue would, so filling the dialog
// does not look like typing.
void GUISettings::ShowValues()
{
    const GuiSettingsForm form = GuiSettingsForm::FromRecord(m_record);
    m_optFlag->SetValue(form.optFlag);
    m_autoOpt->SetValue(form.autoOpt);
    m_optSlider->SetValue(form.optSlider);
    m_refreshSlider->SetValue(form.refreshSlider);
    m_previewSlider->SetValue(form.previewSlider);
    // The list has three entries, so 0 to 2 are selected; a value such as 3 or -1 leaves the
    // choice as it was instead of asking for an entry that does not exist.
    if (form.cutMode >= 0 && form.cutMode < static_cast<int>(m_cutMode->GetCount()))
        m_cutMode->SetSelection(form.cutMode);
    m_toolPathSlider->SetValue(form.toolPathSlider);
    m_toolTips->SetValue(form.toolTips);
    for (int k = 0; k < 3; ++k)
        m_delays[k]->ChangeValue(wxString::Format("%d", form.delays[k]));
    m_powerButton->SetValue(form.powerButton);
    m_externalEditor->SetValue(form.externalEditor);
    // The form keeps text as UTF-8 in std::string. It is converted here and back again with
    // utf8_string in ReadForm, so names with umlauts survive the round trip.
    m_editorPath->ChangeValue(wxString::FromUTF8(form.editorPath));
    m_editLimit->ChangeValue(wxString::Format("%d", form.editLimit));
    m_updateServer->ChangeValue(wxString::FromUTF8(form.updateServer));
    m_updateCaFile->ChangeValue(wxString::FromUTF8(form.updateCaFile));
    m_supportServer->ChangeValue(wxString::FromUTF8(form.supportServer));
    m_supportCaFile->ChangeValue(wxString::FromUTF8(form.supportCaFile));
    // Setting a check box from code sends no click event, so the bound handlers have not run and
    // the enabled states must be brought in line by hand.
    UpdateOptimizationControls();
}

// Table rows and style numbers are different things: rows[r].style is the index into the record's
// colours and tokenStyles, while r is the index into m_rows.
void GUISettings::ShowStyleRows()
{
    const auto& rows = GuiSettingsForm::LexerRows();
    for (int r = 0; r < GuiSettingsForm::NumLexerRows; ++r) {
        const int style = rows[r].style;
        m_rows[r].picker->SetColour(ToWx(m_record.colours[style]));
        SetBox(m_rows[r].bold, GuiSettingsForm::BoldBox(m_record.tokenStyles[style]));
        SetBox(m_rows[r].italic, GuiSettingsForm::ItalicBox(m_record.tokenStyles[style]));
    }
}

// Starts from the record instead of an empty form, so that whatever is not read from a control
// keeps its current value. Changes nothing itself; ApplySettings decides whether the result is
// used.
GuiSettingsForm GUISettings::ReadForm() const
{
    // The numbers as their checks read them; the record's where a field holds none.
    GuiSettingsForm form = GuiSettingsForm::FromRecord(m_record);
    form.optFlag = m_optFlag->GetValue();
    form.autoOpt = m_autoOpt->GetValue();
    form.optSlider = m_optSlider->GetValue();
    form.refreshSlider = m_refreshSlider->GetValue();
    form.previewSlider = m_previewSlider->GetValue();
    form.cutMode = m_cutMode->GetSelection();
    form.toolPathSlider = m_toolPathSlider->GetValue();
    form.toolTips = m_toolTips->GetValue();
    for (int k = 0; k < 3; ++k)
        form.delays[k] = static_cast<int>(NumberValidator::ValueOf(m_delays[k], form.delays[k]));
    form.powerButton = m_powerButton->GetValue();
    // With the choice locked, the record's editor values stay in the form whatever the controls
    // show. The disabled controls alone are therefore not what keeps them unchanged.
    if (!m_editorLocked) {
        form.externalEditor = m_externalEditor->GetValue();
        form.editorPath = m_editorPath->GetValue().utf8_string();
    }
    form.editLimit = static_cast<int>(NumberValidator::ValueOf(m_editLimit, form.editLimit));
    form.updateServer = m_updateServer->GetValue().utf8_string();
    form.updateCaFile = m_updateCaFile->GetValue().utf8_string();
    // Same rule as for the editor: locked fields are not read, and the server and its CA file stay
    // as recorded. The update server has no such lock.
    if (!m_supportLocked) {
        form.supportServer = m_supportServer->GetValue().utf8_string();
        form.supportCaFile = m_supportCaFile->GetValue().utf8_string();
    }
    return form;
}

// Works in three places: the controls are disabled here, OnSelectEditor returns early, and
// ReadForm skips the editor values. "Test Editor" stays usable, as it changes no setting. There is
// no method to unlock again.
void GUISettings::LockEditorChoice()
{
    m_editorLocked = true;
    const wxString why = _("Choosing the external editor needs the right \"Machine Settings\".");
    // The casts give the list a single element type; a check box pointer and a button pointer side
    // by side would not let the compiler deduce one.
    for (wxWindow* control : {static_cast<wxWindow*>(m_externalEditor), static_cast<wxWindow*>(m_selectEditor)}) {
        control->Disable();
        control->SetToolTip(why);
    }
}

// Locks the address and its CA file together, so that neither half of the pair can be changed
// without the other. The flag is what ReadForm goes by.
void GUISettings::LockSupportServer()
{
    m_supportLocked = true;
    const wxString why = _("Choosing the remote-support server needs the right \"Machine Settings\".");
    for (wxTextCtrl* field : {m_supportServer, m_supportCaFile}) {
        field->Disable();
        field->SetToolTip(why);
    }
}

// Returns true only when the settings have been written to the file. In both failure cases the
// operator has already seen a message, so a caller need not show another.
bool GUISettings::ApplySettings()
{
    const GuiSettingsForm form = ReadForm();
    // Only a newly chosen path is checked. If the recorded editor has since been removed, the path
    // is unchanged and the other settings can still be saved; an empty path is accepted as no
    // editor.
    if (!form.editorPath.empty() && form.editorPath != m_record.externalEditorPath &&
        !EditorProgram::IsChosenFile(form.editorPath)) {
        Message(wxString::Format(_("%s is not an executable file.\nThe GUI settings were not saved."),
                                 wxString::FromUTF8(form.editorPath)));
        return false;
    }
    // Comes after the check, so a refused editor leaves the form's values out of the record, and
    // before Save, which writes what the record holds. After a failed write the record therefore
    // already has the new values, while the file does not.
    form.ApplyTo(m_record);
    if (m_record.Save(m_file))
        return true;
    Message(wxString::Format(_("The GUI settings could not be written to %s.\nThe previous file was kept."),
                             wxString::FromUTF8(m_file.GetName())));
    return false;
}

// Hands over the whole sample text again, which is how a change of colour or style gets the
// display to take up the text anew.
void GUISettings::UpdatePreview()
{
    m_preview->SetText(SampleProgram());
}

// Reads the two ticks from the controls, not from the record, because the operator's clicks reach
// the record only through ApplySettings.
void GUISettings::UpdateOptimizationControls()
{
    // A scratch form with just these two flags set. It lets GuiSettingsForm decide what is usable,
    // so the rule is kept there and not repeated here.
    GuiSettingsForm form;
    form.optFlag = m_optFlag->GetValue();
    form.autoOpt = m_autoOpt->GetValue();
    m_autoOpt->Enable(form.AutoOptEnabled());
    m_optSlider->Enable(form.OptSliderEnabled());
}

// The record must be changed before the preview is refreshed. The change is made at once, without
// waiting for ApplySettings, which saves it along with the rest.
void GUISettings::OnColourChanged(int row, wxColourPickerEvent& event)
{
    GuiSettingsForm::SetRowColour(m_record, row, FromWx(event.GetColour()));
    UpdatePreview();
}

// Serves both boxes of a row: the style is set from the pair, so the state of the box that was not
// clicked is read and passed along too.
void GUISettings::OnStyleBoxClicked(int row)
{
    GuiSettingsForm::SetRowStyle(m_record, row, m_rows[row].bold->GetValue(), m_rows[row].italic->GetValue());
    UpdatePreview();
}

// Changes only the text in the path field; the record gets the path later through ApplySettings.
void GUISettings::OnSelectEditor(wxCommandEvent&)
{
    if (m_editorLocked)
        return;
    // Leaving the chooser without a choice empties the path field, and this is the way to go back
    // to no editor, as the field takes no typing.
    if (m_editorDialog->ShowModal() != wxID_OK) {
        m_editorPath->ChangeValue("");
        return;
    }
    const wxString chosen = m_editorDialog->GetPath();
    // A file that fails the check leaves the earlier path in place, unlike a cancelled chooser.
    // ApplySettings makes the same check again on a changed path.
    if (EditorProgram::IsChosenFile(chosen.utf8_string()))
        m_editorPath->ChangeValue(chosen);
    else
        Message(wxString::Format(_("%s is not an executable file.\nThe editor was not changed."), chosen));
}

// Tries the path as shown in the field, saved or not, and starts the editor without a file to
// open.
void GUISettings::OnTestEditor(wxCommandEvent&)
{
    const std::string text = m_editorPath->GetValue().utf8_string();
    if (text.empty()) {
        Message(_("Please give a name of a available editor.\nThe Editor must be in the path."));
        return;
    }
    // getenv returns a null pointer when PATH is not set, and a string must not be built from
    // null; an empty search path stands in for it.
    const char* searchPath = std::getenv("PATH");
    const std::string program = EditorProgram::Find(text, searchPath ? searchPath : "");
    // Started on its own, no shell; the toolkit reaps it when it ends, and
    // the dialog goes on answering meanwhile.
    const char* argv[] = {program.c_str(), nullptr};
    // The test for empty comes first, so wxExecute is not called with an empty program name. In
    // asynchronous mode it returns the process number, which is above 0, or 0 when the start
    // failed. The argument list ends with a null pointer, and program has to stay unchanged while
    // its c_str is in use.
    if (program.empty() || wxExecute(argv, wxEXEC_ASYNC) <= 0)
        Message(_("The given editor could not be started."));
}

// Acts on the record directly and at once, not by way of the form, so ReadForm has nothing to
// collect for it.
void GUISettings::OnResetWindowPositions(wxCommandEvent&)
{
    m_record.ResetWindowPositions();
    Message(_("All saved positions and sizes of windows have been cleared."));
}

// Like the window reset, this works on the record as soon as the button is pressed.
void GUISettings::OnResetDontShowAgain(wxCommandEvent&)
{
    m_record.ClearDontAnoyFlags();
    Message(_("All 'do not show again' settings have been cleared."));
}

// Built anew on each call, so the translations are those of the language in use at that moment.
// The text contains bare percent signs and must not be passed on as a format string.
wxString GUISettings::SampleProgram()
{
    // The sample's words in the operator's language, its code as it is.
    const wxString lines[] = {
        // xgettext:no-c-format
        _("Text before the % Startlabel was ignored"),
        _("and looks like comments"),
        "",
        "%",
        // xgettext:no-c-format
        "(" + _("Comment after %") + ")",
        "N300 G49 G54 (" + _("Comment") + ")",
        "N310 T1",
        "N320 M3",
        "N330 G0 X100.0 Y100.0",
        "N335 G4 D50",
        "N340 G1 X200 F300 S2000",
        "N350 REPEAT=3",
        "N360 M98 P555",
        "N370 NEXT",
        "",
        "N380 M30",
        "",
        "N390 O555",
        "N400 PRINT \"" + _("Subprogram entered") + "\"",
        "N410 L51",
        "N420 #55 = 10",
        "N430 #O1=0",
        "N440 IF #I=5 THEN ",
        "N450 M99",
        "",
        "N460 " + _("nonspecific text or wrong identifier"),
        "",
    };
    wxString text;
    // Counts from 1, not 0: number 4 is the "%" line and number 5 the comment after it.
    int number = 1;
    for (const wxString& line : lines) {
        // Each line gets exactly one end mark, the last one included: "\n" after the fifth line
        // and "\r" after the others. Adding or removing a line near the top of the list moves the
        // "\n" to a different line of the sample.
        text << line << (number == 5 ? "\n" : "\r");
        ++number;
    }
    return text;
}
