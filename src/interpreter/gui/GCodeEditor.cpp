#include "interpreter/gui/GCodeEditor.h"

#include "widgets/gui/RichTextDisplay.h"

#include <wx/button.h>
#include <wx/sizer.h>

GCodeEditor::GCodeEditor(wxWindow* parent, int windowId, bool highlight)
    : BaseDialog(parent, wxID_ANY, _("GCode Editor"), windowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    SetClientSize(parent ? parent->ConvertDialogToPixels(wxSize(200, 200)) : ConvertDialogToPixels(wxSize(200, 200)));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_display = new RichTextDisplay(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, "ID_CUSTOM1", highlight);
    row->Add(m_display, wxSizerFlags(1).Expand().Border(wxALL, ConvertDialogToPixels(wxSize(10, 0)).x));
    outer->Add(row, wxSizerFlags(1).Expand());
    auto* buttons = new wxStdDialogButtonSizer();
    m_save = new wxButton(this, wxID_OK, _("Save"));
    buttons->AddButton(m_save);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    outer->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    SetSizer(outer);
    Layout();
    Centre(wxBOTH);
}

int GCodeEditor::ShowModal()
{
    m_save->Enable(m_display->IsEditable());
    return BaseDialog::ShowModal();
}
