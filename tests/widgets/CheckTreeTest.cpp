// The check tree: what mouse and keys do to the items' check states, which
// toggle events reach the owner, and how the eight states look.

#include "widgets/gui/wxCheckTree.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a small tree with one item for each situation, feeds it mouse and key events and records
// the toggle events it sends. The item ids belong to the current tree and are replaced by each
// SetUp().
class CheckTree : public GuiTest {
public: // the case table drives the fixture from its lambdas
    void SetUp() override
    {
        GuiTest::SetUp();
        if (!GuiAvailable())
            return;
        // The panel is the parent and owns the tree, so the fixture never deletes the pointer
        // itself. With the root hidden, the items appended to it form the visible top level.
        m_tree = new wxCheckTree(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(300, 300),
                                 wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS);
        const wxTreeItemId root = m_tree->AddRoot("rights");
        // Never made checkable, so it has no check state and State() gives -1 for it.
        m_plain = m_tree->AppendItem(root, "Plain heading");
        m_unchecked = m_tree->AppendItem(root, "Edit tools");
        m_checked = m_tree->AppendItem(root, "Run programs");
        m_disabled = m_tree->AppendItem(root, "Change users");
        m_group = m_tree->AppendItem(root, "Machine");
        // Gives the group an expand button. The group starts collapsed, so this child is not
        // visible at first.
        m_child = m_tree->AppendItem(m_group, "Jog");
        m_tree->SetCheckable(m_unchecked, false);
        m_tree->SetCheckable(m_checked, true);
        m_tree->SetCheckable(m_disabled, false);
        m_tree->SetCheckable(m_group, false);
        m_tree->SetCheckable(m_child, true);
        // Comes after SetCheckable(), because an item without a check state can't be disabled, as
        // the refusal for the plain item further down shows.
        m_tree->DisableItem(m_disabled);
        // Copies what is needed out of the event, so the tests can look at it after the handler
        // has returned.
        m_tree->Bind(wxEVT_CHECKTREE_TOGGLED, [this](wxTreeEvent& e) {
            m_toggles.push_back({e.GetItem(), e.GetExtraLong()});
        });
        FlushGui(m_tree);
    }

    // The centre of the text: a label at (40, 20) that is 60 wide and 16 high gives (70, 28). The
    // item must be visible, as a hidden one has no rectangle and fails the expectation.
    wxPoint Label(const wxTreeItemId& item)
    {
        wxRect r;
        EXPECT_TRUE(m_tree->GetBoundingRect(item, r, true));
        return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    }
    // A point in the same row but 40 pixels past the end of the text. For a label at x 40 with
    // width 60 the right edge is 99, so x becomes 139.
    wxPoint RowRight(const wxTreeItemId& item)
    {
        wxRect r;
        m_tree->GetBoundingRect(item, r, true);
        return {r.GetRight() + 40, r.y + r.height / 2};
    }
    // Finds the expand button by hit-testing pixel by pixel from the left edge up to the middle of
    // the label, so no button position is hard-coded. If none is found, the test is marked as
    // failed and the label's centre is returned.
    wxPoint Button(const wxTreeItemId& item)
    {
        const wxPoint label = Label(item);
        for (int x = 0; x < label.x; ++x) {
            int flags = 0;
            if (m_tree->HitTest(wxPoint(x, label.y), flags) == item && (flags & wxTREE_HITTEST_ONITEMBUTTON))
                return {x, label.y};
        }
        ADD_FAILURE() << "no expand button";
        return label;
    }
    // Hands the event straight to the tree's handlers and returns when they are done; the real
    // pointer doesn't move. leftHeld tells motion, enter and leave events whether the button is
    // down during them.
    void Mouse(wxEventType type, wxPoint at, bool leftHeld)
    {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.m_x = at.x;
        e.m_y = at.y;
        e.m_leftDown = leftHeld;
        e.SetEventObject(m_tree);
        m_tree->ProcessWindowEvent(e);
    }
    // Serves key down, key up and character events alike. A full key press takes two calls, down
    // and then up.
    void Key(wxEventType type, int code)
    {
        wxKeyEvent e(type);
        e.m_keyCode = code;
        e.SetEventObject(m_tree);
        m_tree->ProcessWindowEvent(e);
    }
    void Down(const wxTreeItemId& item) { Mouse(wxEVT_LEFT_DOWN, Label(item), true); }
    // Takes a point rather than an item, so a release can land on another item or beside the
    // label.
    void Up(wxPoint at) { Mouse(wxEVT_LEFT_UP, at, false); }
    int State(const wxTreeItemId& item) { return m_tree->GetItemState(item); }

