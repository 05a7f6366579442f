/*
 * Checks the about dialog's fields as constructed, then shows it modally, captures it and closes
 * it with OK.
 */
#include "app/gui/AboutDialog.h"
#include "app/ProgramInfo.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

class AboutDialogTest : public GuiTest {};

TEST_F(AboutDialogTest, ShowsNameAndExactVersionInADisabledField)
{
    AboutDialog about(Frame());
    EXPECT_EQ(about.ProgramName()->GetLabel(), "Dodizor2 CNC Controller");
    EXPECT_EQ(about.VersionField()->GetValue(), "V3.53 17-Apr-2026");
    EXPECT_EQ(about.VersionField()->GetValue(), ProgramInfo::Version);
    EXPECT_FALSE(about.VersionField()->IsEnabled());
    EXPECT_FALSE(about.VersionField()->CanAcceptFocus());

    // Registered before ShowModal, which returns only once the dialog has closed: the action runs
    // while it is open, and its OK becomes the result checked below.
    Dialogs().Expect("About Dodizor2", [](wxDialog& d) {
        const wxImage shot = SaveScreenshot(&d, "app_about_box");
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_EQ(about.ShowModal(), wxID_OK);
}

} // namespace
