/*
 * Builds a question dialog with an icon, a headline, a message, an optional note and a grid of
 * numeric fields. The constructor lays out the empty frame; AddField and ShowNote fill it, and
 * FitFields then sizes and centres the dialog for its new content. Each field gets an id counted
 * up from a fixed base, which the Enter handling uses to find the next one. ReadBack copies an
 * entered number into its AskMsgField.
 */
#include "widgets/gui/AskMsgDialog.h"

#include "foundation/NumberText.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/arrstr.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <climits>

namespace {
// Fixed per dialog, so two questions never share their field ids.
constexpr wxWindowID kFirstFieldId = wxID_HIGHEST + 1;
} // namespace

AskMsgDialog::AskMsgDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : BaseDialog(parent, id, wxEmptyString, NoWindowId, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Windows made with new belong to their parent window and the sizers to the window or sizer
    // they are put in, so nothing here is deleted by hand.
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_icon = new wxStaticBitmap(m_panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_HELP, wxART_OTHER), wxDefaultPosition,
                                wxDefaultSize, 0, "ID_STATICBITMAP1");
    row->Add(m_icon, wxSizerFlags().Border(wxALL, 5));
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_headline = new wxStaticText(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL, "ID_STATICTEXT1");
    m_headline->SetFont(wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(m_headline, wxSizerFlags().Center().Border(wxALL, 5));
    m_message =
        new wxStaticText(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2");
    column->Add(m_message, wxSizerFlags(1).Expand().Border(wxALL, 5));
    m_note = new wxStaticText(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3");
    // A hidden window takes no room in a sizer, so the note leaves no gap until ShowNote shows it.
    m_note->Hide();
    column->Add(m_note, wxSizerFlags().Expand().Border(wxALL, 5));
    m_grid = new wxFlexGridSizer(2, 0, 0);
    // Extra width goes to the value column; the labels keep their own width.
    m_grid->AddGrowableCol(1);
    column->Add(m_grid, wxSizerFlags().Expand());
    row->Add(column, wxSizerFlags(1).Expand());
    m_panel->SetSizer(row);
    top->Add(m_panel, wxSizerFlags(1).Expand());
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    CentreOnParent();
}

wxWindowID AskMsgDialog::GetFieldId(int index) const
{
    // An index outside the range falls back to the first or last id, so the result stays within
    // the block of MaxFields ids.
    return kFirstFieldId + std::clamp(index, 0, MaxFields - 1);
}

void AskMsgDialog::BindEnterKey(int index, bool isLast)
{
    // Bound on the dialog rather than the control: command events travel up through the panel, and
    // the id picks out the field.
    Bind(wxEVT_TEXT_ENTER, &AskMsgDialog::OnFieldEnter, this, GetFieldId(index));
    if (isLast)
        m_lastField = index;
}

void AskMsgDialog::AddField(AskMsgField& field, int index, bool isLast)
{
    auto* label = new wxStaticText(m_panel, wxID_ANY, wxString::FromUTF8(field.label));
    m_grid->Add(label, wxSizerFlags().CenterVertical().Border(wxALL, 5));
    const wxString text = field.wholeNumber ? wxString(Utils::IntToText(static_cast<int32_t>(field.value)))
                                            : wxString(Utils::FormatNumber(field.value, 9, true));
    // Without wxTE_PROCESS_ENTER the control sends no wxEVT_TEXT_ENTER, and OnFieldEnter would not
    // run.
    auto* value = new myTextCtrl(m_panel, GetFieldId(index), text, wxDefaultPosition, wxDefaultSize,
                                 wxTE_RIGHT | wxTE_PROCESS_ENTER);
    m_grid->Add(value, wxSizerFlags().Expand().Border(wxALL, 5));
    // ReadBack reads through this pointer, so it is usable just as long as the dialog's controls
    // exist.
    field.control = value;
    // A field without a label of its own is named by the prompt's text.
    wxString name;
    // The message is read at this moment, so it has to be set before a field without a label is
    // added.
    if (field.label.empty())
        name = m_message->GetLabelText().Strip(wxString::both);
    // The limits are doubles and may lie beyond int; they are narrowed first because casting an
    // out-of-range double is undefined.
    if (field.wholeNumber)
        SetIntValidator(value, static_cast<int32_t>(std::max<double>(field.minimum, INT_MIN)),
                        static_cast<int32_t>(std::min<double>(field.maximum, INT_MAX)), nullptr, name);
    else
        SetFloatValidator(value, field.minimum, field.maximum, nullptr, name);
    BindEnterKey(index, isLast);
}

void AskMsgDialog::ShowNote(const wxString& text)
{
    // A long path and reason wrap instead of widening the question; a word
    // wider than the line (a path) stands on a line of its own.
    const int width = FromDIP(NoteWidth);
    wxString wrapped, line;
    // The '\0' turns off wxSplit's escape character, so backslashes in a path are kept.
    for (const wxString& word : wxSplit(text, ' ', '\0')) {
        const wxString longer = line.empty() ? word : line + " " + word;
        // Measures the line with the next word added, in the note's own font, and breaks before
        // that word if it would be too wide. The check for an empty line keeps an overlong first
        // word from leaving a blank line above it.
        if (!line.empty() && m_note->GetTextExtent(longer).x > width) {
            wrapped << line << "\n";
            line = word;
        } else {
            line = longer;
        }
    }
    // The loop writes a line out when the next one begins, so the last is still pending here.
    wrapped << line;
    // SetLabelText shows an ampersand as it is, where SetLabel would take it for a mnemonic mark.
    m_note->SetLabelText(wrapped);
    m_note->Show();
}

void AskMsgDialog::FitFields()
{
    m_panel->GetSizer()->Layout();
    // Call this after the fields and the note are in place: it makes the size they need the
    // smallest the user can shrink the dialog to.
    GetSizer()->SetSizeHints(this);
    Fit();
    // Centred as it is now, not as it was before its fields and note.
    CentreOnParent();
}

void AskMsgDialog::ReadBack(AskMsgField& field)
{
    // A field that was not added to a dialog has no control and keeps its value.
    if (!field.control)
        return;
    field.value = NumberValidator::ValueOf(field.control, field.value);
}

void AskMsgDialog::OnFieldEnter(wxCommandEvent& event)
{
    int i = 0;
    // Turns the id back into an index; an id outside the block ends at MaxFields and is ignored.
    while (i < MaxFields && GetFieldId(i) != event.GetId())
        ++i;
    if (i == MaxFields)
        return;
    // With fields 0 to 2 and the last marked as 2, Enter in 0 moves the focus to 1, and Enter in 2
    // confirms the dialog.
    if (i >= m_lastField) {
        // As the OK button: a field out of its range is refused first.
        EmulateButtonClickIfPresent(wxID_OK);
        return;
    }
    if (wxWindow* next = m_panel->FindWindow(GetFieldId(i + 1)))
        next->SetFocus();
}
