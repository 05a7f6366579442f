/*
 * Drives the operator's dialogs through OperatorPromptDialog::Show and checks both what they
 * display and the Reply that comes back. A test builds an OperatorPrompt, registers a handler with
 * Dialogs() under the title the window will carry, and only then calls Show. The handler runs
 * while Show is still waiting, so it inspects and operates the live window, and has to close it
 * before Show can return. Results gathered inside a handler reach the test through captured
 * references.
 */
#include "interpreter/gui/OperatorPromptDialog.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "widgets/gui/AskMsgDialog.h"

#include <algorithm>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Choice = OperatorPrompt::Choice;

class OperatorPromptDialogTest : public GuiTest {
protected:
    // Entry fields are found by window id, counted up from wxID_HIGHEST + 1 in the order of
    // AddField, so field 1 has the id wxID_HIGHEST + 2. A changed numbering in the dialog must be
    // followed here. EXPECT_NE is used because ASSERT_NE cannot stand in a function that returns a
    // value.
    static wxTextCtrl* Field(wxDialog& d, int index)
    {
        auto* f = dynamic_cast<wxTextCtrl*>(d.FindWindow(wxID_HIGHEST + 1 + index));
        EXPECT_NE(f, nullptr) << index;
        return f;
    }
};

TEST_F(OperatorPromptDialogTest, ConfirmationButtonsAndTheirReplies)
{
    // One row is one round trip: the buttons asked for, the style bits expected on the box, the id
    // it is closed with and the choice that must come out.
    struct Row {
        OperatorPrompt::Buttons buttons;
        long style; // the buttons the box shows
        int pressed;
        Choice choice;
    };
    // Yes and OK both come back as Choice::Ok, while No keeps a choice of its own, so code reading
    // the reply need not know which button set was used.
    const Row rows[] = {
        {OperatorPrompt::Buttons::Ok, wxOK, wxID_OK, Choice::Ok},
        {OperatorPrompt::Buttons::OkCancel, wxOK | wxCANCEL, wxID_CANCEL, Choice::Cancel},
        {OperatorPrompt::Buttons::YesNoCancel, wxYES_NO | wxCANCEL, wxID_YES, Choice::Ok},
        {OperatorPrompt::Buttons::YesNoCancel, wxYES_NO | wxCANCEL, wxID_NO, Choice::No},
    };
    for (const Row& r : rows) {
        OperatorPrompt prompt(OperatorPrompt::Kind::Message, "Please confirm", "Go on?");
        prompt.SetButtons(r.buttons);
        long style = 0;
        std::string text;
        Dialogs().Answer("Please confirm", r.pressed, [&](wxDialog& d) {
            // Casting to a reference throws std::bad_cast if a window other than a wxMessageDialog
            // turns up, so the lines below never work on the wrong kind.
            auto& box = dynamic_cast<wxMessageDialog&>(d);
            // The mask drops icon and placement flags, leaving just the button bits to compare
            // with the row.
            style = box.GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO);
            text = box.GetMessage().utf8_string();
        });
        EXPECT_EQ(OperatorPromptDialog::Show(Frame(), prompt).choice, r.choice) << r.pressed;
        EXPECT_EQ(style, r.style) << r.pressed;
        EXPECT_EQ(text, "Go on?");
    }
}

