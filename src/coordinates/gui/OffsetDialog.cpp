/*
 * Edits the workpiece offsets one list entry at a time through a WorkOffsetEditor, which holds the
 * working values while the fields show only the selected entry. ShowEntry carries values from the
 * editor to the fields and StoreEntry carries them back, so an entry must be stored before another
 * one is selected. Leaving an entry and pressing Save both go through the validators first.
 * ApplyChanges, called by the opener after Save, passes the result to the settings, the parameter
 * table and the machine.
 */
#include "coordinates/gui/OffsetDialog.h"

#include "coordinates/CoordFormat.h"
#include "coordinates/WorkOffsetTarget.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <mutex>

namespace {

wxString Text(const std::string& s)
{
    return wxString::FromUTF8(s);
}

} // namespace

OffsetDialog::OffsetDialog(wxWindow* parent, SettingsStore& store, WorkOffsetTarget& machine)
    : BaseDialog(parent, wxID_ANY, _("Workpiece Offsets")), m_store(store), m_machine(machine),
      m_editor(*store.Current()->axes, machine.CurrentOffset())
{
    const auto mapping = store.Current()->mapping;
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListBox(panel, wxID_ANY, wxDefaultPosition, panel->ConvertDialogToPixels(wxSize(53, 77)));
    // The rows are made empty here because SetString in RefreshItems can only change rows that
    // exist.
    for (int k = 0; k < WorkOffsetEditor::NumEntries; ++k)
        m_list->Append(wxString());
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { SelectEntry(m_list->GetSelection()); });
    left->Add(m_list, wxSizerFlags().Expand().Border(wxALL, 5));
    m_use = new wxButton(panel, wxID_ANY, _("Use"));
    m_use->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressUse(); });
    left->Add(m_use, wxSizerFlags().Expand().Border(wxALL, 5));
    left->AddStretchSpacer();
    auto* position = new wxButton(panel, wxID_ANY, _("Current Position ->"));
    position->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCurrentPosition(); });
    left->Add(position, wxSizerFlags().Expand().Border(wxALL, 5));
    auto* offset = new wxButton(panel, wxID_ANY, _("Current Offset ->"));
    offset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCurrentOffset(); });
    left->Add(offset, wxSizerFlags().Expand().Border(wxALL, 5));
    columns->Add(left, wxSizerFlags().Expand());

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 2, 5);
    for (int c = 0; c < WorkOffsetEditor::NumFields; ++c) {
        grid->Add(new wxStaticText(panel, wxID_ANY, Text(mapping->GetChannelName(c))), wxSizerFlags().Center());
        auto* field = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
        m_fields[static_cast<std::size_t>(c)] = field;
        grid->Add(field, wxSizerFlags().Expand());
        wxString unit;
        // A channel without an axis keeps its row, so that field index and channel stay equal, but
        // it has no unit and takes no input.
        if (mapping->IsChannelUsed(c))
            unit = wxString::FromUTF8(
                CoordFormat::UnitText(false, AxisMapping::IsRotaryName(mapping->GetNameOfChannel(c))));
        else
            field->Disable();
        grid->Add(new wxStaticText(panel, wxID_ANY, unit), wxSizerFlags().Center());
    }
    right->Add(grid, wxSizerFlags().Border(wxALL, 5));
    right->Add(new wxStaticText(panel, wxID_ANY, _("Comment")), wxSizerFlags().Border(wxLEFT | wxTOP, 5));
    m_comment = new myTextCtrl(panel, wxID_ANY);
    m_comment->SetMaxLength(20);
    right->Add(m_comment, wxSizerFlags().Expand().Border(wxALL, 5));
    columns->Add(right, wxSizerFlags(1).Expand());
    panel->SetSizer(columns);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* bar = new wxStdDialogButtonSizer;
    bar->AddButton(new wxButton(this, wxID_OK, _("Save")));
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Expand().Border(wxALL, 5));
    SetSizerAndFit(top);

    // The list needs its texts and the fields must exist before this first filling. With no offset
    // in use GetInUse is negative and no row gets selected, while ShowEntry still shows the
    // editor's own selected entry.
    RefreshItems();
    if (m_editor.GetInUse() >= 0)
        m_list->SetSelection(m_editor.GetInUse());
    ShowEntry();
}

