/*
 * Opens the resume dialog modally, works its controls as an operator would, and checks the code
 * Ask returns and the values the dialog keeps. The checks on the controls run in an action handed
 * over before the dialog is shown, because Ask blocks until the dialog closes; the action
 * therefore has to end it, by OK or by EndModal. A cancelled dialog gives 0, an accepted one 1, 2
 * or 3 for the option chosen. A message box raised by OK needs its answer registered before the
 * press. The stored safe Z level and feed are read once Ask has returned.
 */
#include "interpreter/gui/RunFromDialog.h"
#include "support/gui/FieldText.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "widgets/gui/StatusPictures.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class RunFromDialogTest : public GuiTest {
protected:
    // Finds the control by window name below the dialog and casts it to the wanted type. A missing
    // control and one of another type both give null and are reported under the name. The
    // expectation does not stop the test, so a caller that wants to stop on null asserts on the
    // result itself.
    template <class W = wxWindow> static W* Get(wxDialog& d, const char* name)
    {
        auto* w = dynamic_cast<W*>(wxWindow::FindWindowByName(name, &d));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void Select(wxDialog& d, const char* name)
    {
        auto* b = Get<wxRadioButton>(d, name);
        b->SetValue(true);
        // SetValue on a radio button sends no event in wxWidgets, so the click's event is built
        // and processed by hand. Without it the dialog would not react to the choice, for example
        // by changing the rapid checkbox.
        wxCommandEvent e(wxEVT_RADIOBUTTON, b->GetId());
        e.SetEventObject(b);
        e.SetInt(1);
        b->ProcessWindowEvent(e);
    }
    // Runs Ask with the action inside the shown dialog.
    int Ask(RunFromDialog& dialog, int flags, std::function<void(wxDialog&)> action, bool stoppedBefore = true)
    {
        // Registered before the call below, which does not return while the dialog is open.
        Dialogs().Expect("Resume Program", std::move(action));
        return dialog.Ask(flags, stoppedBefore);
    }
};

// The flags act as bits: 8 brings the first text and picture, 16 the second text and picture. With
// 24 both texts show but the second picture stays hidden, so one sign stands for both warnings.
TEST_F(RunFromDialogTest, WarningsFollowTheFlags)
{
    struct Row {
        int flags;
        bool picture1, moved, cursor, picture2;
    };
    const Row rows[] = {{0, false, false, false, false},
                        {8, true, true, false, false},
                        {16, false, false, true, true},
                        {24, true, true, true, false}};
    for (const Row& r : rows) {
        RunFromDialog dialog(Frame(), 5.0, 600.0, false, 6000.0, false);
        EXPECT_EQ(Ask(dialog, r.flags,
                      [&](wxDialog& d) {
                          EXPECT_EQ(Get(d, "ID_STATICBITMAP1")->IsShown(), r.picture1) << r.flags;
                          EXPECT_EQ(Get(d, "ID_STATICTEXT1")->IsShown(), r.moved) << r.flags;
                          EXPECT_EQ(Get(d, "ID_STATICTEXT2")->IsShown(), r.cursor) << r.flags;
                          // Ask was called with its default, a program stopped before, so the text
                          // for one that has not run stays hidden.
                          EXPECT_FALSE(Get(d, "notRunText")->IsShown()) << r.flags;
                          EXPECT_TRUE(Get(d, "ID_RADIOBUTTON1")->IsShown()) << r.flags;
                          EXPECT_EQ(Get(d, "ID_STATICBITMAP2")->IsShown(), r.picture2) << r.flags;
                          EXPECT_TRUE(Get(d, "ID_STATICTEXT3")->IsShown());
                          if (r.flags == 24)
                              SaveScreenshot(&d, "runfrom_dialog_both_warnings");
                          d.EndModal(wxID_CANCEL);
                      }),
                  0);
    }
}

// Both warnings carry the attention sign the main window shows with the soft
// limits off, drawn by the program when the images folder has no file of it.
TEST_F(RunFromDialogTest, WarningsCarryTheStatusDisplaysAttentionSign)
{
    const wxImage sign = StatusPictures::Draw(StatusPicture::Attention).ConvertToImage();
    RunFromDialog dialog(Frame(), 5.0, 600.0, false, 6000.0, false);
    EXPECT_EQ(Ask(dialog, 24,
                  [&sign](wxDialog& d) {
                      // Flags 24 leave the second picture hidden, yet its bitmap is compared too:
                      // the sign must be set whether or not the picture shows.
                      for (const char* name : {"ID_STATICBITMAP1", "ID_STATICBITMAP2"}) {
                          auto* picture = Get<wxStaticBitmap>(d, name);
                          ASSERT_NE(picture, nullptr);
                          EXPECT_TRUE(SameImage(picture->GetBitmap().ConvertToImage(), sign)) << name;
                      }
                      d.EndModal(wxID_CANCEL);
                  }),
              0);
}

