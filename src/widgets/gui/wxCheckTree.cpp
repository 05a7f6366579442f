/*
 * Draws the check box pictures and runs the mouse and keyboard handling that moves items between
 * the eight states. Mouse handlers use HitTest to find the item, and SetPressedLook, SetNormalLook
 * and SetHotLook change its state; only SetHotLook with toggle set flips a check and sends the
 * toggle event. m_pressedItem and m_hotItem follow the mouse, while m_keyItem is the last selected
 * item, on which the space key acts. A toggle takes a press and a release on the same item. Text
 * colours pass through the SetItemTextColour override, which records them in m_savedColours so
 * that EnableItem can restore them.
 */
#include "widgets/gui/wxCheckTree.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

#include <cmath>

wxDEFINE_EVENT(wxEVT_CHECKTREE_TOGGLED, wxTreeEvent);
wxDEFINE_EVENT(wxEVT_CHECKTREE_KEYBOARD_FOCUS, wxTreeEvent);

namespace {

const wxColour kFrame(0x1C, 0x51, 0x80), kDisabledFrame(0xCA, 0xC8, 0xBB), kMark(0x21, 0xA1, 0x21);
const wxColour kDisabledText(161, 161, 146);

// Columns of the check mark per row, from row 3.
const std::vector<std::vector<int>> kMarkRows = {{9},       {8, 9}, {3, 7, 8, 9}, {3, 4, 6, 7, 8}, {3, 4, 5, 6, 7},
                                                 {4, 5, 6}, {5}};

// Linear blend: t = 0 gives a and t = 1 gives b, and t must stay within 0..1 for the result to fit
// a byte. Mixing 220 and 255 at 0.5 gives 237.5, rounded to 238.
unsigned char Mix(unsigned char a, unsigned char b, double t)
{
    return static_cast<unsigned char>(std::lround(a + (b - a) * t));
}

// The divisor 24 is the largest x + y in the 13 by 13 box (12 + 12), so t runs from 0 at the top
// left corner to 1 at the bottom right.
wxColour Ramp(const wxColour& from, const wxColour& to, int x, int y)
{
    // Constant along each line from lower left to upper right.
    const double t = (x + y) / 24.0;
    return {Mix(from.Red(), to.Red(), t), Mix(from.Green(), to.Green(), t), Mix(from.Blue(), to.Blue(), t)};
}

} // namespace

wxBitmap wxCheckTree::StateBitmap(int state)
{
    // The box fills only 13 by 13 pixels from the top left; the last column and the last two rows
    // stay transparent as spacing.
    wxImage image(14, 15);
    image.InitAlpha();
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 14; ++x)
            image.SetAlpha(x, y, 0);
    // A checked state is its unchecked partner plus 4, so each look is tested as a pair.
    const bool disabled = state == 3 || state == 7;
    const bool hot = state == 1 || state == 5;
    const bool pressed = state == 2 || state == 6;
    auto put = [&](int x, int y, const wxColour& c) {
        image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        image.SetAlpha(x, y, 255);
    };
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) {
            wxColour c;
            if (x == 0 || y == 0 || x == 12 || y == 12)
                c = disabled ? kDisabledFrame : kFrame;
            else if (disabled)
                c = *wxWHITE;
            else if (hot)
                c = (x >= 3 && x <= 9 && y >= 3 && y <= 9)
                        ? wxColour(0xE7, 0xE7, 0xE3)
                        : Ramp(wxColour(0xFF, 0xF0, 0xCF), wxColour(0xF8, 0xB3, 0x30), x, y);
            else if (pressed)
                c = Ramp(wxColour(0xB0, 0xB0, 0xA7), wxColour(0xF1, 0xEF, 0xDF), x, y);
            else if (state == 4)
                c = Ramp(wxColour(0xE2, 0xE2, 0xDD), *wxWHITE, x, y);
            else
                c = Ramp(wxColour(0xDC, 0xDC, 0xD7), *wxWHITE, x, y);
            put(x, y, c);
        }
    // The mark is painted over the finished box. Row r of the table lands on y = r + 3, so the
    // first entry is pixel (9, 3) and the last is (5, 9).
    if (state >= 4) {
        for (size_t r = 0; r < kMarkRows.size(); ++r)
            for (int x : kMarkRows[r]) {
                const int y = static_cast<int>(r) + 3;
                wxColour c = kMark;
                if (state == 7)
                    c = kDisabledFrame;
                else if (state == 6)
                    c = Ramp(wxColour(0x19, 0x7A, 0x18), wxColour(0x1D, 0x8C, 0x1B), x, y);
                put(x, y, c);
            }
    }
    return wxBitmap(image);
}

