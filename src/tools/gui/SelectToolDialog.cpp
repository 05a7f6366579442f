/*
 * Shows the tool table as a list and hands the selected tool to the caller. The list control holds
 * the selection; the dialog sets its OK button from it and forwards the query. The icon images
 * belong to the dialog, and the list only borrows them.
 */
#include "tools/gui/SelectToolDialog.h"

#include "tools/gui/ToolListCtrl.h"
#include "tools/gui/ToolTypeIcons.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

SelectToolDialog::SelectToolDialog(wxWindow* parent, ToolTable& table, int currentTool, int currentPlace)
    : BaseDialog(parent, wxID_ANY, _("Select Tool"))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_list = new ToolListCtrl(panel, wxID_ANY, table, ToolListCtrl::SelectList);
    m_list->SetMinSize(wxSize(400, 200));
    m_images.reset(CreateToolTypeImageList());
    // SetImageList does not take ownership, so m_images has to outlive its use by the list.
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    column->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, 5));
    panel->SetSizer(column);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* bar = new wxStdDialogButtonSizer;
    m_use = new wxButton(this, wxID_OK, _("Use selected"));
    bar->AddButton(m_use);
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();

    // Bound on the dialog: the list has taken the event first.
    const auto update = [this](wxListEvent&) { m_use->Enable(m_list->HasSelection()); };
    Bind(wxEVT_LIST_ITEM_SELECTED, update, m_list->GetId());
    Bind(wxEVT_LIST_ITEM_DESELECTED, update, m_list->GetId());
    m_list->SelectTool(currentTool, currentPlace);
    // Set once by hand, since a list that starts with nothing selected sends no event and the
    // button would stay enabled.
    m_use->Enable(m_list->HasSelection());
}

SelectToolDialog::~SelectToolDialog()
{
    // m_images is destroyed before the base class deletes the child windows, so the list has to
    // let go of the images first.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

bool SelectToolDialog::GetSelectedTool(int& toolNo, int& place) const
{
    return m_list->GetSelectedTool(toolNo, place);
}
