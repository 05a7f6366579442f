/*
 * Shows the macro list with an edit button and two folder fields, and ties them together through
 * the text of the macro folder field: editing, saving and refilling the list all work on the
 * folder it names at that moment. A row selected in the list enables editing, which opens the
 * row's file in a modal editor and writes it straight to disk. The folder fields reach the general
 * settings later, when the dialog itself is closed with Save.
 */
#include "interpreter/gui/MacroDialog.h"

#include "foundation/Folders.h"
#include "interpreter/MacroTable.h"
#include "interpreter/gui/GCodeEditor.h"
#include "interpreter/gui/MacroListCtrl.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/RichTextDisplay.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

bool ChooseWithDialog(wxWindow* parent, const wxString& message, const wxString& start, wxString& chosen)
{
    // With wxDD_DIR_MUST_EXIST the user can pick an existing folder but not create one here.
    wxDirDialog dialog(parent, message, start, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    chosen = dialog.GetPath();
    return true;
}

} // namespace

MacroDialog::MacroDialog(wxWindow* parent, ParaFile& parameterFile, UiMessageQueue& queue, Clock& clock)
    : BaseDialog(parent, wxID_ANY, _("Macros"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_parameterFile(parameterFile), m_queue(queue), m_clock(clock)
{
    const auto settings = TheGeneralSettings();
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* inner = new wxBoxSizer(wxVERTICAL);
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    m_list = new MacroListCtrl(panel, wxID_ANY, Utils::MakeAbsolutePath(settings->MacroDir));
    m_list->SetMinSize(panel->ConvertDialogToPixels(wxSize(150, 120)));
    listRow->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* side = new wxBoxSizer(wxVERTICAL);
    m_edit = new wxButton(panel, wxID_ANY, _("Edit Macro"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          "ID_BUTTON3");
    // Stays disabled until a row is selected, since there is no macro to open before that.
    m_edit->Disable();
    side->Add(m_edit, wxSizerFlags().Border(wxALL, 5));
    listRow->Add(side, wxSizerFlags().CentreVertical());
    inner->Add(listRow, wxSizerFlags(1).Expand());

    auto* grid = new wxFlexGridSizer(3, wxSize(0, 0));
    grid->AddGrowableCol(1);
    // Adds label, text field and chooser button as the three cells of one grid row. The field
    // comes back through a reference to the pointer, so the call sets m_macroPath or m_iconPath
    // directly, while the button is returned for binding further down.
    auto addFolderRow = [&](const wxString& label, const char* labelId, const std::string& value, const char* fieldId,
                            const char* buttonId, wxTextCtrl*& field) {
        grid->Add(new wxStaticText(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, labelId),
                  wxSizerFlags().CentreVertical().Border(wxALL, 5));
        field = new myTextCtrl(panel, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, fieldId);
        grid->Add(field, wxSizerFlags().Expand().Border(wxALL, 5));
        auto* chooser =
            new wxButton(panel, wxID_ANY, "> ...", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, buttonId);
        chooser->SetMinSize(wxSize(50, -1));
        grid->Add(chooser, wxSizerFlags().Centre().Border(wxALL, 5));
        return chooser;
    };
    auto* macroChooser =
        addFolderRow(_("Macro path"), "ID_STATICTEXT1", settings->MacroDir, "ID_TEXTCTRL1", "ID_BUTTON1", m_macroPath);
    auto* iconChooser =
        addFolderRow(_("Icon path"), "ID_STATICTEXT2", settings->IconDir, "ID_TEXTCTRL2", "ID_BUTTON2", m_iconPath);
    inner->Add(grid, wxSizerFlags().Expand().Border(wxALL, 5));
    panel->SetSizer(inner);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    outer->Add(buttons, wxSizerFlags().Centre().Border(wxALL, 5));
    SetSizerAndFit(outer);

    // The default chooser asks with a real directory dialog. SetFolderChooser may replace it
    // afterwards, because SelectFolder goes through this function object and does not open the
    // dialog itself.
    m_chooseFolder = [this](const wxString& message, const wxString& start, wxString& chosen) {
        return ChooseWithDialog(this, message, start, chosen);
    };
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &MacroDialog::OnItemSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &MacroDialog::OnItemDeselected, this);
    // Activating a row, by double click or Enter, takes the same path as the edit button.
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { EditSelectedMacro(); });
    m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditSelectedMacro(); });
    macroChooser->Bind(wxEVT_BUTTON,
                       [this](wxCommandEvent&) { SelectFolder(m_macroPath, _("Select macro directory")); });
    iconChooser->Bind(wxEVT_BUTTON,
                      [this](wxCommandEvent&) { SelectFolder(m_iconPath, _("Select macro icon directory")); });
}