wxCheckTree::wxCheckTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style, wxDefaultValidator, wxASCII_STR(wxTreeCtrlNameStr))
{
    // The size must match the pictures from StateBitmap, and they are added in state order because
    // the item state is used as the image index. The tree takes ownership of the list.
    auto* images = new wxImageList(14, 15, true, 1);
    for (int s = 0; s < 8; ++s)
        images->Add(StateBitmap(s));
    AssignStateImageList(images);

    // Bound handlers run before the tree's own table, so mouse events that
    // they do not skip never reach the selection or label editing.
    Bind(wxEVT_LEFT_DOWN, &wxCheckTree::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &wxCheckTree::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &wxCheckTree::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &wxCheckTree::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &wxCheckTree::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxCheckTree::OnLeave, this);
    Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent& e) { e.Skip(); });
    Bind(wxEVT_KEY_DOWN, &wxCheckTree::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &wxCheckTree::OnKeyUp, this);
    Bind(wxEVT_CHAR, &wxCheckTree::OnChar, this);
    // Not skipping the event keeps the tree's own focus handler from running.
    Bind(wxEVT_SET_FOCUS, [](wxFocusEvent&) {});
    Bind(wxEVT_KILL_FOCUS, &wxCheckTree::OnKillFocus, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &wxCheckTree::OnSelectionChanged, this);
}

wxCheckTree::~wxCheckTree()
{
    m_savedColours.clear();
}

bool wxCheckTree::HasCheckBox(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return false;
    // An item without a state image reports a negative state, which counts as having no box.
    const int s = GetItemState(item);
    return s >= 0 && s <= 7;
}

bool wxCheckTree::IsChecked(const wxTreeItemId& item) const
{
    return HasCheckBox(item) && GetItemState(item) >= 4;
}

void wxCheckTree::SetCheckable(const wxTreeItemId& item, bool checked)
{
    if (item.IsOk() && !HasCheckBox(item))
        SetItemState(item, checked ? Checked : Unchecked);
}

bool wxCheckTree::EnableItem(const wxTreeItemId& item, bool enable)
{
    if (!HasCheckBox(item))
        return false;
    const int s = GetItemState(item);
    if (enable) {
        if (s == UncheckedDisabled || s == CheckedDisabled)
            SetItemState(item, s == CheckedDisabled ? Checked : Unchecked);
        // Runs for an item that was already enabled too: a recorded colour is applied again and
        // its entry dropped. The erase must come after the call, since the override writes the
        // entry anew.
        auto saved = m_savedColours.find(item);
        if (saved != m_savedColours.end()) {
            SetItemTextColour(item, saved->second);
            m_savedColours.erase(item);
        }
        return true;
    }
    // Returning early keeps the grey of an already disabled item from being saved as its original
    // colour.
    if (s == UncheckedDisabled || s == CheckedDisabled)
        return true;
    SetItemState(item, s >= 4 ? CheckedDisabled : UncheckedDisabled);
    // The order matters: the override records the grey as it is applied, so the original colour is
    // read before and put into the map afterwards.
    const wxColour before = GetItemTextColour(item);
    SetItemTextColour(item, kDisabledText);
    m_savedColours[item] = before;
    return true;
}

void wxCheckTree::CheckItem(const wxTreeItemId& item, bool checked, bool mark)
{
    if (!item.IsOk())
        return;
    // A mark implies a check, so mark wins over checked = false.
    checked = checked || mark;
    if (!HasCheckBox(item))
        return;
    const int s = GetItemState(item);
    const bool disabled = s == UncheckedDisabled || s == CheckedDisabled;
    // A disabled item stays disabled and only its check changes. A hot or pressed look falls back
    // to normal: CheckedHot (5) with checked true becomes Checked (4).
    const int wanted = disabled ? (checked ? CheckedDisabled : UncheckedDisabled) : (checked ? Checked : Unchecked);
    if (wanted != s)
        SetItemState(item, wanted);
    // Applied even when the state did not change, so an earlier red mark goes back to black on a
    // call without mark.
    SetItemTextColour(item, mark ? wxColour(255, 0, 0) : wxColour(0, 0, 0));
}

