/*
 * Feeds hand-made toolkit events straight into the hotkey filter and judges it by two things: its
 * return value and the calls that reached the recording host. Bindings go into a real table first,
 * then a control gets the focus, because the filter's answer depends on both. The last test leaves
 * the filter aside and checks that hardware key changes travel through an event handler's queue.
 */
#include "hotkeys/gui/HotkeyEventFilter.h"
#include "HotkeyTestDoubles.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/gui/HardKeyEvent.h"
#include "support/gui/GuiTest.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

using namespace hktest;

namespace {

class HotkeyEventFilterTest : public GuiTest {
protected:
    RecordingHost m_host;
    ScriptedPrompt m_prompt;
    FixedJogSettings m_settings;
    Hotkeys m_table{m_prompt, m_settings};
    HotkeyEventFilter m_filter{m_table};
    wxTextCtrl* m_text = nullptr;
    wxButton* m_button = nullptr;

    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base only marks the test and returns from the base method, so this one
        // must stop before it builds controls.
        if (IsSkipped())
            return;
        m_table.SetFrame(&m_host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_text = new wxTextCtrl(Panel(), wxID_ANY);
        m_button = new wxButton(Panel(), wxID_ANY, "Go");
        sizer->Add(m_text);
        sizer->Add(m_button);
        Panel()->SetSizer(sizer);
        Panel()->Layout();
        FlushGui(Frame());
    }

    // Focuses `w` and reports whether the toolkit agrees.
    bool Focus(wxWindow* w)
    {
        Frame()->Raise();
        w->SetFocus();
        FlushGui(Frame());
        return wxWindow::FindFocus() == w;
    }

    // Stamps the event with the window that has the focus now, so call Focus first. The result is
    // the filter's own: true means the key was taken.
    bool Send(wxEventType type, int code, bool ctrl = false)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetControlDown(ctrl);
        event.SetEventObject(wxWindow::FindFocus());
        return m_filter.HandleEvent(event);
    }
};

} // namespace

TEST_F(HotkeyEventFilterTest, HeldKeyGivesOnePressAndOneRelease)
{
    m_table.AssignKey(0, HotkeyBinding::Keyboard(WXK_F5, 0, "F5"));
    ASSERT_TRUE(Focus(m_button));
    // Four key-downs without a release imitate auto-repeat. All are taken, yet the log below holds
    // a single JogStart.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Send(wxEVT_CHAR_HOOK, WXK_F5));
    EXPECT_TRUE(Send(wxEVT_KEY_UP, WXK_F5));
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"EndHandwheelMode", "JogStart 0+ speed -1 second -1-",
                                                       "EndHandwheelMode", "JogStop"}));
}

TEST_F(HotkeyEventFilterTest, FunctionKeysActInATextFieldAndLettersType)
{
    m_table.AssignKey(48, HotkeyBinding::Keyboard(WXK_F5, 0, "F5"));
    m_table.AssignKey(49, HotkeyBinding::Keyboard('A', 0, "A"));
    m_table.AssignKey(50, HotkeyBinding::Keyboard('J', wxMOD_CONTROL, "J"));
    ASSERT_TRUE(Focus(m_text));
    EXPECT_TRUE(Send(wxEVT_CHAR_HOOK, WXK_F5));
    // 'A' is bound to action 49, but the filter must decline it here so that the text field
    // receives the letter.
    EXPECT_FALSE(Send(wxEVT_CHAR_HOOK, 'A'));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"FeedHoldOrAbort"});

    ASSERT_TRUE(Focus(m_button));
    EXPECT_FALSE(Send(wxEVT_CHAR_HOOK, 'J'));
    EXPECT_TRUE(Send(wxEVT_CHAR_HOOK, 'J', true));
    EXPECT_EQ(m_host.Take(), std::vector<std::string>{"ToggleMFunction 3"});
    // Other event types never reach the table.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    // This key is bound and the focus is on a button, so only the event type can explain the
    // refusal.
    down.m_keyCode = 'A';
    EXPECT_FALSE(m_filter.HandleEvent(down));
    wxCommandEvent click(wxEVT_BUTTON);
    EXPECT_FALSE(m_filter.HandleEvent(click));
}

TEST_F(HotkeyEventFilterTest, HardwareChangesArriveQueuedInOrder)
{
    wxEvtHandler target;
    std::vector<HardKeyChange> seen;
    auto record = [&](HardKeyEvent& e) { seen.push_back(e.GetChange()); };
    target.Bind(EVT_HARDKEY_PRESSED, record);
    target.Bind(EVT_HARDKEY_RELEASED, record);
    const std::vector<HardKeyChange> changes = {{48, KeyPhase::Released}, {96, KeyPhase::Pressed}};
    HardKeyEvent::Queue(target, changes);
    EXPECT_TRUE(seen.empty()) << "queued, not sent";
    // The toolkit hands out one queued event per round.
    for (int round = 0; round < 4 && seen.size() < changes.size(); ++round)
        target.ProcessPendingEvents();
    EXPECT_EQ(seen, changes);
}