// A program that has not run yet was not interrupted and has no line to set
// the cursor back to: the dialog says it starts from the chosen line instead.
TEST_F(RunFromDialogTest, AProgramThatHasNotRunIsNotCalledStopped)
{
    // Both values contain 16, which for a stopped program would show the cursor text; 24 adds the
    // bit for the first text. Neither text may appear here.
    for (const int flags : {16, 24}) {
        RunFromDialog dialog(Frame(), 5.0, 600.0, false, 6000.0, false);
        EXPECT_EQ(Ask(
                      dialog, flags,
                      [&](wxDialog& d) {
                          // IsShownOnScreen also needs the parents to be shown, so a control
                          // hidden through its parent counts as hidden. IsShown would tell the
                          // control's own state alone.
                          EXPECT_FALSE(Get(d, "ID_STATICTEXT1")->IsShownOnScreen()) << flags;
                          EXPECT_FALSE(Get(d, "ID_STATICTEXT2")->IsShownOnScreen()) << flags;
                          EXPECT_TRUE(Get(d, "notRunText")->IsShownOnScreen()) << flags;
                          // Unlike for a stopped program, the second picture shows with 24 as
                          // well, since it belongs to the text for a program that has not run.
                          EXPECT_TRUE(Get(d, "ID_STATICBITMAP2")->IsShownOnScreen()) << flags;
                          EXPECT_FALSE(Get(d, "ID_RADIOBUTTON1")->IsShownOnScreen()) << flags;
                          EXPECT_TRUE(Get(d, "ID_RADIOBUTTON2")->IsShownOnScreen()) << flags;
                          if (flags == 16)
                              SaveScreenshot(&d, "runfrom_dialog_not_run");
                          // No option is selected first, so the code 2 expected below proves that
                          // the second button is preselected while the first is hidden.
                          GuiAct::Press(d, wxID_OK);
                      },
                      false),
                  2)
            << "reposition, as preselected";
    }
}

// The codes run against the numbers in the control names: button 3 gives 1, button 2 gives 2 and
// button 1 gives 3.
TEST_F(RunFromDialogTest, ChoicesGiveTheirCodes)
{
    struct Row {
        const char* option;
        int code;
    };
    for (const Row& r : {Row{"ID_RADIOBUTTON3", 1}, Row{"ID_RADIOBUTTON2", 2}, Row{"ID_RADIOBUTTON1", 3}}) {
        RunFromDialog dialog(Frame(), 5.0, 600.0, true, 6000.0, false);
        EXPECT_EQ(Ask(dialog, 16,
                      [&](wxDialog& d) {
                          Select(d, r.option);
                          GuiAct::SetText(d, Get(d, "ID_TEXTCTRL2")->GetId(), "450.5");
                          GuiAct::Press(d, wxID_OK);
                      }),
                  r.code)
            << r.option;
        // The typed feed is stored for all three options, and the safe Z level nobody touched
        // stays at the 5 passed in. 450.5 has an exact binary form, so comparing for equality is
        // sound.
        EXPECT_EQ(dialog.GetResumeFeed(), 450.5);
        EXPECT_EQ(dialog.GetSafeZ(), 5.0);
    }
}

// Depends on the event Select sends: the third button must untick and disable the checkbox, the
// second must tick and enable it again. The result of Ask is not checked, as the expectations are
// inside the action.
TEST_F(RunFromDialogTest, StartAtOnceClearsRapidAndRepositionRestoresIt)
{
    RunFromDialog dialog(Frame(), 5.0, 600.0, true, 6000.0, false);
    Ask(dialog, 8, [&](wxDialog& d) {
        auto* rapid = Get<wxCheckBox>(d, "ID_CHECKBOX1");
        Select(d, "ID_RADIOBUTTON3");
        EXPECT_FALSE(rapid->GetValue());
        EXPECT_FALSE(rapid->IsEnabled());
        Select(d, "ID_RADIOBUTTON2");
        EXPECT_TRUE(rapid->GetValue());
        EXPECT_TRUE(rapid->IsEnabled());
        d.EndModal(wxID_CANCEL);
    });
}

