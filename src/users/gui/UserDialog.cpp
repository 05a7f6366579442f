/*
 * Shows the users in a list and the selected user's rights in a check tree, and passes every click
 * on to the edit session or the user manager. Choosing a row saves the edits of the user shown so
 * far, moves the session to the new row, then rebuilds the tree and the button states. Rows are
 * used as user indexes, and m_items runs parallel to the nodes of the session's rights view, so
 * both orders must be kept. After a toggle the marks are read back from that view; the tree's own
 * state is never the source.
 */
#include "users/gui/UserDialog.h"

#include "users/UserEditSession.h"
#include "users/UserManagement.h"
#include "widgets/gui/wxCheckTree.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

UserDialog::UserDialog(wxWindow* parent, UserEditSession& session)
    : BaseDialog(parent, wxID_ANY, _("User Management"), WindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_session(session)
{
    auto* panel = new wxPanel(this);
    auto* usersRow = new wxBoxSizer(wxHORIZONTAL);
    auto* userBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Users:"));
    m_list = new wxListBox(userBox->GetStaticBox(), wxID_ANY);
    m_list->SetMinSize(ConvertDialogToPixels(wxSize(150, 70)));
    userBox->Add(m_list, wxSizerFlags(1).Expand());
    usersRow->Add(userBox, wxSizerFlags(1).Expand().Border(wxALL, 5));

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto makeButton = [&](const wxString& label) {
        auto* button = new wxButton(panel, wxID_ANY, label);
        // Buttons stay disabled until SelectUser asks the session what is allowed for the chosen
        // user.
        button->Disable();
        buttons->Add(button, wxSizerFlags().Expand().Border(wxBOTTOM, 4));
        return button;
    };
    m_changePassword = makeButton(_("Change PwD"));
    m_rename = makeButton(_("Rename"));
    m_copy = makeButton(_("Copy User"));
    m_delete = makeButton(_("Delete User"));
    usersRow->Add(buttons, wxSizerFlags().CenterVertical().Border(wxALL, 5));

    auto* rightsBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Security Rights"));
    m_tree = new wxCheckTree(rightsBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxBORDER_NONE);
    m_tree->SetMinSize(ConvertDialogToPixels(wxSize(220, 120)));
    rightsBox->Add(m_tree, wxSizerFlags(1).Expand());

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(usersRow, wxSizerFlags().Expand());
    column->Add(rightsBox, wxSizerFlags(1).Expand().Border(wxALL, 5));
    panel->SetSizer(column);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* endButtons = new wxBoxSizer(wxHORIZONTAL);
    endButtons->Add(new wxButton(this, wxID_OK, _("Save")), wxSizerFlags().Border(wxALL, 5));
    endButtons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), wxSizerFlags().Border(wxALL, 5));
    top->Add(endButtons, wxSizerFlags().Right());
    SetSizerAndFit(top);

    // The handlers below keep this reference, so the user manager must outlive the dialog.
    UserManagement& users = m_session.Users();
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnUserSelect(); });
    m_changePassword->Bind(wxEVT_BUTTON, [this, &users](wxCommandEvent&) { users.ChangePassword(Selection()); });
    m_rename->Bind(wxEVT_BUTTON, [this, &users](wxCommandEvent&) {
        // The list is refilled only when the manager reports success; otherwise the selection and
        // the pending edits stay as they are.
        if (users.RenameUser(Selection()))
            FillUserList();
    });
    m_copy->Bind(wxEVT_BUTTON, [this, &users](wxCommandEvent&) {
        if (users.CopyUser(Selection()))
            FillUserList();
    });
    m_delete->Bind(wxEVT_BUTTON, [this, &users](wxCommandEvent&) {
        if (users.DeleteUser(Selection())) {
            FillUserList();
            // The deleted user's rights must not stay on show. The item ids go with the tree
            // items, since ItemOf and RefreshRightMarks would otherwise use ids of items that no
            // longer exist.
            m_tree->DeleteAllItems();
            m_items.clear();
        }
    });
    m_tree->Bind(wxEVT_CHECKTREE_TOGGLED, &UserDialog::OnRightToggled, this);
}