int MacroDialog::ShowModal()
{
    const int result = BaseDialog::ShowModal();
    // Whatever else ended the dialog is reported as wxID_CANCEL, with the settings untouched.
    if (result != wxID_OK)
        return wxID_CANCEL;
    // Works on a copy of the current settings, so the values not shown here are passed on
    // unchanged when the whole set is applied.
    GeneralSettings settings = *TheGeneralSettings();
    settings.MacroDir = m_macroPath->GetValue().utf8_string();
    settings.IconDir = m_iconPath->GetValue().utf8_string();
    // A failed write is reported to the user but does not change the result: the caller still gets
    // wxID_OK.
    if (!TheSettingsStore().ApplyGeneralSettings(settings, m_parameterFile))
        wxMessageBox(wxString::Format(_("The settings could not be saved to %s."),
                                      wxString::FromUTF8(m_parameterFile.GetName())),
                     _("Macros"), wxOK | wxICON_ERROR, this);
    return wxID_OK;
}

std::string MacroDialog::MacroFolder() const
{
    // Takes the field's present text, stored or not, so a folder just chosen is used before Save.
    // A relative path is made absolute first.
    return Utils::MakeAbsolutePath(m_macroPath->GetValue().utf8_string());
}

void MacroDialog::OnItemSelected(wxListEvent& event)
{
    // The list keeps its own row number, which EditSelectedMacro reads later; it must be set
    // before the button is enabled.
    m_list->SetSelectedRow(static_cast<int>(event.GetIndex()));
    m_edit->Enable();
}

void MacroDialog::OnItemDeselected(wxListEvent&)
{
    m_list->SetSelectedRow(-1);
    m_edit->Disable();
}

void MacroDialog::EditSelectedMacro()
{
    std::string name;
    // Serves as the check for a valid selection. The file is found by row, not by this name.
    if (!m_list->GetSelectedName(name))
        return;
    const int row = m_list->SelectedRow();
    const std::string path = MacroTable::PathOf(MacroFolder(), row);
    GCodeEditor editor(this, GCodeEditor::MacroWindow, m_queue, m_clock);
    editor.Open(wxString::FromUTF8(path), false);
    // Cancel leaves the file as it was, as the editor does not write it itself.
    if (editor.ShowModal() != wxID_OK)
        return;
    if (!MacroTable::Save(path, editor.Display().GetText().utf8_string())) {
        wxMessageBox(wxString::Format(_("The macro file %s could not be saved."), wxString::FromUTF8(path)),
                     _("Macros"), wxOK | wxICON_ERROR, this);
        // Leaves before the list and m_modified are touched, so both stand for files that were
        // really written.
        return;
    }
    // The description is read again through the macro table, since the edit may have changed it;
    // column 1 holds it.
    m_list->SetItem(row, 1, wxString::FromUTF8(MacroTable::Description(MacroFolder(), row)));
    // The file is on disk by now, so the flag holds even if this dialog is then cancelled.
    m_modified = true;
}

void MacroDialog::SelectFolder(wxTextCtrl* field, const wxString& message)
{
    wxString chosen;
    // The chooser starts from an absolute path, while the field gets the result back in
    // config-relative form, the form in which ShowModal stores it.
    const wxString start = wxString::FromUTF8(Utils::MakeAbsolutePath(field->GetValue().utf8_string()));
    if (!m_chooseFolder(message, start, chosen))
        return;
    field->SetValue(wxString::FromUTF8(Utils::MakeConfigRelativePath(chosen.utf8_string())));
    if (field == m_macroPath) {
        // The descriptions come from the folder the list now stands for.
        m_list->Fill(MacroFolder());
        // Fill has reset the selected row to -1, so the button must go back to disabled too.
        m_edit->Disable();
    }
}
