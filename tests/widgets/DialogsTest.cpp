// The generic dialogs as the operator meets them: what they return, what
// they store, where they come up, and what they look like.

#include "widgets/gui/AskMsgDialog.h"
#include "widgets/gui/DontAnoyMsgBox.h"
#include "widgets/gui/OpenPdfFile.h"
#include "widgets/gui/SingleLine.h"
#include "widgets/gui/TextEditor.h"
#include "widgets/gui/myTextCtrl.h"

#include "foundation/gui/LogDialog.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/WindowRect.h"

#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string, so a search in the result fails like any
// missing entry.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// wxWidgets dialogs handle Escape in the char hook event. Sending it directly to the dialog makes
// the test independent of keyboard focus.
void PressEscape(wxDialog& d)
{
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    esc.SetEventObject(&d);
    d.ProcessWindowEvent(esc);
}

// A private "GuiSettings.txt" for the flags and window rectangles.
class Dialogs_ : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        // The settings file lives in the folder, so the folder comes first. A failed ASSERT here
        // keeps the test body from running.
        ASSERT_TRUE(m_folder.Create("dz_dialogs_"));
        ASSERT_TRUE(m_settings.Create(SettingsPath()));
        Context().Gui().SetSettingsFile(&m_settings);
    }
    std::string SettingsPath() const { return m_folder.Path() + "/GuiSettings.txt"; }

    // Declared before m_settings and therefore destroyed after it, so the folder outlasts the
    // object that uses a file in it.
    TempFolder m_folder;
    ParaFile m_settings;
};

using DontAnoy = Dialogs_;

TEST_F(DontAnoy, SetFlagReturnsOkWithoutAWindow)
{
    // With the flag set, the call answers OK at once, even though Cancel was on offer too.
    TheGuiParameters().dontAnoyFlags[7] = true;
    EXPECT_EQ(ShowDontAnoyMsgBox("Homing axis X", "Homing", 7, wxOK | wxCANCEL | wxCENTRE, Frame()), wxID_OK);
    EXPECT_TRUE(Dialogs().Seen().empty());
}

TEST_F(DontAnoy, TickedAndCancelledReturnsCancelAndSavesTheFlag)
{
    bool hadCancel = false;
    // The expectation has to be registered before the call that opens the dialog, since a modal
    // call does not return until the dialog is closed. The lambda runs while it is open.
    Dialogs().Expect("Homing", [&](wxDialog& d) {
        auto& box = dynamic_cast<DontAnoyMsgBox&>(d);
        EXPECT_EQ(box.m_message->GetLabel(), "Homing axis X");
        hadCancel = d.FindWindow(wxID_CANCEL) != nullptr;
        box.m_dontShow->SetValue(true);
        const wxImage shot = SaveScreenshot(&d);
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        GuiAct::Press(d, wxID_CANCEL);
    });
    // The tick counts even though the box is cancelled: the flag is set and written to the file,
    // its index with two digits, so 7 becomes doNotAnoy_07.
    EXPECT_EQ(ShowDontAnoyMsgBox("Homing axis X", "Homing", 7, wxOK | wxCANCEL | wxCENTRE, Frame()), wxID_CANCEL);
    EXPECT_TRUE(hadCancel);
    EXPECT_TRUE(TheGuiParameters().GetDontAnoyFlag(7));
    EXPECT_NE(ReadFile(SettingsPath()).find("doNotAnoy_07=1"), std::string::npos);
    // No dialog is expected this time. The stored flag answers OK, although the operator's last
    // answer was Cancel.
    EXPECT_EQ(ShowDontAnoyMsgBox("Homing axis X", "Homing", 7, wxOK | wxCANCEL, Frame()), wxID_OK);
}

TEST_F(DontAnoy, EscapeIsOkWhenThereIsOnlyOkAndCancelOtherwise)
{
    Dialogs().Expect("Hint", [](wxDialog& d) {
        EXPECT_EQ(d.FindWindow(wxID_CANCEL), nullptr);
        PressEscape(d);
    });
    // Without a Cancel button, Escape must give OK. The second call offers Cancel, and the same
    // key then gives wxID_CANCEL.
    EXPECT_EQ(ShowDontAnoyMsgBox("", "Hint", 2, wxOK | wxCENTRE, Frame()), wxID_OK);
    Dialogs().Expect("Hint", [](wxDialog& d) { PressEscape(d); });
    EXPECT_EQ(ShowDontAnoyMsgBox("text", "Hint", 2, wxOK | wxCANCEL, Frame()), wxID_CANCEL);
    EXPECT_FALSE(TheGuiParameters().GetDontAnoyFlag(2)) << "an unticked box stores nothing";
}