TEST_F(OperatorPromptDialogTest, FieldsOfferTheirValuesAndOkReadsThemBack)
{
    OperatorPrompt prompt(OperatorPrompt::Kind::Multi, "Plate", "Enter the sizes");
    prompt.SetDescription("Two parts");
    prompt.SetExpected(2);
    // AddField returns the index of the new field, which SetValue needs. The number of fields
    // matches SetExpected above.
    prompt.SetValue(prompt.AddField("Width", false), 12.5);
    prompt.SetValue(prompt.AddField("Height", false), 3);
    Dialogs().Expect("Plate", [&](wxDialog& d) {
        EXPECT_EQ(Field(d, 0)->GetValue(), "12.5");
        // Compared as a number, so the test does not fix whether a whole value is written with
        // decimals.
        EXPECT_EQ(std::stod(Field(d, 1)->GetValue().utf8_string()), 3.0);
        auto* headline = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("ID_STATICTEXT1", &d));
        // A failing ASSERT leaves only this lambda, not the test around it.
        ASSERT_NE(headline, nullptr);
        EXPECT_TRUE(headline->IsShown());
        EXPECT_EQ(headline->GetLabel(), "Two parts");
        EXPECT_FALSE(wxWindow::FindWindowByName("ID_STATICBITMAP1", &d)->IsShown()) << "no picture given";
        // Only the second field is edited. The 12.5 expected in the reply therefore shows that an
        // untouched field is read back too.
        GuiAct::SetText(d, Field(d, 1)->GetId(), "7.25");
        SaveScreenshot(&d, "operator_prompt_fields");
        GuiAct::Press(d, wxID_OK);
    });
    const OperatorPrompt::Reply ok = OperatorPromptDialog::Show(Frame(), prompt);
    EXPECT_EQ(ok.choice, Choice::Ok);
    EXPECT_EQ(ok.values, (std::vector<double>{12.5, 7.25}));

    OperatorPrompt number(OperatorPrompt::Kind::Integer, "Enter number", "How many?");
    // The integer flag is set here, and the offered 4 must then appear without decimals.
    number.SetValue(number.AddField("", true), 4);
    Dialogs().Expect("Enter number", [&](wxDialog& d) {
        EXPECT_EQ(Field(d, 0)->GetValue(), "4");
        EXPECT_FALSE(wxWindow::FindWindowByName("ID_STATICTEXT1", &d)->IsShown()) << "no description";
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(OperatorPromptDialog::Show(Frame(), number).choice, Choice::Cancel);
}

// The picture a program names is a file from outside: a damaged one is left
// out with a note naming it and why, and the question is still answered; an
// intact one is shown. It is decoded on the window's thread during a run: one
// whose headers ask for more memory than a decode may take is refused alike.
TEST_F(OperatorPromptDialogTest, APictureOfTheProgramIsShownOrRefusedWithItsReason)
{
    const std::string folder = DZ_PICTURES;
    const struct {
        const char* file;
        bool shown;
    } rows[] = {
        {"drawing_a.gif", true},
        {"drawing_a.png", true},
        {"fuzzy_flip0.gif", false},
        {"fuzzy_flip1.gif", false},
        {"back_flip0.gif", false},
        {"filesave_trunc808.gif", false},
        {"drawing_a.pcx", false},
        {"oversized/gif_8_hidden_frames_100M.gif", false},
        {"oversized/tiff_odd_spp_huge.tif", false},
        {"oversized/bmp_rle8_header_23000x23000.bmp", false},
        {"oversized/xpm_palette_10000x10000.xpm", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string path = folder + "/" + r.file;
        OperatorPrompt prompt(OperatorPrompt::Kind::Multi, "Plate", "Enter the width");
        // The full path is handed over directly, so no folder search takes part in this test.
        prompt.SetImage(path);
        prompt.SetExpected(1);
        prompt.SetValue(prompt.AddField("Width", false), 2);
        Dialogs().Expect("Plate", [&](wxDialog& d) {
            auto* icon = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("ID_STATICBITMAP1", &d));
            ASSERT_NE(icon, nullptr);
            auto* note = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("ID_STATICTEXT3", &d));
            ASSERT_NE(note, nullptr);
            // Picture and note exclude each other: both controls exist in either case, and exactly
            // one is visible.
            EXPECT_EQ(icon->IsShown(), r.shown);
            EXPECT_EQ(note->IsShown(), !r.shown);
            if (r.shown) {
                EXPECT_EQ(icon->GetBitmap().GetWidth(), 40) << "the picture itself, not the question mark";
            } else {
                std::string told = note->GetLabelText().utf8_string();
                std::replace(told.begin(), told.end(), '\n', ' '); // wrapped
                const std::string head = "The picture " + path + " cannot be shown: ";
                // Searching backwards from position 0 can match only at the start, so 0 means the
                // note begins with head; otherwise the result is npos.
                EXPECT_EQ(told.rfind(head, 0), 0u) << told;
                EXPECT_GT(told.size(), head.size()) << "a reason follows";
                // The note wraps, and the question stands centred over its window.
                const int widest = std::max(d.FromDIP(AskMsgDialog::NoteWidth), note->GetTextExtent(path).x);
                // A path wider than NoteWidth raises the limit, as it may not break. At 100 %
                // scaling, a path 500 pixels wide, with NoteWidth below that, allows a window of
                // 620.
                EXPECT_LE(d.GetSize().x, widest + d.FromDIP(120)) << told;
                const wxPoint centre = d.GetScreenRect().GetPosition() + d.GetSize() / 2;
                const wxPoint parent = Frame()->GetScreenRect().GetPosition() + Frame()->GetSize() / 2;
                // Halving whole pixels rounds down, 401 / 2 giving 200, so the two centres may
                // differ slightly even when the placement is right.
                EXPECT_LE(std::abs(centre.x - parent.x), 2) << centre.x << " " << parent.x;
                EXPECT_LE(std::abs(centre.y - parent.y), 2) << centre.y << " " << parent.y;
            }
            // Done for shown and refused pictures alike, since a bad picture must not keep the
            // operator from answering.
            GuiAct::SetText(d, Field(d, 0)->GetId(), "7.5");
            GuiAct::Press(d, wxID_OK);
        });
        const OperatorPrompt::Reply reply = OperatorPromptDialog::Show(Frame(), prompt);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(reply.choice, Choice::Ok);
        EXPECT_EQ(reply.values, std::vector<double>{7.5});
    }
}

