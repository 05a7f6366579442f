/*
 * Collects the answers for a tool change: the tool, the way to change it and whether to measure
 * its length. The constructor builds the controls, binds the events and then presets mode and
 * tool. The list holds the selection, and UpdateExecute sets the "Execute" button from it. The
 * caller reads the controls through the getters, which work only while the dialog object exists.
 */
#include "tools/gui/ToolChangeDialog.h"

#include "parameters/GeneralSettings.h"
#include "tools/gui/ToolListCtrl.h"
#include "tools/gui/ToolTypeIcons.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

ToolChangeDialog::ToolChangeDialog(wxWindow* parent, ToolTable& table, int currentTool, int currentPlace)
    : BaseDialog(parent, wxID_ANY, _("Change Tool"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_list = new ToolListCtrl(panel, wxID_ANY, table, ToolListCtrl::ChangeList);
    // The size is given in dialog units, so it grows with the dialog font.
    m_list->SetMinSize(panel->ConvertDialogToPixels(wxSize(250, 133)));
    m_images.reset(CreateToolTypeImageList());
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    column->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    // The entries stand in the order of the Mode enum, because GetMode returns the bare list
    // index: 1 is Automatic.
    wxArrayString modes;
    modes.Add(_("manual Toolchange"));
    modes.Add(_("automatic Toolchange"));
    modes.Add(_("change number only"));
    m_mode =
        new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, modes, 0, wxDefaultValidator, "ID_CHOICE1");
    m_measure = new wxCheckBox(panel, wxID_ANY, _("measure Length"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_CHECKBOX1");
    grid->Add(m_mode, wxSizerFlags().Border(wxALL, 5));
    grid->Add(m_measure, wxSizerFlags().CenterVertical().Border(wxALL, 5));
    column->Add(grid, wxSizerFlags().Border(wxALL, 5));
    panel->SetSizer(column);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* bar = new wxStdDialogButtonSizer;
    m_execute = new wxButton(this, wxID_OK, _("Execute"));
    bar->AddButton(m_execute);
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        UpdateExecute();
        // Without Skip the event would end here and other handlers, the list's own included, would
        // not get it.
        e.Skip();
    });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
        UpdateExecute();
        e.Skip();
    });
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        UpdateExecute();
        e.Skip();
    });
    m_mode->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        // A mere renumbering puts no new tool under the probe.
        if (e.GetSelection() == NumberOnly)
            m_measure->SetValue(false);
    });

    const int mode = TheGeneralSettings()->ToolChangeMode;
    // A configured mode outside 0 to 2 falls back to Manual: 2 selects NumberOnly, 3 gives 0.
    // SetSelection sends no choice event, so the handler above does not run for the preset.
    m_mode->SetSelection(mode >= 0 && mode <= NumberOnly ? mode : Manual);
    m_list->SelectTool(currentTool, currentPlace);
    // Sets the button's first state without relying on SelectTool to raise an event.
    UpdateExecute();
}

ToolChangeDialog::~ToolChangeDialog()
{
    // The image list member dies before the base class deletes the list control, so it is detached
    // here.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

void ToolChangeDialog::UpdateExecute()
{
    m_execute->Enable(m_list->HasSelection());
}

void ToolChangeDialog::SetMeasureLength(bool on)
{
    m_measure->SetValue(on);
}

bool ToolChangeDialog::GetMeasureLength() const
{
    return m_measure->GetValue();
}

int ToolChangeDialog::GetMode() const
{
    return m_mode->GetSelection();
}

bool ToolChangeDialog::GetSelectedTool(int& toolNo, int& place) const
{
    return m_list->GetSelectedTool(toolNo, place);
}
