#pragma once

#include "parameters/FirstStart.h"
#include "parameters/PredefinedSetTree.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <string>

class wxButton;
class wxTreeCtrl;

// "Predefined parameters": picks one predefined set from the tree of sets.
// "OK" is enabled while a set (an item without children) is selected; the
// default set is selected at the start. Cancel (or Esc) chooses nothing.
class TreeFileDialog : public wxDialog {
public:
    TreeFileDialog(wxWindow* parent, const PredefinedSetTree& sets);

    const std::string& GetSelectedFile() const { return m_selectedFile; }
    wxTreeCtrl* Tree() const { return m_tree; }
    // The item with these texts below the root, or an invalid one.
    wxTreeItemId FindItem(const std::vector<std::string>& path) const;

    // The first-start chooser: shows this dialog modally over `parent`.
    static FirstStart::Chooser Chooser(wxWindow* parent);

private:
    void Fill(const PredefinedSetTree::Item& item, const wxTreeItemId& parent);
    void OnSelChanged();

    const PredefinedSetTree& m_sets;
    wxTreeCtrl* m_tree = nullptr;
    wxButton* m_ok = nullptr;
    std::string m_selectedFile;
};
