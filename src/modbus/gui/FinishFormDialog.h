#pragma once

class wxDialog;
class wxPanel;
class wxSizer;

// Puts the panel with its field grid over OK and Cancel, fits and centres the dialog.
void FinishFormDialog(wxDialog& dialog, wxPanel* panel, wxSizer* grid);
