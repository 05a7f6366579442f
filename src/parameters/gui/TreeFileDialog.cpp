/*
 * Shows the predefined sets as a tree and turns the selected leaf into a file name. The
 * constructor fills the tree, connects the events and preselects the default set; from then on
 * OnSelChanged keeps m_selectedFile and the OK button in step with the selection. The dialog keeps
 * a reference to the set tree, which must outlive it.
 */
#include "parameters/gui/TreeFileDialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>

TreeFileDialog::TreeFileDialog(wxWindow* parent, const PredefinedSetTree& sets)
    : wxDialog(parent, wxID_ANY, _("Predefined parameters"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxCLOSE_BOX),
      m_sets(sets)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(new wxStaticText(panel, wxID_ANY,
                                _("Please select your machine type to load\na predefined parameter set or select "
                                  "the\ndefault parameter file.")),
               wxSizerFlags().Center().Border(wxALL, 5));
    m_tree = new wxTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
    m_tree->SetMinSize(panel->ConvertDialogToPixels(wxSize(150, 150)));
    inner->Add(m_tree, wxSizerFlags(1).Expand().Border(wxALL, 5));
    panel->SetSizer(inner);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    // Cancel, Esc and the close box keep the default machine. The buttons
    // stand in the desktop's order, as in the language dialog before.
    auto* buttons = new wxStdDialogButtonSizer;
    m_ok = new wxButton(this, wxID_OK, _("OK"));
    // Stays disabled if the default set is not in the tree, until the operator selects a set.
    m_ok->Disable();
    buttons->AddButton(m_ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();

    // The root is hidden by the tree's style, so its children appear as the top level. Filling
    // comes before the selection event is bound.
    Fill(sets.Root(), m_tree->AddRoot(wxString::FromUTF8(sets.Root().text)));
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnSelChanged(); });
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    // Return on a set (the tree takes the key, not the dialog) or a double
    // click takes it as OK does; on a group it opens or closes the group.
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
        // Only direct children are counted, which is enough to tell a group from a set.
        if (m_tree->GetChildrenCount(event.GetItem(), false) == 0 && m_ok->IsEnabled())
            EndModal(wxID_OK);
        else
            event.Skip();
    });
    // The default machine is offered ready to take.
    if (const wxTreeItemId preset = FindItem(FirstStart::DefaultSet()); preset.IsOk()) {
        m_tree->EnsureVisible(preset);
        m_tree->SelectItem(preset);
        // Called directly, so the file and the OK button are set without relying on the selection
        // event.
        OnSelChanged();
    }
}

// Adds the children depth first in their stored order; the item itself must already be in the tree
// as parent.
void TreeFileDialog::Fill(const PredefinedSetTree::Item& item, const wxTreeItemId& parent)
{
    for (const auto& child : item.children)
        Fill(child, m_tree->AppendItem(parent, wxString::FromUTF8(child.text)));
}

// Goes down one level for each text, taking the first child that matches exactly. An empty path
// gives the root.
wxTreeItemId TreeFileDialog::FindItem(const std::vector<std::string>& path) const
{
    wxTreeItemId item = m_tree->GetRootItem();
    for (const std::string& text : path) {
        wxTreeItemIdValue cookie;
        wxTreeItemId child = m_tree->GetFirstChild(item, cookie);
        while (child.IsOk() && m_tree->GetItemText(child).utf8_string() != text)
            child = m_tree->GetNextChild(item, cookie);
        if (!child.IsOk())
            return {};
        item = child;
    }
    return item;
}

// A missing selection changes nothing.
void TreeFileDialog::OnSelChanged()
{
    const wxTreeItemId item = m_tree->GetSelection();
    if (!item.IsOk())
        return;
    if (m_tree->GetChildrenCount(item, false) > 0) {
        m_ok->Disable(); // a group of sets; the last choice stays
        return;
    }
    std::vector<std::string> path;
    // Climbs from the leaf and leaves out the hidden root: for a set B in group A it collects B,
    // A, which the reversal turns into A, B for FileFor.
    for (wxTreeItemId at = item; at.IsOk() && at != m_tree->GetRootItem(); at = m_tree->GetItemParent(at))
        path.push_back(m_tree->GetItemText(at).utf8_string());
    std::reverse(path.begin(), path.end());
    m_selectedFile = m_sets.FileFor(path);
    m_ok->Enable();
}

// The returned function keeps the parent pointer, so the window must still exist when it is
// called. An empty string means nothing was chosen, even though the dialog had a set preselected.
FirstStart::Chooser TreeFileDialog::Chooser(wxWindow* parent)
{
    return [parent](const PredefinedSetTree& sets) {
        TreeFileDialog dialog(parent, sets);
        return dialog.ShowModal() == wxID_OK ? dialog.GetSelectedFile() : std::string();
    };
}