int UserDialog::Run(wxWindow* parent, UserManagement& users)
{
    // Declared before the dialog, which holds a reference to it, so it is destroyed after the
    // dialog.
    UserEditSession session(users);
    UserDialog dialog(parent, session);
    // The list must be filled before SelectUser, which ignores a row the list does not have yet.
    dialog.FillUserList();
    dialog.SelectUser(users.IndexOfUser(users.Current().number));
    const int result = dialog.ShowModal();
    // Covers only the user shown last; the edits of users left earlier went through OnUserSelect.
    // Any other result skips this save.
    if (result == wxID_OK)
        session.SaveEditedRights(false);
    return result;
}

int UserDialog::Selection() const
{
    return m_list->GetSelection();
}

void UserDialog::FillUserList()
{
    m_session.FillUserList();
    m_list->Clear();
    // The built-in users' names (1 to 5) are the program's own texts.
    for (const auto& user : m_session.Users().Users())
        m_list->Append(user.number <= 5 ? wxGetTranslation(wxString::FromUTF8(user.name))
                                        : wxString::FromUTF8(user.name));
}

void UserDialog::SelectUser(int index)
{
    m_session.SelectUser(index);
    // An index outside the list leaves the list's selection alone, yet the session, tree and
    // buttons below still follow the index given.
    if (index >= 0 && index < static_cast<int>(m_list->GetCount()))
        m_list->SetSelection(index);
    ShowRightsTree();
    UpdateUserButtons(index);
}

void UserDialog::OnUserSelect()
{
    // Must run before SelectUser, which moves the session on to the newly clicked user. The list
    // box has already changed its selection by now, so Selection gives the new row.
    m_session.SaveEditedRights(true);
    SelectUser(Selection());
}

wxTreeItemId UserDialog::ItemOf(int node) const
{
    return node >= 0 && node < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(node)] : wxTreeItemId();
}

void UserDialog::ShowRightsTree()
{
    m_tree->DeleteAllItems();
    const auto& nodes = m_session.View().Nodes();
    // One invalid id per node first, so that positions in m_items and in the view agree from the
    // start.
    m_items.assign(nodes.size(), wxTreeItemId());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const RightNode& node = nodes[i];
        const wxString text = wxGetTranslation(wxString::FromUTF8(node.text));
        if (node.depth == 0) {
            m_items[i] = m_tree->AddRoot(text);
            continue;
        }
        // The last ancestor is the parent: a node of depth 2 looks up ancestors[1] and takes the
        // item made for that node index. This needs parents to come before their children in the
        // view.
        const wxTreeItemId parent = m_items[static_cast<size_t>(node.ancestors[static_cast<size_t>(node.depth - 1)])];
        m_items[i] = m_tree->AppendItem(parent, text);
        m_tree->SetCheckable(m_items[i], node.checked);
    }
    RefreshRightMarks();
}

void UserDialog::RefreshRightMarks()
{
    const auto& nodes = m_session.View().Nodes();
    // Node 0 is left out as the hidden root. The second bound ends the loop at once when m_items
    // is empty, as after a deletion.
    for (size_t i = 1; i < nodes.size() && i < m_items.size(); ++i)
        if (m_items[i].IsOk()) {
            // The marks set the text colour; a disabled item is greyed again after.
            m_tree->EnableItem(m_items[i]);
            // A partly set node is passed as checked as well as partial, even when its own checked
            // flag is off.
            m_tree->CheckItem(m_items[i], nodes[i].checked || nodes[i].partial, nodes[i].partial);
            if (nodes[i].disabled)
                m_tree->DisableItem(m_items[i]);
        }
}

void UserDialog::OnRightToggled(wxTreeEvent& event)
{
    // The place in m_items is the node index: a click on the item at position 3 toggles node 3. An
    // item that is not found is ignored.
    const auto found = std::find(m_items.begin(), m_items.end(), event.GetItem());
    if (found == m_items.end())
        return;
    // The tree reports 1 when the item was unchecked before the click.
    m_session.Toggle(static_cast<int>(found - m_items.begin()), event.GetExtraLong() == 1);
    RefreshRightMarks();
}

void UserDialog::UpdateUserButtons(int index)
{
    const UserEditSession::Buttons state = m_session.ButtonsFor(index);
    m_changePassword->Enable(state.changePassword);
    m_rename->Enable(state.rename);
    m_copy->Enable(state.copy);
    m_delete->Enable(state.remove);
}
