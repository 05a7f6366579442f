#pragma once

#include <wx/string.h>

#include <functional>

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
// the spindle's range, heights and depths within +-99999.9. A machine
// without axis velocities or a spindle range still has its feeds and speeds
// checked as numbers, from 1 and from 0 up to UnlimitedValue.
constexpr double UnlimitedValue = 999999.9;
void LimitFeed(wxWindow* field);
void LimitSpeed(wxWindow* field);
void LimitLength(wxWindow* field);
// The machine's tool and place now; the main window provides it while it lives.
struct MachineTool {
    int tool = 0;
    int place = 0;
};
using MachineToolSource = std::function<MachineTool()>;
void SetMachineToolSource(MachineToolSource source);
// Runs the tool selection with the machine's current tool preselected (the
// "no tool" row without a machine); true with the chosen number.
bool SelectTool(wxWindow* parent, ToolTable& table, int& tool);

} // namespace ImportControls
