// The coordinate entry dialog and its opening rules.

#include "coordinates/gui/CoordDialog.h"
#include "coordinates/CoordinateEntry.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

#include "FakeMachine.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// X, Y, Z and A in use; the machine at X 112.5 under work offset (10, 20, 30).
class CoordDialogTest : public GuiTest {
protected:
    // The base class goes first, since the field at the end needs its panel. The position 112.5
    // less the offset 10 gives the 102.5 that the field shows.
    void SetUp() override
    {
        GuiTest::SetUp();
        UseSettingsStore(&m_store);
        AxisMapping mapping;
        const int slots[AxisMapping::NumSlots] = {FindAxisName("X"), FindAxisName("Y"), FindAxisName("Z"),
                                                  FindAxisName("A")};
        mapping.Assign(slots);
        m_store.PublishAxisMapping(mapping);
        m_machine.current = 1;
        m_machine.position[0] = 112.5;
        m_machine.position[3] = 30;
        AxisVector offset;
        offset[0] = 10;
        offset[1] = 20;
        offset[2] = 30;
        m_machine.frame.SetOffset(offset);
        // The panel is the parent and deletes the field, so the fixture does not.
        m_field = new wxTextCtrl(Panel(), wxID_ANY, "102.500");
    }
    void TearDown() override
    {
        // The global pointer is cleared while m_store still exists; the store goes away with the
        // fixture.
        UseSettingsStore(nullptr);
        GuiTest::TearDown();
    }
    bool Enter(int channel) { return CoordDialog::EnterCoordinate(Frame(), *m_field, channel, m_machine, m_rights); }
    // The reading of a channel at the machine position with the changed offset.
    double Reading(int channel) const
    {
        Transformation t;
        // The offset must have been set, so tests assert changedTo before they ask for a reading.
        t.SetOffset(*m_machine.changedTo);
        return t.MachineToWork(m_machine.position)[channel];
    }
    void SetInch(bool inch)
    {
        m_store.EditGeneralSettings([inch](GeneralSettings& g) { g.DisplayInch = inch; });
    }

    SettingsStore m_store;
    FakeMachine m_machine;
    wxTextCtrl* m_field = nullptr;
    // Each right that was asked for, in order, so a test can check the question as well as the
    // answer.
    std::vector<int> m_asked;
    bool m_granted = true;
    std::function<bool(int)> m_rights = [this](int right) {
        m_asked.push_back(right);
        return m_granted;
    };
};

TEST_F(CoordDialogTest, EnterSetsTheReadingAbsoluteRelativeAndInInches)
{
    // The shown reading is 102.5, so a relative 5 gives 107.5. In inches a typed 1 becomes 25.4 on
    // X, while 90 on the A axis stays 90, because an angle has no inch form.
    const struct {
        int channel;
        const char* text;
        bool relative, inch;
        double reads;
    } cases[] = {
        {0, "0", false, false, 0},
        {0, "5", true, false, 107.5},
        {0, "1", false, true, 25.4},
        {3, "90", false, true, 90},
    };
    for (const auto& c : cases) {
        SetInch(c.inch);
        // Cleared in each round, so an offset left by the round before cannot pass for this one's.
        m_machine.changedTo.reset();
        // Queued before the call, because the dialog is modal and Enter returns only after it has
        // closed.
        Dialogs().Expect("Enter Coordinate", [&](wxDialog& d) {
            auto& dialog = static_cast<CoordDialog&>(d);
            EXPECT_EQ(dialog.ValueField()->GetValue(), "102.500") << "starts from the shown value";
            EXPECT_FALSE(dialog.RelativeBox()->GetValue());
            dialog.ValueField()->ChangeValue(c.text);
            dialog.RelativeBox()->SetValue(c.relative);
            if (c.channel == 0 && c.relative)
                SaveScreenshot(&d);
            GuiAct::Enter(*dialog.ValueField());
        });
        ASSERT_TRUE(Enter(c.channel)) << c.text;
        ASSERT_TRUE(m_machine.changedTo) << c.text;
        EXPECT_NEAR(Reading(c.channel), c.reads, 1e-9) << c.text;
        // Y stands at 0 under an offset of 20 and reads -20 before and after.
        EXPECT_NEAR(Reading(1), -20, 1e-9) << "other axes keep their readings";
    }
}

TEST_F(CoordDialogTest, RefusedWithoutTheRightUnderG53OrWhileRunning)
{
    m_granted = false;
    EXPECT_FALSE(Enter(0));
    // Exactly one question, for exactly this right.
    EXPECT_EQ(m_asked, std::vector<int>{CoordinateEntry::RequiredRight});
    // Each refusal is undone before the next is set up, so only one reason applies at a time.
    m_granted = true;
    m_machine.current = 0;
    EXPECT_FALSE(Enter(0));
    m_machine.current = 1;
    m_machine.running = true;
    EXPECT_FALSE(Enter(0));
    EXPECT_FALSE(m_machine.changedTo) << "no dialog was shown and nothing changed";
}

