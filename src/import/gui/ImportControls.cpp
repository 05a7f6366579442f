/*
 * Builds the number fields shared by the import dialogs, bounds what they accept and runs the tool
 * choice. The limit functions attach a validator to an existing field, with the range read from
 * the machine's parameters at that moment, so a field does not follow later changes to them. Tool
 * selection learns the present tool through a registered callback that is held for the whole
 * process.
 */
#include "import/gui/ImportControls.h"

#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "tools/gui/SelectToolDialog.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace ImportControls {

myTextCtrl* Field(wxWindow* parent, const char* name, const wxString& text, bool editable)
{
    auto* f = new myTextCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    f->Enable(editable);
    return f;
}

myTextCtrl* LabelledField(wxWindow* parent, wxSizer* grid, const wxString& label, const char* name,
                          const wxString& text)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), wxSizerFlags().Border(wxALL, 5).CenterVertical());
    myTextCtrl* f = Field(parent, name, text);
    grid->Add(f, wxSizerFlags().Border(wxALL, 5).Expand());
    return f;
}

void LimitFeed(wxWindow* field)
{
    double fastest = 0;
    // The top limit is 60 times the fastest axis: a MaxVelocity of 50 allows feeds from 1 to 3000.
    // A fastest axis of 0.01 would give 0.6, so the limit is raised to 1 to keep it from falling
    // below the minimum.
    if (const auto axes = TheAxisParameters())
        for (const auto& a : axes->Axis)
            fastest = std::max(fastest, a.MaxVelocity);
    // Without configured axes the machine gives no maximum, but the field
    // is still checked: a text that is no feed is never taken.
    SetFloatValidator(field, 1.0, fastest > 0 ? std::max(1.0, 60 * fastest) : UnlimitedValue, nullptr);
}

void LimitSpeed(wxWindow* field)
{
    const auto g = TheGeneralSettings();
    // Equal or reversed limits count as no spindle range.
    if (g->MaxS > g->MinS)
        SetFloatValidator(field, g->MinS, g->MaxS, nullptr);
    else
        SetFloatValidator(field, 0.0, UnlimitedValue, nullptr);
}

void LimitLength(wxWindow* field)
{
    SetFloatValidator(field, -99999.9, 99999.9, nullptr);
}

namespace {
MachineToolSource& ToolSource()
{
    static MachineToolSource source;
    return source;
}
} // namespace

void SetMachineToolSource(MachineToolSource source)
{
    ToolSource() = std::move(source);
}

bool SelectTool(wxWindow* parent, ToolTable& table, int& tool)
{
    // An empty std::function throws when called, so without a source tool 0 and place 0 are used.
    const MachineTool current = ToolSource() ? ToolSource()() : MachineTool{};
    SelectToolDialog dialog(parent, table, current.tool, current.place);
    int place = 0;
    return dialog.ShowModal() == wxID_OK && dialog.GetSelectedTool(tool, place);
}

} // namespace ImportControls
