/*
 * Lets the operator change the tool table, export it as CSV and send the tool changer to a place.
 * The buttons work on the key of the selected tool, its T number and place, never on a row index,
 * because each refill may reorder the rows. ToolListEditor carries out the changes and calls back
 * into this dialog through the ToolPrompts interface when it needs the edit dialog or an answer
 * about overwriting. The key it returns is then used to refill the list and mark the tool again.
 * Changes reach the table in memory at once, before the dialog is closed.
 */
#include "tools/gui/ToolListDialog.h"

#include "foundation/TextMark.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ToolTable.h"
#include "tools/ToolFieldTexts.h"
#include "tools/gui/ToolDialog.h"
#include "tools/gui/ToolListCtrl.h"
#include "tools/gui/ToolTypeIcons.h"
#include "widgets/gui/ProtectedFolderMessage.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <ctime>

// m_editor is given m_machineKind, so that member must stay declared before it in the class. It
// also receives this dialog as its prompts, to be called only later, when a button is used.
ToolListDialog::ToolListDialog(wxWindow* parent, ToolTable& table, ToolChanger* changer, const ToolColourPicker* picker)
    : BaseDialog(parent, wxID_ANY, _("Tool List"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_table(table), m_changer(changer), m_picker(picker), m_machineKind(TheGeneralSettings()->MachineType),
      m_editor(table, m_machineKind, *this)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The list fills itself in its constructor, so its column widths are final when they are added
    // up below.
    m_list = new ToolListCtrl(panel, wxID_ANY, table, ToolListCtrl::FullList);
    // Every column in view where the screen has room for them; on a narrower
    // screen the list scrolls sideways.
    const wxSize least = panel->ConvertDialogToPixels(wxSize(300, 200));
    const int allColumns = m_list->ColumnsWidth() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list) + FromDIP(8);
    const int room = wxGetClientDisplayRect().GetWidth() * 3 / 4;
    // On a display 1920 pixels wide, room is 1440: columns needing 1100 give a minimum width of
    // 1100, columns needing 1700 give 1440. The width made from 300 dialog units is the floor in
    // both cases.
    m_list->SetMinSize(wxSize(std::max(least.x, std::min(allColumns, room)), least.y));
    m_images.reset(CreateToolTypeImageList());
    // SetImageList does not take ownership, so m_images must hold the icons for as long as the
    // list uses them.
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    row->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, 5));

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_usedOnly = new wxCheckBox(panel, ID_USED_ONLY, _("used tools only"));
    buttons->Add(m_usedOnly, wxSizerFlags(1).Center().Border(wxALL, 5));
    buttons->AddStretchSpacer(1);
    const auto add = [&](int id, const wxString& label, int proportion = 0) {
        auto* b = new wxButton(panel, id, label);
        buttons->Add(b, wxSizerFlags(proportion).Expand().Border(wxALL, 5));
        return b;
    };
    m_edit = add(ID_EDIT, _("Edit"), 1);
    add(ID_ADD, _("Add"));
    m_remove = add(ID_REMOVE, _("Remove"));
    add(ID_CSV, _("Save as .csv"));
    add(ID_CSV_ESTLCAM, _("Save as .csv\n(EstlCam)"));
    add(ID_CSV_SMARTWOP, _("Save as .csv\n(SmartWop)"));
    m_moveAtc = add(ID_MOVE_ATC, _("Move ATC\nto tool"));
    row->Add(buttons, wxSizerFlags().Center().Border(wxALL, 5));
    panel->SetSizer(row);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* bar = new wxStdDialogButtonSizer;
    bar->AddButton(new wxButton(this, wxID_OK, _("Save")));
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Center());
    SetSizerAndFit(top);

    // A save chooser, since only it takes a new file name; an existing file
    // is replaced without a question. Made once, so it keeps the last folder.
    m_fileDialog = NewFileDialog();

    // Bound on the dialog: the list has taken the event first.
    const int listId = m_list->GetId();
    Bind(
        wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); }, listId);
    Bind(
        wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); }, listId);
    Bind(
        wxEVT_LIST_COL_CLICK, [this](wxListEvent&) { UpdateButtons(); }, listId);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnEdit(); }, listId);
    m_usedOnly->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { SetUsedToolsOnly(e.IsChecked()); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, ID_EDIT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, ID_ADD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, ID_REMOVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ExportCsv(ToolCsvWriter::Plain); }, ID_CSV);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ExportCsv(ToolCsvWriter::SmartWop); }, ID_CSV_SMARTWOP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ExportCsv(ToolCsvWriter::EstlCam); }, ID_CSV_ESTLCAM);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveAtc(); }, ID_MOVE_ATC);

    if (ToolFieldTexts::IsMaterialClass(m_list->ToolClass()))
        SetTitle(_("Material List"));
    // The changer moves to places; plasma and waterjet tables hold materials.
    m_moveAtc->Show(m_changer && !ToolFieldTexts::IsMaterialClass(m_list->ToolClass()) &&
                    ToolListEditor::HasAtcMacro());
    UpdateButtons();
    // "Move ATC" was still visible when the sizer was fitted; if it is hidden now, a new layout
    // closes the gap it leaves.
    Layout();
}