void wxCheckTree::SetItemTextColour(const wxTreeItemId& item, const wxColour& colour)
{
    // Also records colours set by program, so a colour given to a disabled item is the one that
    // enabling applies.
    m_savedColours[item] = colour;
    wxTreeCtrl::SetItemTextColour(item, colour);
}

void wxCheckTree::SetFocusFromKbd()
{
    // OnKillFocus drops the selection but keeps m_keyItem, so keyboard focus returns to the item
    // it left.
    if (m_keyItem.IsOk())
        SelectItem(m_keyItem);
    wxTreeEvent event(wxEVT_CHECKTREE_KEYBOARD_FOCUS, this, wxTreeItemId());
    ProcessWindowEvent(event);
    wxTreeCtrl::SetFocusFromKbd();
}

// Keeps the check and changes only the look: 0..2 become 2 and 4..6 become 6. Disabled items (3
// and 7) and items without a state are left alone.
void wxCheckTree::SetPressedLook(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    const int s = GetItemState(item);
    if (s >= 0 && s <= 2)
        SetItemState(item, UncheckedPressed);
    else if (s >= 4 && s <= 6)
        SetItemState(item, CheckedPressed);
}

void wxCheckTree::SetNormalLook(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    const int s = GetItemState(item);
    if (s >= 0 && s <= 2)
        SetItemState(item, Unchecked);
    else if (s >= 4 && s <= 6)
        SetItemState(item, Checked);
}

// With toggle the check flips as well: UncheckedPressed (2) becomes CheckedHot (5), and
// CheckedPressed (6) becomes UncheckedHot (1). Disabled items keep their state but still reach the
// event below.
void wxCheckTree::SetHotLook(const wxTreeItemId& item, bool toggle)
{
    if (!item.IsOk())
        return;
    const int s = GetItemState(item);
    if (s < 0)
        return;
    if (s <= 2)
        SetItemState(item, toggle ? CheckedHot : UncheckedHot);
    else if (s >= 4 && s <= 6)
        SetItemState(item, toggle ? UncheckedHot : CheckedHot);
    if (toggle) {
        wxTreeEvent event(wxEVT_CHECKTREE_TOGGLED, this, item);
        // s still holds the state from before the change, so 0..2 report 1 and all higher states,
        // both disabled ones included, report 0.
        event.SetExtraLong(s <= 2 ? 1 : 0);
        ProcessWindowEvent(event);
    }
}

bool wxCheckTree::OnCheckArea(const wxTreeItemId& item, int flags) const
{
    // The label counts as part of the check box, while the expand button and the indent do not.
    return item.IsOk() && GetItemState(item) >= 0 &&
           (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON)) != 0;
}

void wxCheckTree::OnLeftDown(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (OnCheckArea(item, flags)) {
        m_pressedItem = item;
        SetPressedLook(item);
    }
}

void wxCheckTree::OnLeftUp(wxMouseEvent& event)
{
    // The press is not passed on to the tree, so the focus has to be taken here.
    SetFocus();
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // The button went down outside the tree, so this release only ends that drag: the item under
    // the pointer turns hot but is not toggled.
    if (m_enteredWithButtonDown) {
        m_enteredWithButtonDown = false;
        if (OnCheckArea(item, flags)) {
            SetHotLook(item, false);
            m_hotItem = item;
        }
        return;
    }
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMBUTTON) != 0) {
        if (ItemHasChildren(item))
            IsExpanded(item) ? Collapse(item) : Expand(item);
        return;
    }
    if (item.IsOk() && OnCheckArea(item, flags)) {
        // Releasing on another item than the pressed one cancels the click. The pressed item may
        // also be invalid here, which SetNormalLook ignores.
        if (item != m_pressedItem) {
            SetNormalLook(m_pressedItem);
            SetHotLook(item, false);
        } else {
            SetHotLook(item, true);
        }
        m_pressedItem = wxTreeItemId();
        m_hotItem = item;
        return;
    }
    SetNormalLook(m_pressedItem);
    SetNormalLook(m_hotItem);
    m_pressedItem = wxTreeItemId();
    m_hotItem = wxTreeItemId();
}

// The second press of a fast pair arrives as a double click, so a full click is replayed to toggle
// again. The real release that follows finds m_pressedItem cleared and only sets the hot look. On
// an expand button nothing is replayed, because that release does the expanding in OnLeftUp.
void wxCheckTree::OnDoubleClick(wxMouseEvent& event)
{
    int flags = 0;
    HitTest(event.GetPosition(), flags);
    if ((flags & wxTREE_HITTEST_ONITEMBUTTON) != 0)
        return;
    OnLeftDown(event);
    OnLeftUp(event);
}