    struct Toggle {
        wxTreeItemId item;
        // 1 when an enabled item was unchecked before the toggle, 0 when it was checked. A
        // disabled item reports 0 even though it is unchecked.
        long wasUnchecked;
    };
    wxCheckTree* m_tree = nullptr;
    wxTreeItemId m_plain, m_unchecked, m_checked, m_disabled, m_group, m_child;
    std::vector<Toggle> m_toggles;
};

TEST_F(CheckTree, MouseAndKeyEventTable)
{
    // The scripts get the fixture as an argument and read the item ids when they run, since each
    // case builds a new tree after this table has been filled.
    struct Case {
        const char* name;
        std::function<wxTreeItemId(CheckTree&)> script; // returns the item to check
        int state;
        int toggles;
        // Compared with the last toggle event, and ignored when the case expects none.
        long wasUnchecked;
    };
    const Case cases[] = {
        {"press shows the pressed look",
         [](CheckTree& t) {
             // Pressing alone sends no event; the toggle waits for the release.
             t.Down(t.m_unchecked);
             return t.m_unchecked;
         },
         wxCheckTree::UncheckedPressed, 0, 0},
        {"press and release toggles an unchecked item",
         [](CheckTree& t) {
             t.Down(t.m_unchecked);
             // The pointer still rests on the item after the release, so the result is the hot
             // look and not the plain checked one.
             t.Up(t.Label(t.m_unchecked));
             return t.m_unchecked;
         },
         wxCheckTree::CheckedHot, 1, 1},
        {"press and release toggles a checked item",
         [](CheckTree& t) {
             t.Down(t.m_checked);
             t.Up(t.Label(t.m_checked));
             return t.m_checked;
         },
         wxCheckTree::UncheckedHot, 1, 0},
        {"release on another item cancels",
         [](CheckTree& t) {
             t.Down(t.m_unchecked);
             // The press is dropped and the item under the pointer turns hot, but its check mark
             // stays as it was.
             t.Up(t.Label(t.m_checked));
             EXPECT_EQ(t.State(t.m_checked), wxCheckTree::CheckedHot);
             return t.m_unchecked;
         },
         wxCheckTree::Unchecked, 0, 0},
        {"release beside the label cancels",
         [](CheckTree& t) {
             t.Down(t.m_unchecked);
             // Being in the same row isn't enough; the release has to hit the item itself.
             t.Up(t.RowRight(t.m_unchecked));
             return t.m_unchecked;
         },
         wxCheckTree::Unchecked, 0, 0},
        {"leave and re-enter with the button held, then release",
         [](CheckTree& t) {
             t.Down(t.m_unchecked);
             // Dragging off takes back the pressed look but keeps the press alive: the item turns
             // hot, looks pressed again on return, and the release then toggles it.
             t.Mouse(wxEVT_MOTION, t.Label(t.m_checked), true);
             EXPECT_EQ(t.State(t.m_unchecked), wxCheckTree::UncheckedHot);
             t.Mouse(wxEVT_MOTION, t.Label(t.m_unchecked), true);
             EXPECT_EQ(t.State(t.m_unchecked), wxCheckTree::UncheckedPressed);
             t.Up(t.Label(t.m_unchecked));
             return t.m_unchecked;
         },
         wxCheckTree::CheckedHot, 1, 1},
        {"leaving the window restores the normal look",
         [](CheckTree& t) {
             t.Down(t.m_checked);
             // Unlike moving to another item, leaving the window ends the press. The later release
             // finds nothing to toggle and just leaves the item hot.
             t.Mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5), true);
             t.Up(t.Label(t.m_checked));
             return t.m_checked;
         },
         wxCheckTree::CheckedHot, 0, 0},
        {"entering with the button held only shows the hot look",
         [](CheckTree& t) {
             // The button went down outside the tree, so there is no pressed item and the release
             // must not toggle.
             t.Mouse(wxEVT_ENTER_WINDOW, t.Label(t.m_unchecked), true);
             t.Mouse(wxEVT_MOTION, t.Label(t.m_unchecked), true);
             t.Up(t.Label(t.m_unchecked));
             return t.m_unchecked;
         },
         wxCheckTree::UncheckedHot, 0, 0},
        {"a disabled item is reported but keeps its state",
         [](CheckTree& t) {
             // The owner still gets one event and can react to the attempt, while the tree leaves
             // the state alone.
             t.Down(t.m_disabled);
             t.Up(t.Label(t.m_disabled));
             return t.m_disabled;
         },
         wxCheckTree::UncheckedDisabled, 1, 0},
        {"a plain item neither toggles nor is selected",
         [](CheckTree& t) {
             // Another item is selected first, so the test can tell that the click on the plain
             // one didn't move the selection.
             t.m_tree->SelectItem(t.m_checked);
             t.Down(t.m_plain);
             t.Up(t.Label(t.m_plain));
             EXPECT_TRUE(t.m_tree->IsSelected(t.m_checked));
             EXPECT_FALSE(t.m_tree->IsSelected(t.m_plain));
             return t.m_plain;
         },
         -1, 0, 0},
        {"the expand button expands without a toggle",
         [](CheckTree& t) {
             t.Mouse(wxEVT_LEFT_DOWN, t.Button(t.m_group), true);
             t.Up(t.Button(t.m_group));
             EXPECT_TRUE(t.m_tree->IsExpanded(t.m_group));
             // The second click of a fast pair on the button must not count as a toggle either.
             t.Mouse(wxEVT_LEFT_DCLICK, t.Button(t.m_group), true);
             return t.m_group;
         },
         wxCheckTree::Unchecked, 0, 0},
        {"a double-click toggles once more",
         [](CheckTree& t) {
             // Down and up make the first toggle, from unchecked to checked. The double-click
             // event makes the second without a release of its own, so the last event reports 0.
             t.Down(t.m_unchecked);
             t.Up(t.Label(t.m_unchecked));
             t.Mouse(wxEVT_LEFT_DCLICK, t.Label(t.m_unchecked), true);
             return t.m_unchecked;
         },
         wxCheckTree::UncheckedHot, 2, 0},
        {"space toggles the keyboard item",
         [](CheckTree& t) {
             // Selecting makes this the keyboard item and gives it the hot look. Space then acts
             // like the mouse button: pressed on key down, toggled on key up.
             t.m_tree->SelectItem(t.m_unchecked);
             EXPECT_EQ(t.State(t.m_unchecked), wxCheckTree::UncheckedHot);
             t.Key(wxEVT_KEY_DOWN, WXK_SPACE);
             EXPECT_EQ(t.State(t.m_unchecked), wxCheckTree::UncheckedPressed);
             t.Key(wxEVT_KEY_UP, WXK_SPACE);
             return t.m_unchecked;
         },
         wxCheckTree::CheckedHot, 1, 1},
        {"space without a keyboard item does nothing",
         [](CheckTree& t) {
             t.Key(wxEVT_KEY_DOWN, WXK_SPACE);
             t.Key(wxEVT_KEY_UP, WXK_SPACE);
             return t.m_unchecked;
         },
         wxCheckTree::Unchecked, 0, 0},
        {"escape forgets the keyboard item",
         [](CheckTree& t) {
             t.m_tree->SelectItem(t.m_checked);
             // Escape acts on key up. It clears the selection and the hot look, so the space that
             // follows has no item to act on.
             t.Key(wxEVT_KEY_UP, WXK_ESCAPE);
             EXPECT_FALSE(t.m_tree->IsSelected(t.m_checked));
             t.Key(wxEVT_KEY_UP, WXK_SPACE);
             return t.m_checked;
         },
         wxCheckTree::Checked, 0, 0},
        {"a typed character selects the first item under the hidden root",
         [](CheckTree& t) {
             // No label begins with x, so this isn't a search by first letter. The keyboard may
             // select the plain item, although a mouse click doesn't.
             t.Key(wxEVT_CHAR, 'x');
             EXPECT_TRUE(t.m_tree->IsSelected(t.m_plain));
             return t.m_plain;
         },
         -1, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so no state, selection or half-finished press leaks into the
        // next one.
        SetUp();
        const wxTreeItemId item = c.script(*this);
        EXPECT_EQ(State(item), c.state) << c.name;
        // Stops the table on a wrong count, because back() below needs at least one recorded
        // event.
        ASSERT_EQ(int(m_toggles.size()), c.toggles) << c.name;
        if (c.toggles > 0) {
            EXPECT_EQ(m_toggles.back().item, item) << c.name;
            EXPECT_EQ(m_toggles.back().wasUnchecked, c.wasUnchecked) << c.name;
        }
        // The list belongs to the fixture and outlives the tree, so it is emptied by hand.
        m_toggles.clear();
        m_tree->Destroy();
    }
}

