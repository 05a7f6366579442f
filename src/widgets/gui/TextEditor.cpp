/*
 * Builds a resizable dialog with a multi-line text field above Save and Quit, and reduces the end
 * of the dialog to two results.
 */
#include "widgets/gui/TextEditor.h"

#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

TextEditor::TextEditor(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : BaseDialog(parent, id, _("Text Editor"), NoWindowId, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Long lines scroll sideways instead of wrapping, and wxTE_NOHIDESEL keeps the selection
    // visible while another control has the focus.
    m_text = new myTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_RICH2 | wxHSCROLL | wxTE_DONTWRAP | wxTE_NOHIDESEL,
                            wxDefaultValidator, "ID_TEXTCTRL1");
    column->Add(m_text, wxSizerFlags(1).Expand().Border(wxALL, 5));
    m_panel->SetSizer(column);
    m_panel->SetMinSize(wxSize(397, 194));
    top->Add(m_panel, wxSizerFlags(1).Expand());
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Quit")));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Center().Border(wxALL, 5));
    SetClientSize(312, 196);
    SetSizer(top);
    // Fits the dialog to its content and makes that its minimum. The panel alone asks for 397 x
    // 194, so this result replaces the 312 x 196 set above.
    top->SetSizeHints(this);
    Centre();
}

void TextEditor::SetCancelLabel(const wxString& label)
{
    // Does nothing if the button is not found. A longer label can need more room, so the layout
    // and the minimum size are worked out again, which also refits the dialog.
    if (wxWindow* cancel = FindWindow(wxID_CANCEL)) {
        cancel->SetLabel(label);
        Layout();
        GetSizer()->SetSizeHints(this);
    }
}

int TextEditor::ShowModal()
{
    return BaseDialog::ShowModal() == wxID_OK ? wxID_OK : wxID_CANCEL;
}