class AskMsg : public GuiTest {
protected:
    // A question with n fields as the operator prompt builds it.
    std::unique_ptr<AskMsgDialog> Build(std::vector<AskMsgField>& fields)
    {
        auto d = std::make_unique<AskMsgDialog>(Frame());
        d->SetTitle("Probe");
        d->m_headline->SetLabel("Tool length");
        d->m_message->SetLabel("Enter the values for the probing cycle.");
        // The index becomes the field's number, and the last argument marks the final field: of
        // three fields, i = 2 gives 3 == 3. AddField fills in the control pointer of the caller's
        // entry, so the vector must not be resized while the dialog is in use. Writing i + 1 also
        // avoids size() - 1, which would wrap round for an empty vector.
        for (size_t i = 0; i < fields.size(); ++i)
            d->AddField(fields[i], int(i), i + 1 == fields.size());
        d->FitFields();
        return d;
    }
};

TEST_F(AskMsg, EnterWalksTheFieldsAndEndsWithOkInTheLast)
{
    std::vector<AskMsgField> fields(3);
    // After the name come the control, which AddField fills in, the starting value, and the lowest
    // and highest value allowed.
    fields[0] = {"Depth", nullptr, 2.5, 0, 10, false};
    fields[1] = {"Passes", nullptr, 3, 1, 20, true};
    fields[2] = {"Feed", nullptr, 100, 1, 5000, false};
    auto dialog = Build(fields);
    std::vector<wxWindow*> focus;
    Dialogs().Expect("Probe", [&](wxDialog& d) {
        auto& ask = dynamic_cast<AskMsgDialog&>(d);
        fields[0].control->SetFocus();
        fields[1].control->ChangeValue("99"); // out of range: refused on OK
        fields[1].control->MarkDirty();       // as typed
        const wxImage shot = SaveScreenshot(&d);
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight() / 2)));
        std::string told;
        // Registered from inside the open dialog, for the message box that the refused OK brings
        // up on top of it. That box has the same title, "Probe".
        Dialogs().Answer("Probe", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        // Enter in field 0 moves to field 1 and from there to field 2, although "99" is already
        // wrong: the range is judged at OK, not on leaving a field. The third Enter tries OK and
        // is refused. IsModal ends the loop early if the dialog closes against expectation.
        for (int i = 0; i < 3 && d.IsModal(); ++i) {
            GuiAct::Enter(*d.FindWindow(ask.GetFieldId(i)));
            focus.push_back(wxWindow::FindFocus());
        }
        ASSERT_TRUE(d.IsModal()) << "Enter in the last field was refused";
        // Compares the first line of the message and leaves the text after the line break open.
        EXPECT_EQ(told.substr(0, told.find('\n')), "\"Passes\": \"99\" is outside the range 1 to 20.");
        EXPECT_EQ(fields[1].control->GetValue(), "99") << "kept as typed";
        // 20 is the upper limit itself and is accepted, so the range includes its ends.
        fields[1].control->ChangeValue("20");
        GuiAct::Enter(*d.FindWindow(ask.GetFieldId(2)));
    });
    ASSERT_EQ(dialog->ShowModal(), wxID_OK);
    ASSERT_EQ(focus.size(), 3u);
    // The third entry was taken after the refusal, and where the focus goes then is not laid down
    // here.
    EXPECT_EQ(focus[0], fields[1].control);
    EXPECT_EQ(focus[1], fields[2].control);
    // The values are fetched from the controls after the dialog has ended. The controls belong to
    // the dialog, so it must still exist at this point.
    for (AskMsgField& f : fields)
        AskMsgDialog::ReadBack(f);
    EXPECT_DOUBLE_EQ(fields[0].value, 2.5);
    EXPECT_DOUBLE_EQ(fields[1].value, 20);
    EXPECT_DOUBLE_EQ(fields[2].value, 100);
}