ToolListDialog::~ToolListDialog()
{
    // The list is a child window and is destroyed by the base class, after m_images has already
    // freed the icons. Detaching them first keeps the list from holding a dangling pointer in
    // between.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    // At once, not at the next idle time: a hidden chooser still reading a
    // folder that has gone by then puts up the toolkit's own error box.
    delete m_fileDialog;
}

void ToolListDialog::SetUsedToolsOnly(bool usedOnly)
{
    // SetValue raises no check box event, so this can serve both the operator's click and a call
    // from code without calling itself again.
    m_usedOnly->SetValue(usedOnly);
    m_list->SetUsedOnly(usedOnly);
    UpdateButtons();
}

void ToolListDialog::UpdateButtons()
{
    m_edit->Enable(m_list->HasSelection());
    m_remove->Enable(m_list->HasSelection());
}

// Empty when no tool is selected, so each caller has to decide what that means for it.
std::optional<ToolListEditor::Key> ToolListDialog::SelectedKey() const
{
    ToolListEditor::Key key;
    if (!m_list->GetSelectedTool(key.numT, key.numP))
        return std::nullopt;
    return key;
}

// Fill alone already keeps the selected tool. A key is needed when another tool is to be marked,
// such as one just added or one whose number was edited; after a removal there is none.
void ToolListDialog::Refill(std::optional<ToolListEditor::Key> select)
{
    m_list->Fill();
    if (select)
        m_list->SelectTool(select->numT, select->numP);
    UpdateButtons();
}

// Called by m_editor during Edit or Add. The record is written only after OK, so on Cancel the
// editor gets it back unchanged along with false.
bool ToolListDialog::EditTool(ToolRecord& tool)
{
    ToolDialog dialog(this, tool, m_picker);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetTool(tool);
    return true;
}

ToolPrompts::Answer ToolListDialog::AskOverwrite()
{
    wxMessageDialog ask(this, _("Tool with same number already exists\nDo you want to overwrite it?"), _("Add Tool"),
                        wxYES_NO | wxCANCEL);
    switch (ask.ShowModal()) {
    case wxID_YES:
        return Answer::Yes;
    case wxID_NO:
        return Answer::No;
    // Closing the box without choosing a button counts as Cancel too.
    default:
        return Answer::Cancel;
    }
}

void ToolListDialog::OnEdit()
{
    const auto key = SelectedKey();
    if (!key)
        return;
    // The editor returns the key under which the tool is now found, which can differ from the old
    // one. Without a key the list is left as it is.
    if (const auto moved = m_editor.Edit(*key))
        Refill(moved);
}

void ToolListDialog::OnAdd()
{
    // Adding works without a selection as well; the editor then gets an empty key.
    if (const auto added = m_editor.Add(SelectedKey()))
        Refill(added);
}

void ToolListDialog::OnRemove()
{
    const auto key = SelectedKey();
    if (key && m_editor.Remove(*key))
        Refill(std::nullopt);
}

void ToolListDialog::OnMoveAtc()
{
    const auto key = SelectedKey();
    // UpdateButtons does not disable this button when nothing is selected, so the case is answered
    // here with a message.
    if (!key) {
        wxMessageBox(_("No tool selected."), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    ToolRecord tool;
    // The record is read from the table by key; if the changer or the record is missing, nothing
    // moves.
    if (m_changer && m_table.GetTool(tool, key->numT, key->numP))
        ToolListEditor::MoveAtc(tool, *m_changer);
}

// The overwrite flag makes the chooser itself ask before it accepts an existing file. The chooser
// is a child of this dialog and is replaced after a refused folder.
wxFileDialog* ToolListDialog::NewFileDialog()
{
    return new wxFileDialog(this, _("Select file"), wxEmptyString, wxEmptyString, "*.csv",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

// Leaves the loop only with an accepted path, or returns without writing when the operator
// cancels. The path is read again after the loop from m_fileDialog, which may by then be a newer
// chooser than the first.
void ToolListDialog::ExportCsv(ToolCsvWriter::Layout layout)
{
    // Not over a table or macro the controller reads by itself: asked again,
    // in a fresh chooser that does not offer the refused place.
    for (;;) {
        if (m_fileDialog->ShowModal() != wxID_OK)
            return;
        const std::string path = m_fileDialog->GetPath().utf8_string();
        if (!RefuseGuardedFolder(this, path, Verbatim("Tool list export")))
            break;
        delete m_fileDialog;
        m_fileDialog = NewFileDialog();
    }
    ExportCsvTo(m_fileDialog->GetPath().ToStdString(wxConvUTF8), layout);
}

// Writes straight from the table, so the list's "used tools only" filter and its sort column have
// no effect on the file. The path is taken as UTF-8.
bool ToolListDialog::ExportCsvTo(const std::string& path, ToolCsvWriter::Layout layout)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The whole text is put together before the file is touched. The program name passed to the
    // writer is empty when no application object exists.
    const std::string text =
        ToolCsvWriter(m_machineKind, layout)
            .Write(m_table.GetTools(), local,
                   wxTheApp ? wxTheApp->GetAppDisplayName().ToStdString(wxConvUTF8) : std::string());
    // An empty string means success; otherwise it is the message to show.
    const std::string error = ToolCsvWriter::WriteFile(path, text);
    if (error.empty())
        return true;
    wxMessageBox(wxString::FromUTF8(error), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return false;
}