TEST_F(CheckTree, EnableRestoresTheTextColourAndCheckMarksRed)
{
    const wxColour blue(0, 0, 200);
    m_tree->SetItemTextColour(m_unchecked, blue);
    EXPECT_TRUE(m_tree->EnableItem(m_unchecked, false));
    EXPECT_EQ(State(m_unchecked), wxCheckTree::UncheckedDisabled);
    EXPECT_EQ(m_tree->GetItemTextColour(m_unchecked), wxColour(161, 161, 146));
    // A second disable must not store the grey as the colour to restore; otherwise the blue
    // expected below would be lost.
    EXPECT_TRUE(m_tree->EnableItem(m_unchecked, false)) << "twice keeps the remembered colour";
    EXPECT_TRUE(m_tree->EnableItem(m_unchecked, true));
    EXPECT_EQ(State(m_unchecked), wxCheckTree::Unchecked);
    EXPECT_EQ(m_tree->GetItemTextColour(m_unchecked), blue);

    // Without a check state the request is refused and the item stays plain.
    EXPECT_FALSE(m_tree->EnableItem(m_plain, false));
    EXPECT_EQ(State(m_plain), wxTREE_ITEMSTATE_NONE);

    m_tree->CheckItem(m_unchecked, false, true);
    EXPECT_EQ(State(m_unchecked), wxCheckTree::Checked);
    EXPECT_EQ(m_tree->GetItemTextColour(m_unchecked), wxColour(255, 0, 0));
    // Checking a disabled item keeps it disabled, but red takes the place of the grey text.
    m_tree->CheckItem(m_disabled, false, true);
    EXPECT_EQ(State(m_disabled), wxCheckTree::CheckedDisabled);
    EXPECT_EQ(m_tree->GetItemTextColour(m_disabled), wxColour(255, 0, 0));
    // SetCheckable() leaves an item that already has a check state untouched: passing false
    // neither unchecks it nor removes the hot look.
    m_tree->SetItemState(m_checked, wxCheckTree::CheckedHot);
    m_tree->SetCheckable(m_checked, false);
    EXPECT_EQ(State(m_checked), wxCheckTree::CheckedHot);
    EXPECT_TRUE(m_toggles.empty()) << "the program's changes send no event";
}