// OK refuses a field that is no number in its range, naming the field, and
// takes nothing; a feed of 0 is refused too, typed or as the dialog opened.
TEST_F(RunFromDialogTest, AFieldThatIsNoNumberInItsRangeKeepsTheDialogOpen)
{
    struct Row {
        double feedShown;
        const char* field;
        const char* text; // null: left as shown
        const char* named;
    };
    // Covers text that is no number, an empty field, values too large, a negative feed and a feed
    // of zero. The last row types nothing and opens the dialog with feed 0, so the shown value has
    // to pass the same test as a typed one.
    const Row rows[] = {
        {600, "ID_TEXTCTRL1", "abc", "\"Safe Z level\""}, {600, "ID_TEXTCTRL1", "1000", "\"Safe Z level\""},
        {600, "ID_TEXTCTRL2", "", "\"Feed rate\""},       {600, "ID_TEXTCTRL2", "7000", "\"Feed rate\""},
        {600, "ID_TEXTCTRL2", "-1", "\"Feed rate\""},     {600, "ID_TEXTCTRL2", "0", "\"Feed rate\""},
        {0, "ID_TEXTCTRL2", nullptr, "\"Feed rate\""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " \"" + (r.text ? r.text : "as shown") + "\"");
        RunFromDialog dialog(Frame(), 5.0, r.feedShown, false, 6000.0, false);
        std::string told;
        EXPECT_EQ(Ask(dialog, 0,
                      [&](wxDialog& d) {
                          if (r.text != nullptr)
                              GuiAct::SetText(d, Get(d, r.field)->GetId(), r.text);
                          // The message box opens inside the press of OK, so its answer has to be
                          // registered first. The message is copied out while the box still
                          // exists; a box of another kind would leave the string empty and fail
                          // the check on its start.
                          Dialogs().Answer("Resume Program", wxID_OK, [&told](wxDialog& box) {
                              if (auto* m = dynamic_cast<wxMessageDialogBase*>(&box))
                                  told = m->GetMessage().utf8_string();
                          });
                          GuiAct::Press(d, wxID_OK);
                          // Still modal after OK means the input was refused. The dialog is then
                          // cancelled so that Ask can return, with 0.
                          EXPECT_TRUE(d.IsModal()) << "taken";
                          d.EndModal(wxID_CANCEL);
                      }),
                  0);
        // rfind with position 0 looks at the start alone: it gives 0 if the message begins with
        // the field's name and npos otherwise, also for an empty message.
        EXPECT_EQ(told.rfind(r.named, 0), 0u) << told;
        EXPECT_EQ(dialog.GetSafeZ(), 5.0) << "nothing is stored";
        EXPECT_EQ(dialog.GetResumeFeed(), r.feedShown);
    }
    // The smallest feed the interpreter moves at is taken.
    RunFromDialog dialog(Frame(), 5.0, 600.0, false, 6000.0, false);
    // The lower edge of the feed range: 0 is refused above, 0.01 closes the dialog with the
    // preselected option's code 2.
    EXPECT_EQ(Ask(dialog, 0,
                  [&](wxDialog& d) {
                      GuiAct::SetText(d, Get(d, "ID_TEXTCTRL2")->GetId(), "0.01");
                      GuiAct::Press(d, wxID_OK);
                  }),
              2);
    EXPECT_EQ(dialog.GetResumeFeed(), 0.01);
}

// With the retract chosen, OK asks the check with the safe Z level typed or
// shown; a refusal keeps the dialog open and tells it. Starting at once and
// setting the cursor back use no safe Z level.
TEST_F(RunFromDialogTest, TheRetractTakesOnlyASafeZLevelTheCheckTakes)
{
    struct Row {
        const char* option;
        const char* text; // null: left as shown
        bool taken;
    };
    // The check below refuses levels under 10, so 9.999 and 10 sit on either side of its limit,
    // and the untouched 5 is refused as well. The last two rows would fail that check if it were
    // asked.
    const Row rows[] = {{"ID_RADIOBUTTON2", nullptr, false}, {"ID_RADIOBUTTON2", "-5", false},
                        {"ID_RADIOBUTTON2", "9.999", false}, {"ID_RADIOBUTTON2", "10", true},
                        {"ID_RADIOBUTTON3", "-5", true},     {"ID_RADIOBUTTON1", nullptr, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.option) + " \"" + (r.text ? r.text : "as shown") + "\"");
        RunFromDialog dialog(Frame(), 5.0, 600.0, false, 6000.0, false);
        std::vector<double> asked;
        // An empty string accepts the level, other text refuses it and is what the operator is
        // told. The levels are recorded to prove how often the check ran.
        dialog.SetSafeZCheck([&asked](double safeZ) {
            asked.push_back(safeZ);
            return safeZ < 10.0 ? std::string("Safe Z level below 10") : std::string();
        });
        std::string told;
        const int code = Ask(dialog, 0, [&](wxDialog& d) {
            Select(d, r.option);
            if (r.text != nullptr)
                GuiAct::SetText(d, Get(d, "ID_TEXTCTRL1")->GetId(), r.text);
            if (!r.taken)
                Dialogs().Answer("Resume Program", wxID_OK, [&told](wxDialog& box) {
                    if (auto* m = dynamic_cast<wxMessageDialogBase*>(&box))
                        told = m->GetMessage().utf8_string();
                });
            GuiAct::Press(d, wxID_OK);
            // After a refusal the dialog is still open and has to be ended here, or Ask would not
            // return. After an accepted OK it is no longer modal and must be left alone.
            if (d.IsModal()) {
                EXPECT_FALSE(r.taken) << "refused";
                d.EndModal(wxID_CANCEL);
            }
        });
        if (r.taken) {
            EXPECT_NE(code, 0);
            // A typed level is stored even where the option does not use it: -5 with the third
            // button comes back as -5, without the check being asked.
            EXPECT_EQ(dialog.GetSafeZ(), r.text ? std::stod(r.text) : 5.0);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(told.rfind("Safe Z level below 10", 0), 0u) << told;
            EXPECT_EQ(dialog.GetSafeZ(), 5.0) << "nothing is stored";
        }
        // One press of OK asks the check once with the retract chosen, whether it accepts or
        // refuses, and not at all with the other options.
        EXPECT_EQ(asked.size(), std::string(r.option) == "ID_RADIOBUTTON2" ? 1u : 0u);
    }
}

