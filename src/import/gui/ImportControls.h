#pragma once

#include <wx/string.h>

class myTextCtrl;
class wxSizer;
class wxWindow;
class ToolTable;

// Control helpers shared by the import dialogs.
namespace ImportControls {

// A named text field with the initial text; disabled when not editable.
myTextCtrl* Field(wxWindow* parent, const char* name, const wxString& text, bool editable = true);
// A label and a field side by side in a grid.
myTextCtrl* LabelledField(wxWindow* parent, wxSizer* grid, const wxString& label, const char* name,
                          const wxString& text);
// Typing limits: feeds from 1 to 60 times the fastest axis, speeds within
// the spindle's range, heights and depths within +-99999.9.
void LimitFeed(wxWindow* field);
void LimitSpeed(wxWindow* field);
void LimitLength(wxWindow* field);
// Runs the tool selection; true with the chosen number.
bool SelectTool(wxWindow* parent, ToolTable& table, int current, int& tool);

} // namespace ImportControls