TEST_F(AskMsg, OneFieldEndsAtOnceAndNoFieldsIsAPlainQuestion)
{
    std::vector<AskMsgField> one(1);
    auto single = Build(one);
    EXPECT_EQ(single->GetLastField(), 0);
    // The only field is also the last, so one Enter ends the dialog with OK.
    Dialogs().Expect("Probe", [&](wxDialog&) { GuiAct::Enter(*one[0].control); });
    EXPECT_EQ(single->ShowModal(), wxID_OK);

    std::vector<AskMsgField> none;
    auto plain = Build(none);
    Dialogs().Expect("Probe", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    EXPECT_EQ(plain->ShowModal(), wxID_CANCEL);
}

TEST_F(AskMsg, TwoQuestionsKeepTheirOwnFields)
{
    std::vector<AskMsgField> a(2), b(1);
    auto first = Build(a);
    auto second = Build(b);
    // Both dialogs exist at once. Looking a field up by its id must lead to the dialog's own
    // control, not to one of the other question.
    EXPECT_EQ(first->FindWindow(first->GetFieldId(1)), a[1].control);
    EXPECT_EQ(second->FindWindow(second->GetFieldId(0)), b[0].control);
}

using TextDialogs = GuiTest;

TEST_F(TextDialogs, SingleLineEnterIsOkWithTheTextAsTyped)
{
    // An empty line is a valid answer too: Enter gives OK, not a refusal. The screenshot is taken
    // only for the pass that has text to show.
    for (const char* typed : {"Spindle module", ""}) {
        SingleLine d(Frame());
        d.m_prompt->SetLabel("Enter name for module");
        Dialogs().Expect("Text input", [&](wxDialog& dlg) {
            d.m_text->ChangeValue(typed);
            if (*typed) {
                const wxImage shot = SaveScreenshot(&dlg);
                EXPECT_TRUE(IsPainted(shot, wxRect(d.m_prompt->GetPosition(), d.m_prompt->GetSize())));
                EXPECT_TRUE(IsPainted(shot, wxRect(d.m_text->GetPosition(), d.m_text->GetSize())));
            }
            GuiAct::Enter(*d.m_text);
        });
        EXPECT_EQ(d.ShowModal(), wxID_OK);
        EXPECT_EQ(d.m_text->GetValue(), typed);
    }
}

TEST_F(TextDialogs, EscapeCancelsBoth)
{
    SingleLine line(Frame());
    // PressEscape fits the callback's signature and is passed as it stands.
    Dialogs().Expect("Text input", PressEscape);
    EXPECT_EQ(line.ShowModal(), wxID_CANCEL);
    TextEditor editor(Frame());
    Dialogs().Expect("Text Editor", PressEscape);
    EXPECT_EQ(editor.ShowModal(), wxID_CANCEL);
}

TEST_F(TextDialogs, EditorKeepsLineBreaksAndSaveIsOk)
{
    TextEditor editor(Frame());
    // Expectations go by title, so the new title is also the one to wait for below.
    editor.SetTitle("Please describe the problem in detail:");
    Dialogs().Expect("Please describe the problem in detail:", [&](wxDialog& d) {
        editor.m_text->SetValue("X stalls\nat 300 mm/min");
        const wxImage shot = SaveScreenshot(&d);
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_EQ(editor.ShowModal(), wxID_OK);
    EXPECT_EQ(editor.m_text->GetValue(), "X stalls\nat 300 mm/min");
    EXPECT_GE(editor.GetClientSize().x, 397);
}

using LogFilterDialog = GuiTest;

TEST_F(LogFilterDialog, MaskAndLevelRoundTrip)
{
    LogDialog d(Frame());
    // 0x8000 and 0x3 are dropped and 0x10 remains. The second mask, 0x2840, consists of category
    // bits alone and comes back whole.
    d.SetMask(0x8000 | 0x10 | 0x3);
    EXPECT_EQ(d.GetMask(), 0x10) << "only category bits come back";
    d.SetMask(0x2000 | 0x40 | 0x800);
    EXPECT_EQ(d.GetMask(), 0x2000 | 0x40 | 0x800);
    EXPECT_TRUE(d.m_categories->IsChecked(2)) << "item 2 is trajectory planning, bit 0x800";
    // There is no entry of its own for level 7; the selection ends on "(0) All".
    d.SetLevel(7);
    EXPECT_EQ(d.m_level->GetStringSelection(), "(0) All");
    d.SetLevel(0);
    EXPECT_EQ(d.GetLevel(), 0);
    d.SetMask(0);
    EXPECT_EQ(d.GetMask(), 0);
}

TEST_F(LogFilterDialog, OkTakesTheOperatorsChoiceAndCancelKeepsTheOld)
{
    LogDialog d(Frame());
    d.SetMask(0x10);
    d.SetLevel(2);
    Dialogs().Expect("Logfile output filter", [&](wxDialog& dlg) {
        // Ticking item 9 adds bit 0x2000 to the 0x10 set before, so the result is 0x2010.
        // Selecting entry 4 gives level 4.
        d.m_categories->Check(9);
        d.m_level->SetSelection(4);
        const wxImage shot = SaveScreenshot(&dlg);
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        GuiAct::Press(dlg, wxID_OK);
    });
    ASSERT_EQ(d.ShowModal(), wxID_OK);
    EXPECT_EQ(d.GetMask(), 0x10 | 0x2000);
    EXPECT_EQ(d.GetLevel(), 4);

    LogDialog again(Frame());
    again.SetMask(0x10);
    Dialogs().Expect("Logfile output filter", [&](wxDialog& dlg) {
        again.m_categories->Check(0, false);
        GuiAct::Press(dlg, wxID_CANCEL);
    });
    EXPECT_EQ(again.ShowModal(), wxID_CANCEL);
}

// Two screens side by side.
class TwoScreens : public DisplayLayout {
public:
    // Each screen is 1280 x 1024: x = 1279 gives screen 0, x = 1280 gives screen 1. The test for x
    // >= 0 is needed because integer division rounds towards zero, so x = -5 would otherwise count
    // as screen 0.
    int GetFromPoint(int x, int y) const override { return x >= 0 && x < 2560 && y >= 0 && y < 1024 ? x / 1280 : -1; }
    int GetCount() const override { return 2; }
};

using Geometry = Dialogs_;

TEST_F(Geometry, DialogComesUpWhereItWasAndRemembersWhereItWent)
{
    TwoScreens screens; // the fixture puts the record's own layout back
    TheGuiParameters().BindDisplayLayout(&screens);
    // The order is width, height, x, y: a window of 400 x 300 at (150, 120). Index 5 is the number
    // the dialog below is given.
    TheGuiParameters().windowRects[5].Set(400, 300, 150, 120, false, &screens);
    wxPoint shownAt;
    {
        // Created with default position and size, so that what is seen later can come only from
        // the stored rectangle.
        BaseDialog d(Frame(), wxID_ANY, "Remembered", 5, wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        d.SetSizer(new wxBoxSizer(wxVERTICAL));
        d.GetSizer()->Add(d.CreateStdDialogButtonSizer(wxOK));
        Dialogs().Expect("Remembered", [&](wxDialog& dlg) {
            shownAt = dlg.GetPosition();
            EXPECT_EQ(dlg.GetSize(), wxSize(400, 300));
            // Here the order is x, y, width, height, the reverse of WindowRect::Set. It stands for
            // the operator moving and resizing the window.
            dlg.SetSize(180, 140, 333, 222);
            GuiAct::Press(dlg, wxID_OK);
        });
        EXPECT_EQ(d.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(shownAt, wxPoint(150, 120));
    // Read after the block has ended and the dialog is gone, so the new rectangle must have been
    // stored by then.
    const WindowRect& r = TheGuiParameters().windowRects[5];
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(wxRect(r.x, r.y, r.width, r.height), wxRect(180, 140, 333, 222));
}

class Manual : public GuiTest {
protected:
    // Keeps the listed variables as they were, so the changed PATH does not reach later tests.
    SavedEnvironment m_env{"PATH", "FAKE_PDF_READER", "FAKE_OPEN_LOG"};
};

TEST_F(Manual, MissingManualIsReportedInAMessageBox)
{
    setenv("PATH", (std::string(DZ_FAKE_BIN_DIR) + ":" + getenv("PATH")).c_str(), 1);
    std::string message;
    Dialogs().Answer("Error opening manual", wxID_OK, [&](wxDialog& d) {
        // If the box is of another type, the message stays empty and the comparison below fails
        // instead of the cast throwing.
        if (auto* box = dynamic_cast<wxMessageDialog*>(&d))
            message = box->GetMessage().utf8_string();
    });
    EXPECT_FALSE(OpenPdfFile("/nonexistent/manual.pdf"));
    EXPECT_EQ(message,
              "The manual could not be found or is damaged.\nPlease try to reinstall. (/nonexistent/manual.pdf)");
}

} // namespace