void OffsetDialog::RefreshItems()
{
    for (int k = 0; k < WorkOffsetEditor::NumEntries; ++k) {
        // The item names are translated; the in-use mark is not.
        const std::string item = m_editor.ItemText(k);
        // The length is tested first, so that size() - 2 cannot wrap around. "G54 *" is split into
        // the name "G54" and the mark, and the mark is put back after the translation.
        const bool marked = item.size() > 2 && item.compare(item.size() - 2, 2, " *") == 0;
        const std::string name = marked ? item.substr(0, item.size() - 2) : item;
        m_list->SetString(static_cast<unsigned>(k), wxGetTranslation(Text(name)) + (marked ? " *" : ""));
    }
}

// Shows the editor's selected entry. The limits are set anew each time because FieldRange is asked
// for the entry now selected, and ChangeValue fills the fields without sending text events.
void OffsetDialog::ShowEntry()
{
    const auto texts = m_editor.ShowFields();
    for (int c = 0; c < WorkOffsetEditor::NumFields; ++c) {
        double min = 0, max = 0;
        m_editor.FieldRange(c, min, max);
        SetFloatValidator(Field(c), min, max, nullptr);
        Field(c)->ChangeValue(Text(texts[static_cast<std::size_t>(c)]));
    }
    // The comment of the park entry can be read but not edited.
    const bool park = m_editor.GetSelected() == WorkOffsetEditor::ParkEntry;
    m_comment->ChangeValue(Text(m_editor.GetComment(m_editor.GetSelected())));
    m_comment->Enable(!park);
    m_use->Enable(m_editor.CanUse());
}

// Starts from the entry's present values, so that a field whose text cannot be taken falls back on
// the old number instead of zero.
void OffsetDialog::StoreEntry()
{
    // Every field holds what its check accepted, or what ShowEntry put there.
    AxisVector values = m_editor.GetEntry(m_editor.GetSelected());
    for (int c = 0; c < WorkOffsetEditor::NumFields; ++c)
        values[c] = NumberValidator::ValueOf(Field(c), values[c]);
    m_editor.StoreFields(values, m_comment->GetValue().utf8_string());
}

void OffsetDialog::SelectEntry(int entry)
{
    // A list without a selection reports -1, and a click on the entry already shown must not store
    // or refill anything.
    if (entry < 0 || entry == m_editor.GetSelected())
        return;
    // The entry left is checked as OK checks it: a refused field keeps it shown.
    if (!Validate()) {
        // The click has already moved the list's highlight, so it goes back to the entry whose
        // fields are still shown.
        m_list->SetSelection(m_editor.GetSelected());
        return;
    }
    // Stored before Select, since StoreEntry writes into whichever entry the editor has selected.
    StoreEntry();
    m_editor.Select(entry);
    m_list->SetSelection(entry);
    ShowEntry();
}

// Only the editor's choice and the mark in the list change here; the machine is told in
// ApplyChanges.
void OffsetDialog::PressUse()
{
    m_editor.Use();
    RefreshItems();
}

// The position goes into the editor first, and ShowEntry brings the result to the fields.
void OffsetDialog::PressCurrentPosition()
{
    m_editor.TakePosition(m_machine.MachinePosition());
    ShowEntry();
}

void OffsetDialog::PressCurrentOffset()
{
    m_editor.TakeCurrentOffset();
    ShowEntry();
}

// Runs when the dialog is accepted. The entry on show has not been stored by SelectEntry yet, so
// without this its last edits would be missing from ApplyChanges.
bool OffsetDialog::TransferDataFromWindow()
{
    // OK has refused every field that is no number or out of its range.
    StoreEntry();
    return BaseDialog::TransferDataFromWindow();
}

bool OffsetDialog::ApplyChanges(ParaFile& table)
{
    // The settings are changed first, and Current() is asked again below so that SaveOffsets
    // writes the new offsets.
    m_store.EditAxisParameters([this](AxisParameters& axes) { m_editor.Apply(axes); });
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(table.Guard());
        m_store.Current()->axes->SaveOffsets(table);
        written = table.Write();
    }
    // The machine selects the offset after the settings hold its values, with the table's lock
    // already released, and whether or not the file was written.
    m_machine.SelectOffset(m_editor.OffsetToSelect());
    return written;
}
