// The harness itself: a modal nobody expected fails at once instead of
// waiting for a person, and error logs fail the test.

#include "support/gui/GuiTest.h"

#include <gtest/gtest-spi.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace {

// Opens dialogs with and without a scripted answer and checks how the harness reacts. Dialogs()
// holds the expected titles with their actions; a dialog that does not match the next one is
// reported as a nonfatal failure and closed with wxID_CANCEL. EXPECT_NONFATAL_FAILURE catches that
// report, so the test itself passes only when the failure occurs.
class Harness : public GuiTest {};

int ShowUnexpected()
{
    wxDialog dialog(nullptr, wxID_ANY, "Surprise");
    return dialog.ShowModal();
}

TEST_F(Harness, UnqueuedModalFailsAtOnce)
{
    // Starts at a value other than wxID_CANCEL, so the check below proves that ShowModal()
    // returned and what it returned.
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = ShowUnexpected(), "unexpected modal dialog \"Surprise\"");
    EXPECT_EQ(result, wxID_CANCEL);
}

// A refusal box nobody answered fails at once with what it says, both
// unqueued and where another dialog was expected.
TEST_F(Harness, AnUnansweredMessageBoxFailsAtOnceWithItsText)
{
    const auto refuse = [] {
        wxMessageDialog box(nullptr, "\"Z-depth\": \"4O.5\" is not a number.", "Import");
        return box.ShowModal();
    };
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = refuse(),
                            "\"Import\" (wxMessageDialog) saying \"\"Z-depth\": \"4O.5\" is not a number.\"");
    EXPECT_EQ(result, wxID_CANCEL);
    // The box that opens is titled "Import", so this action must not run: it would end the dialog
    // with wxID_OK instead of wxID_CANCEL.
    Dialogs().Expect("Tool Settings", [](wxDialog& d) { d.EndModal(wxID_OK); });
    EXPECT_NONFATAL_FAILURE(result = refuse(), "saying \"\"Z-depth\": \"4O.5\" is not a number.\" opened where");
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(Harness, WrongDialogFailsAndTheScriptMovesOn)
{
    Dialogs().Expect("Other", [](wxDialog& d) { d.EndModal(wxID_OK); });
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = ShowUnexpected(), "where \"Other\" was expected");
    EXPECT_EQ(result, wxID_CANCEL);
    // The expectation that did not match is used up as well, so it cannot catch a later dialog.
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(Harness, ActionRunsInsideTheModalLoopAndPressesAButton)
{
    wxDialog dialog(Frame(), wxID_ANY, "Question");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL));
    dialog.SetSizerAndFit(sizer);
    bool wasModal = false;
    // The action runs while ShowModal() below is still blocking, so it has to be queued first.
    Dialogs().Expect("Question", [&](wxDialog& d) {
        wasModal = d.IsModal();
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{"Question"});
}

TEST_F(Harness, ErrorLogsAreCollectedNotShown)
{
    wxLogError("disk %s is full", "A");
    wxLogWarning("only a warning");
    EXPECT_EQ(TakeGuiErrors(), std::vector<std::string>{"disk A is full"});
}

} // namespace
