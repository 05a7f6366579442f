/*
 * Stacks a form panel, which takes the spare height, above the standard buttons; centring comes
 * last because it depends on the fitted size.
 */
#include "modbus/gui/FinishFormDialog.h"

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>

void FinishFormDialog(wxDialog& dialog, wxPanel* panel, wxSizer* grid)
{
    panel->SetSizer(grid);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Right().Border(wxALL, 5));
    dialog.SetSizerAndFit(top);
    dialog.Centre();
}
