/*
 * Throws from real button handlers and hands the caught exception to the fault object, which stops
 * the machine and shows a message box. The stop callback counts its calls, and the scripted dialog
 * answer reads the box or fails a second time while it is open.
 */
#include "app/gui/HandlerFault.h"

#include "HandlerFailures.h"

#include "support/gui/GuiTest.h"

#include <wx/button.h>
#include <wx/msgdlg.h>

#include <new>
#include <stdexcept>

namespace {

class HandlerFaultTest : public GuiTest {};

// A button whose handler fails as the given exception would.
void PressFailing(wxWindow* panel, HandlerFault& fault, const std::function<void()>& fail, bool& keptRunning)
{
    auto* button = new wxButton(panel, wxID_ANY, "Go");
    button->Bind(wxEVT_BUTTON, [fail](wxCommandEvent&) { fail(); });
    try {
        GuiAct::Press(*panel, button->GetId());
        // Reached just when Press returns normally, which would leave the fault untested.
        ADD_FAILURE() << "the handler did not throw";
    } catch (...) {
        // OnCaught gets no exception as argument, so it must be called inside the catch block,
        // where the current exception can still be reached.
        keptRunning = fault.OnCaught();
    }
    button->Destroy();
}

} // namespace

TEST_F(HandlerFaultTest, StopsTheMachineAndTellsTheOperatorWhy)
{
    for (const HandlerFailure& c : HandlerFailures()) {
        SCOPED_TRACE(c.what);
        int stops = 0;
        HandlerFault fault([&stops] { ++stops; }, [this] { return Frame(); });
        std::string shown;
        Dialogs().Answer("Unexpected Error", wxID_OK, [&shown](wxDialog& box) {
            // The cast is to a reference, so a box of another type throws instead of giving a null
            // pointer.
            shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        bool keptRunning = false;
        PressFailing(Panel(), fault, c.fail, keptRunning);
        EXPECT_TRUE(keptRunning);
        EXPECT_EQ(stops, 1);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_NE(shown.find("stopped"), std::string::npos) << shown;
    }
}

TEST_F(HandlerFaultTest, AFailureWhileTheReportIsUpStopsAgainWithoutASecondBox)
{
    int stops = 0;
    HandlerFault fault([&stops] { ++stops; });
    bool innerKept = false;
    Dialogs().Answer("Unexpected Error", wxID_OK, [&](wxDialog&) {
        // A timer handler failing while the first box waits for the operator.
        PressFailing(
            Panel(), fault, [] { throw std::runtime_error("again"); }, innerKept);
    });
    bool kept = false;
    // The first failure opens the box, whose answer presses a second failing button before this
    // call returns. That makes two stops but one dialog.
    PressFailing(
        Panel(), fault, [] { throw std::runtime_error("first"); }, kept);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(innerKept);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(Dialogs().Seen().size(), 1u);
}