TEST_F(CoordDialogTest, TextThatIsNoNumberIsRefusedNamingTheAxisAndCancelChangesNothing)
{
    // The range is the workpiece offsets' own.
    const char* const typed[] = {"abc", "4O.5", "1e400", "9999999999999", "1000000.5"};
    std::vector<std::string> told;
    Dialogs().Expect("Enter Coordinate", [&](wxDialog& d) {
        auto& dialog = static_cast<CoordDialog&>(d);
        for (const char* text : typed) {
            dialog.ValueField()->ChangeValue("");
            // Typed key by key, so the characters pass through the field's own key handling
            // instead of being set from outside.
            for (const char* k = text; *k; ++k)
                GuiAct::Type(*dialog.ValueField(), static_cast<wchar_t>(*k));
            // The answer to the message box must be in place before the Enter that opens it, since
            // that call waits for the box.
            Dialogs().Answer("Enter Coordinate", wxID_OK, [&told](wxDialog& box) {
                const std::string message = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                // Only the first line is kept; it holds the axis, the text and the range.
                told.push_back(message.substr(0, message.find('\n')));
            });
            GuiAct::Enter(*dialog.ValueField());
            EXPECT_TRUE(d.IsModal()) << text;
            EXPECT_EQ(dialog.ValueField()->GetValue(), text) << "kept as typed";
        }
        // The refused texts leave the dialog open, so it has to be closed here for the call to
        // return.
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(Enter(0));
    // "1e400" is too large for a double and counts as no number, while 9999999999999 can be read
    // and fails only on the range. The wording differs accordingly.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "\"X\": \"abc\" is not a number in the range -1000000.0 to 1000000.0.",
                        "\"X\": \"4O.5\" is not a number in the range -1000000.0 to 1000000.0.",
                        "\"X\": \"1e400\" is not a number in the range -1000000.0 to 1000000.0.",
                        "\"X\": \"9999999999999\" is outside the range -1000000.0 to 1000000.0.",
                        "\"X\": \"1000000.5\" is outside the range -1000000.0 to 1000000.0.",
                    }));
    EXPECT_FALSE(m_machine.changedTo);
}

// A number typed with blanks or tabs around it sets exactly that reading at
// the first Enter; the dialog does not come back.
TEST_F(CoordDialogTest, ANumberWithBlanksAroundItSetsExactlyThatReading)
{
    for (const char* typed : {"40.5", " 40.5", "40.5 ", "\t40.5\t", "5 "}) {
        SCOPED_TRACE(std::string("\"") + typed + "\"");
        m_machine.changedTo.reset();
        Dialogs().Expect("Enter Coordinate", [typed](wxDialog& d) {
            wxTextCtrl& field = *static_cast<CoordDialog&>(d).ValueField();
            GuiAct::TypeText(field, typed);
            GuiAct::Enter(field);
        });
        ASSERT_TRUE(Enter(0));
        // Shows that the one expected dialog really opened and was used up.
        EXPECT_EQ(Dialogs().Pending(), 0u);
        ASSERT_TRUE(m_machine.changedTo);
        // Compared without tolerance: 112.5, 40.5 and 5 are exact in binary, so the offset and the
        // reading are exact as well. strtod skips leading blanks and stops at trailing ones.
        EXPECT_EQ(Reading(0), std::strtod(typed, nullptr));
    }
}

// Esc closes the dialog with nothing changed, and it is wide enough for its
// title beside the window's buttons.
TEST_F(CoordDialogTest, EscCancelsAndTheTitleFits)
{
    Dialogs().Expect("Enter Coordinate", [](wxDialog& d) {
        wxTextCtrl& field = *static_cast<CoordDialog&>(d).ValueField();
        // Leaves an edit in the field, so Esc has something to discard.
        GuiAct::Type(field, '7');
        // Measured in bold, the wider case for a title.
        wxFont title = d.GetFont().Bold();
        int width = 0;
        d.GetTextExtent(d.GetTitle(), &width, nullptr, nullptr, nullptr, &title);
        EXPECT_GE(d.GetSize().x, width + 100) << "room for the title and the close box";
        // A char hook event travels from the focused control up to its dialog, so sending it to
        // the field takes the path of a real key press.
        wxKeyEvent esc(wxEVT_CHAR_HOOK);
        esc.m_keyCode = WXK_ESCAPE;
        esc.SetEventObject(&field);
        field.ProcessWindowEvent(esc);
        EXPECT_FALSE(d.IsModal()) << "Esc closed it";
        // Closes the dialog if Esc did not, so a failure ends the test instead of leaving it
        // waiting in the modal loop.
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(Enter(0));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_FALSE(m_machine.changedTo);
}

} // namespace