// With the display in inch the fields show inch to 4 decimals and inch/min
// to 2, whole in their fields, and read back in mm; the check is asked with
// the level stored. A field left as shown keeps its value to the last
// digit: a value nobody typed never changes.
TEST_F(RunFromDialogTest, InInchTheFieldsReadBackInMmAndAnUntouchedOneKeepsItsValue)
{
    struct Row {
        const char* safeZText; // null: left as shown
        const char* feedText;
        double safeZ, feed;
    };
    // Typed values are inch and the expected ones mm: 1 inch gives 25.4, and 10 inch/min gives
    // 254. The last row changes the feed alone, so the two fields must be kept or converted
    // independently.
    const Row rows[] = {{nullptr, nullptr, 40.0, 600.0}, {"1", "10", 25.4, 254.0}, {nullptr, "1", 40.0, 25.4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.safeZText ? r.safeZText : "as shown") + " " +
                     (r.feedText ? r.feedText : "as shown"));
        RunFromDialog dialog(Frame(), 40.0, 600.0, false, 6000.0, true);
        std::vector<double> asked;
        dialog.SetSafeZCheck([&asked](double safeZ) {
            asked.push_back(safeZ);
            return std::string();
        });
        std::vector<std::string> shown;
        EXPECT_EQ(Ask(dialog, 0,
                      [&](wxDialog& d) {
                          // Read before anything is typed, so these are the texts the dialog made
                          // from the mm values.
                          for (const char* name : {"ID_TEXTCTRL1", "ID_TEXTCTRL2"}) {
                              wxTextCtrl* field = Get<wxTextCtrl>(d, name);
                              shown.push_back(field->GetValue().utf8_string());
                              EXPECT_EQ(TextOverflow(*field), 0) << shown.back() << " is cut";
                          }
                          if (r.safeZText)
                              GuiAct::SetText(d, Get(d, "ID_TEXTCTRL1")->GetId(), r.safeZText);
                          if (r.feedText)
                              GuiAct::SetText(d, Get(d, "ID_TEXTCTRL2")->GetId(), r.feedText);
                          GuiAct::Press(d, wxID_OK);
                      }),
                  2);
        // 40 / 25.4 rounds to 1.5748 and 600 / 25.4 to 23.62. Converted back they would give
        // 39.99992 and 599.948, so an untouched field cannot be taken from its text.
        EXPECT_EQ(shown, (std::vector<std::string>{"1.5748", "23.62"}));
        EXPECT_DOUBLE_EQ(dialog.GetSafeZ(), r.safeZ);
        EXPECT_DOUBLE_EQ(dialog.GetResumeFeed(), r.feed);
        // Stricter than the comparison above, which tolerates the last few bits: a level left as
        // shown must be the very same double.
        if (!r.safeZText) {
            EXPECT_EQ(dialog.GetSafeZ(), r.safeZ) << "changed by the conversion";
        }
        if (!r.feedText) {
            EXPECT_EQ(dialog.GetResumeFeed(), r.feed) << "changed by the conversion";
        }
        // Stops here if the check was not asked exactly once, before the first element is read.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], dialog.GetSafeZ()) << "the level checked is the level stored";
    }
}

} // namespace
