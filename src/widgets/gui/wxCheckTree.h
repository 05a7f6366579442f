#pragma once

#include <wx/treectrl.h>

#include <map>

// Reported when the user toggles an item (mouse or space key); GetExtraLong()
// is 1 when the item was unchecked before, else 0. Disabled items are
// reported too and keep their state: the owner decides what that means.
wxDECLARE_EVENT(wxEVT_CHECKTREE_TOGGLED, wxTreeEvent);
// Sent when keyboard navigation moves the focus to the tree.
wxDECLARE_EVENT(wxEVT_CHECKTREE_KEYBOARD_FOCUS, wxTreeEvent);

// A tree whose items carry a check box as their state image (states 0..7:
// unchecked or checked, each normal, hot, pressed or disabled). It handles
// the left button, motion and enter/leave itself, so a click never changes
// the selection or starts label editing; the selection moves only by
// keyboard or program. Items with a state outside 0..7 are plain items.
class wxCheckTree : public wxTreeCtrl {
public:
    enum State {
        Unchecked = 0,
        UncheckedHot,
        UncheckedPressed,
        UncheckedDisabled,
        Checked,
        CheckedHot,
        CheckedPressed,
        CheckedDisabled
    };

    wxCheckTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);
    ~wxCheckTree() override;

    // Gives a plain item a check box; an item with one keeps its state.
    void SetCheckable(const wxTreeItemId& item, bool checked = false);
    // Disabling greys the text and remembers its colour; enabling restores it.
    // False for an invalid or plain item.
    bool EnableItem(const wxTreeItemId& item, bool enable = true);
    void DisableItem(const wxTreeItemId& item) { EnableItem(item, false); }
    // Sets the check without an event; mark checks and shows the text in red.
    void CheckItem(const wxTreeItemId& item, bool checked = true, bool mark = false);
    bool IsChecked(const wxTreeItemId& item) const;

    void SetItemTextColour(const wxTreeItemId& item, const wxColour& colour) override;
    void SetFocusFromKbd() override;

    // The eight state pictures, image n for state n.
    static wxBitmap StateBitmap(int state);

private:
    void SetPressedLook(const wxTreeItemId& item);
    void SetNormalLook(const wxTreeItemId& item);
    void SetHotLook(const wxTreeItemId& item, bool toggle);
    bool HasCheckBox(const wxTreeItemId& item) const;
    bool OnCheckArea(const wxTreeItemId& item, int flags) const;

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSelectionChanged(wxTreeEvent& event);

    std::map<wxTreeItemId, wxColour> m_savedColours;
    bool m_enteredWithButtonDown = false;
    wxTreeItemId m_hotItem;
    wxTreeItemId m_pressedItem;
    wxTreeItemId m_keyItem;
};