TEST_F(CheckTree, EightStatesOnTheScreen)
{
    // Makes room, as the new tree sits at the same position on the same panel.
    m_tree->Destroy();
    auto* tree =
        new wxCheckTree(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(260, 220), wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    const wxTreeItemId root = tree->AddRoot("states");
    std::vector<wxTreeItemId> items;
    for (int s = 0; s < 8; ++s) {
        items.push_back(tree->AppendItem(root, wxString::Format("State %d", s)));
        // Uses the loop number as the state, so the test also pins the numeric values 0 to 7 to
        // their pictures.
        tree->SetItemState(items.back(), s);
    }
    FlushGui(tree);
    const wxImage shot = SaveScreenshot(tree);
    const wxColour frame(0x1C, 0x51, 0x80), mark(0x21, 0xA1, 0x21), greyFrame(0xCA, 0xC8, 0xBB);
    for (int s = 0; s < 8; ++s) {
        wxRect label;
        ASSERT_TRUE(tree->GetBoundingRect(items[size_t(s)], label, true));
        // The state picture sits left of the label: find its frame colour there.
        const wxRect icon(label.x - 20, label.y, 20, label.height);
        const bool disabled = s == 3 || s == 7;
        // The frame colour must cover over 5 percent of the strip. With a 16 pixel high label the
        // strip has 20 x 16 = 320 pixels, so more than 16 must match. States 3 and 7 are the
        // disabled ones with the grey frame.
        EXPECT_GT(ShareNear(shot, icon, disabled ? greyFrame : frame, 16), 0.05) << "state " << s;
        // Works both ways: states 4 and 5 must show the green mark, and the other six must stay at
        // or below 1 percent of it.
        EXPECT_EQ(ShareNear(shot, icon, mark, 16) > 0.01, s == 4 || s == 5) << "state " << s;
        EXPECT_TRUE(IsPainted(shot, label)) << "state " << s;
    }
}

} // namespace
