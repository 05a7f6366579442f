/*
 * Feeds hand-made wxWidgets events to WxKeyFilter and checks two things: what reaches the hot key
 * target, and whether the event is swallowed (Event_Processed) or goes on to the window
 * (Event_Skip). The fixture keeps one KeyFilter joined to a recording target. Every event gets a
 * new WxKeyFilter around that same KeyFilter, so whatever must be remembered between events, such
 * as a held key, has to outlive the wrapper. The keyboard focus and the order of events are
 * therefore part of each case.
 */
#include "app/gui/WxKeyFilter.h"

#include "support/gui/GuiTest.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

// Stands in for the machine's hot keys and claims F5 alone. The other keys are recorded but
// refused, which lets a test tell "was offered to the hot keys" from "was used by them".
class RecordingHotkeys : public HotkeyTarget {
public:
    bool IsEnabled() const override { return true; }
    bool MachineWorking() const override { return false; }
    bool Dispatch(Transition transition, int keyCode, int modifiers) override
    {
        // Builds entries such as "down 344" for F5, or "up 74 mod 2" for J released with Ctrl. The
        // modifier part is left off when no modifier is set, so plain keys compare as short
        // strings.
        seen.push_back(std::string(transition == Transition::Down ? "down " : "up ") + std::to_string(keyCode) +
                       (modifiers != 0 ? " mod " + std::to_string(modifiers) : std::string()));
        return keyCode == WXK_F5;
    }
    std::vector<std::string> seen;
};

class WxKeyFilterTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base SetUp ends only that function, so this one has to stop by itself
        // before it uses the panel.
        if (IsSkipped())
            return;
        m_text = new wxTextCtrl(Panel(), wxID_ANY);
        m_list = new wxListBox(Panel(), wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_text);
        sizer->Add(m_list);
        Panel()->SetSizer(sizer);
        Panel()->Layout();
        filter.SetTarget(&hotkeys);
    }

    // Gives the window the real focus and lets the toolkit settle before the event is filtered,
    // because the same key is treated differently depending on the window that has the focus.
    int Send(wxEventType type, int code, wxWindow* focus, bool ctrl = false)
    {
        focus->SetFocus();
        FlushGui();
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetControlDown(ctrl);
        event.SetEventObject(focus);
        return WxKeyFilter(filter).Filter(event);
    }

    // Declared before the filter, so it is destroyed after it and the pointer given to SetTarget
    // stays valid for the filter's whole life.
    RecordingHotkeys hotkeys;
    KeyFilter filter;
    wxTextCtrl* m_text = nullptr;
    wxListBox* m_list = nullptr;
};

TEST_F(WxKeyFilterTest, HeldHotKeyIsOnePressAndOneRelease)
{
    EXPECT_EQ(Send(wxEVT_CHAR_HOOK, WXK_F5, m_list), wxApp::Event_Processed);
    // Auto-repeat sends the press again without a release. The repeats are still swallowed, or the
    // list would get them, but they add nothing to the record.
    for (int repeat = 0; repeat < 3; ++repeat)
        EXPECT_EQ(Send(wxEVT_CHAR_HOOK, WXK_F5, m_list), wxApp::Event_Processed);
    EXPECT_EQ(Send(wxEVT_KEY_UP, WXK_F5, m_list), wxApp::Event_Processed);
    EXPECT_EQ(hotkeys.seen, (std::vector<std::string>{"down 344", "up 344"}));
}

// The window's activation events and idle time reach the filter: F5 held
// while the window loses the keyboard to another program is new when
// pressed again; a dialog of ours activated meanwhile keeps it held.
TEST_F(WxKeyFilterTest, HeldKeyIsNewOnlyWhenAnotherProgramTookTheKeyboard)
{
    for (bool dialogTookIt : {false, true}) {
        hotkeys.seen.clear();
        const auto pass = [this](wxEvent& event) { EXPECT_EQ(WxKeyFilter(filter).Filter(event), wxApp::Event_Skip); };
        wxActivateEvent got(wxEVT_ACTIVATE, true);
        wxActivateEvent lost(wxEVT_ACTIVATE, false);
        wxIdleEvent idle;
        pass(got);
        Send(wxEVT_CHAR_HOOK, WXK_F5, m_list);
        pass(lost);
        // With our own dialog, the loss is followed by a gain before idle time comes. With another
        // program, idle time comes with the keyboard still lost.
        if (dialogTookIt)
            pass(got);
        pass(idle);
        EXPECT_EQ(Send(wxEVT_CHAR_HOOK, WXK_F5, m_list), wxApp::Event_Processed);
        // Two entries mean that the second press was dispatched as new; one means that it counted
        // as a repeat of the held key.
        EXPECT_EQ(hotkeys.seen.size(), dialogTookIt ? 1u : 2u) << dialogTookIt;
        // Releases the key and ends the activation, so that the second round does not start with
        // F5 still held.
        Send(wxEVT_KEY_UP, WXK_F5, m_list);
        pass(lost);
        pass(idle);
    }
}