// A number typed with blanks around it is the program's value exactly; a
// text the check refuses names the prompt's text, which stands for the
// field's missing label, and keeps the dialog open.
TEST_F(OperatorPromptDialogTest, AnAnswerWithBlanksAroundItIsTakenExactlyAndARefusalNamesThePrompt)
{
    // Whether told is set selects the branch below. The NaN of a refused row is never compared,
    // which would fail anyway because NaN equals nothing.
    const struct {
        OperatorPrompt::Kind kind;
        bool integer;
        const char* typed;
        double value;     // NaN: refused
        const char* told; // the refusal's first line
    } rows[] = {
        {OperatorPrompt::Kind::Decimal, false, "40.5 ", 40.5, nullptr},
        {OperatorPrompt::Kind::Decimal, false, "\t40.5\t", 40.5, nullptr},
        {OperatorPrompt::Kind::Decimal, false, " 40.5", 40.5, nullptr},
        {OperatorPrompt::Kind::Integer, true, "7 ", 7, nullptr},
        {OperatorPrompt::Kind::Integer, true, "99", NAN, "\"How many?\": \"99\" is outside the range 0 to 50."},
        {OperatorPrompt::Kind::Decimal, false, "4O.5", NAN,
         "\"How many?\": \"4O.5\" is not a number in the range 0.0 to 50.0."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("\"") + r.typed + "\"");
        OperatorPrompt prompt(r.kind, "Enter number", "How many?");
        const int index = prompt.AddField("", r.integer);
        prompt.SetMin(index, 0);
        prompt.SetMax(index, 50);
        // The offered 4 differs from every accepted answer in the table, so a reply of 4 would
        // reveal that the typing was lost.
        prompt.SetValue(index, 4);
        std::string told;
        Dialogs().Expect("Enter number", [&](wxDialog& d) {
            GuiAct::TypeText(*Field(d, 0), r.typed);
            // The refusal box has the same title as the prompt, so its answer is registered only
            // once the prompt is open, yet before the OK that brings the box up.
            if (r.told)
                Dialogs().Answer("Enter number", wxID_OK, [&told](wxDialog& box) {
                    told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                });
            GuiAct::Press(d, wxID_OK);
            if (r.told) {
                EXPECT_TRUE(d.IsModal()) << "refused";
                // A refused dialog stays open, so it has to be cancelled for Show to return.
                GuiAct::Press(d, wxID_CANCEL);
            }
        });
        const OperatorPrompt::Reply reply = OperatorPromptDialog::Show(Frame(), prompt);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        if (r.told) {
            // Only the first line is compared. Without a line break find gives npos and substr
            // keeps the whole text.
            EXPECT_EQ(told.substr(0, told.find('\n')), r.told);
            EXPECT_EQ(reply.choice, Choice::Cancel);
            continue;
        }
        EXPECT_EQ(reply.choice, Choice::Ok);
        EXPECT_EQ(reply.values, std::vector<double>{r.value});
    }
}

} // namespace