void wxCheckTree::OnMotion(wxMouseEvent& event)
{
    if (m_enteredWithButtonDown)
        return;
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (event.LeftIsDown()) {
        if (item.IsOk() && item == m_pressedItem) {
            const int s = GetItemState(item);
            if (s != UncheckedPressed && s != CheckedPressed)
                SetPressedLook(item);
        } else {
            // Off the pressed item its look turns hot to show that a release would not toggle it.
            // m_pressedItem is kept, so moving back presses it again.
            SetHotLook(m_pressedItem, false);
        }
        return;
    }
    if (!item.IsOk()) {
        SetNormalLook(m_hotItem);
        m_hotItem = wxTreeItemId();
    } else if (item == m_hotItem) {
        // Within one row the pointer can leave the label and icon, for instance to the indent, and
        // the hot look must then go.
        if (!OnCheckArea(item, flags)) {
            SetNormalLook(m_hotItem);
            m_hotItem = wxTreeItemId();
        }
    } else if (!OnCheckArea(item, flags)) {
        SetNormalLook(m_hotItem);
        m_hotItem = wxTreeItemId();
    } else {
        // The old item is reset before the new one is lit, so the mouse keeps at most one item
        // hot.
        SetNormalLook(m_hotItem);
        SetHotLook(item, false);
        m_hotItem = item;
    }
}

void wxCheckTree::OnEnter(wxMouseEvent& event)
{
    // Makes OnMotion and OnLeftUp ignore a drag that began elsewhere, until its button is
    // released.
    if (event.LeftIsDown())
        m_enteredWithButtonDown = true;
}

void wxCheckTree::OnLeave(wxMouseEvent&)
{
    // Leaving also forgets the press, so coming back and releasing toggles nothing.
    SetNormalLook(m_hotItem);
    SetNormalLook(m_pressedItem);
    m_hotItem = wxTreeItemId();
    m_pressedItem = wxTreeItemId();
}

void wxCheckTree::OnKeyDown(wxKeyEvent& event)
{
    // Space mirrors the mouse: key down only shows the pressed look, and OnKeyUp toggles, so
    // auto-repeat does not flip the check repeatedly.
    if (event.GetKeyCode() == WXK_SPACE)
        SetPressedLook(m_keyItem);
    event.Skip();
}

void wxCheckTree::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE) {
        SetHotLook(m_keyItem, true);
    } else if (event.GetKeyCode() == WXK_ESCAPE) {
        SetNormalLook(m_keyItem);
        // Escape forgets the key item, so space has no effect until something is selected again.
        m_keyItem = wxTreeItemId();
        UnselectAll();
    }
    event.Skip();
}

void wxCheckTree::OnChar(wxKeyEvent& event)
{
    // The generic tree keeps a current item after unselecting, and selects a
    // hidden root on creation; neither is a selection the user can see.
    wxArrayTreeItemIds selected;
    GetSelections(selected);
    const bool onlyHiddenRoot = selected.size() == 1 && selected[0] == GetRootItem() && HasFlag(wxTR_HIDE_ROOT);
    // With a visible selection the key goes on to the tree. Otherwise it is consumed and only
    // selects a starting item: the first child if the root is hidden, else the root.
    if (!selected.empty() && !onlyHiddenRoot) {
        event.Skip();
        return;
    }
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk())
        return;
    if (HasFlag(wxTR_HIDE_ROOT)) {
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = GetFirstChild(root, cookie);
        if (first.IsOk())
            SelectItem(first);
    } else {
        SelectItem(root);
    }
}

void wxCheckTree::OnKillFocus(wxFocusEvent& event)
{
    // m_keyItem itself is kept for SetFocusFromKbd.
    SetNormalLook(m_keyItem);
    UnselectAll();
    event.Skip();
}

void wxCheckTree::OnSelectionChanged(wxTreeEvent& event)
{
    // The old key item loses its hot look before the new one gets it. An event without a valid
    // item leaves m_keyItem as it was.
    SetNormalLook(m_keyItem);
    const wxTreeItemId item = event.GetItem();
    if (item.IsOk()) {
        SetHotLook(item, false);
        m_keyItem = item;
    }
    event.Skip();
}