TEST_F(WxKeyFilterTest, LettersStayInTheTextControlEscapeAndFunctionKeysDoNot)
{
    EXPECT_EQ(Send(wxEVT_CHAR_HOOK, 'A', m_text), wxApp::Event_Skip);
    EXPECT_EQ(Send(wxEVT_KEY_UP, 'A', m_text), wxApp::Event_Skip);
    EXPECT_TRUE(hotkeys.seen.empty());
    // Escape is offered to the hot keys, as the record below shows. The target refuses it, so the
    // event still goes on to the text control.
    EXPECT_EQ(Send(wxEVT_CHAR_HOOK, WXK_ESCAPE, m_text), wxApp::Event_Skip);
    EXPECT_EQ(Send(wxEVT_CHAR_HOOK, WXK_F5, m_text), wxApp::Event_Processed);
    EXPECT_EQ(hotkeys.seen, (std::vector<std::string>{"down 27", "down 344"}));
    // A letter outside a text control reaches the hot keys.
    EXPECT_EQ(Send(wxEVT_CHAR_HOOK, 'A', m_list), wxApp::Event_Skip);
    EXPECT_EQ(hotkeys.seen.back(), "down 65");
}

// The arrows typed into any field that takes keys change the field, never
// jog; a choice that takes no typing passes them to the hot keys.
TEST_F(WxKeyFilterTest, ArrowsStayInEveryFieldThatTakesTypedKeys)
{
    const wxString choices[] = {"1", "2"};
    struct Case {
        const char* what;
        wxWindow* field;
        bool staysInField;
    };
    const Case cases[] = {
        {"spin control", new wxSpinCtrl(Panel(), wxID_ANY), true},
        {"spin control with decimals", new wxSpinCtrlDouble(Panel(), wxID_ANY), true},
        {"spin arrows", new wxSpinButton(Panel(), wxID_ANY), true},
        {"combo box with text", new wxComboBox(Panel(), wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, 2, choices),
         true},
        {"read-only combo box",
         new wxComboBox(Panel(), wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, 2, choices, wxCB_READONLY), false},
        {"list", m_list, false},
    };
    // The list was put into the sizer by SetUp, and a window must not be added to a sizer twice.
    for (const Case& c : cases)
        if (c.field != m_list)
            Panel()->GetSizer()->Add(c.field);
    Panel()->Layout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hotkeys.seen.clear();
        Send(wxEVT_CHAR_HOOK, WXK_UP, c.field);
        Send(wxEVT_KEY_UP, WXK_UP, c.field);
        EXPECT_EQ(hotkeys.seen.empty(), c.staysInField);
    }
}

// Esc while a modal box is open is the box's Cancel, not a hot key.
TEST_F(WxKeyFilterTest, EscapeInAModalBoxGoesToTheBox)
{
    // Set up beforehand because ShowModal does not return until the handler calls EndModal.
    Dialogs().Expect("a box", [this](wxDialog& box) {
        EXPECT_EQ(Send(wxEVT_CHAR_HOOK, WXK_ESCAPE, box.FindWindow(wxID_CANCEL)), wxApp::Event_Skip);
        EXPECT_EQ(Send(wxEVT_KEY_UP, WXK_ESCAPE, box.FindWindow(wxID_CANCEL)), wxApp::Event_Skip);
        EXPECT_EQ(Send(wxEVT_CHAR_HOOK, WXK_F5, box.FindWindow(wxID_CANCEL)), wxApp::Event_Processed);
        box.EndModal(wxID_CANCEL);
    });
    wxDialog box(Frame(), wxID_ANY, "a box");
    new wxButton(&box, wxID_CANCEL);
    box.ShowModal();
    // Neither the press nor the release of Esc was recorded, while F5 still worked with the box
    // open.
    EXPECT_EQ(hotkeys.seen, (std::vector<std::string>{"down 344"}));
    // Once it is closed, Esc is the hot key again.
    Send(wxEVT_CHAR_HOOK, WXK_ESCAPE, m_list);
    EXPECT_EQ(hotkeys.seen.back(), "down 27");
}

TEST_F(WxKeyFilterTest, OtherEventsPassUntouched)
{
    wxCommandEvent click(wxEVT_BUTTON);
    EXPECT_EQ(WxKeyFilter(filter).Filter(click), wxApp::Event_Skip);
    // wxWidgets sends wxEVT_CHAR in addition to the wxEVT_CHAR_HOOK of the same press, so acting
    // on both would count one press twice.
    wxKeyEvent typed(wxEVT_CHAR);
    typed.m_keyCode = WXK_F5;
    EXPECT_EQ(WxKeyFilter(filter).Filter(typed), wxApp::Event_Skip);
    EXPECT_TRUE(hotkeys.seen.empty());
}

TEST_F(WxKeyFilterTest, ModifierBitsReachTheHotKeys)
{
    Send(wxEVT_CHAR_HOOK, 'J', m_list, true);
    // This release makes the last J a new press and not a repeat of the held one.
    Send(wxEVT_KEY_UP, 'J', m_list, true);
    Send(wxEVT_CHAR_HOOK, 'J', m_list);
    EXPECT_EQ(hotkeys.seen, (std::vector<std::string>{"down 74 mod 2", "up 74 mod 2", "down 74"}));
}

} // namespace
