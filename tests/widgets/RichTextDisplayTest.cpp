// The program text display: the new-program header, line ends, colouring by
// token class, style kinds, resizing and files that cannot be read.

#include "widgets/gui/RichTextDisplay.h"
#include "widgets/gui/ProgramRowView.h"

#include "parameters/GuiParameters.h"
#include "widgets/GcodeTokenizer.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stc/stc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using ProgramDisplay = GuiTest;

RichTextDisplay* MakeDisplay(wxWindow* parent)
{
    return new RichTextDisplay(parent, wxID_ANY, wxPoint(0, 0), wxSize(600, 400));
}

TEST_F(ProgramDisplay, NewProgramHeaderEndsEachLineWithALoneCr)
{
    setenv("TZ", "UTC", 1);
    tzset();
    RichTextDisplay* d = MakeDisplay(Panel());
    d->SetTimeSource([] { return std::time_t(1709301909); }); // 2024-03-01 14:05:09
    d->LoadFile("", true);
    const wxString expected =
        "(NC-Program created by " + wxTheApp->GetAppDisplayName() + ")\r(created 14:05:09 on 2024-03-01)\r%\r";
    EXPECT_EQ(d->GetText(), expected);
    EXPECT_TRUE(d->IsEditable());
    unsetenv("TZ");
    tzset();
}

TEST_F(ProgramDisplay, FilesLoadWithLfAndUnreadableOnesAreNotEditable)
{
    const auto dir = std::filesystem::temp_directory_path() / "richtext_test";
    std::filesystem::create_directories(dir);
    std::ofstream((dir / "p.nc"), std::ios::binary) << "N1 G0 X1\r\nN2 M30\r\n";
    RichTextDisplay* d = MakeDisplay(Panel());
    d->LoadFile((dir / "p.nc").string(), false);
    EXPECT_EQ(d->GetText(), "N1 G0 X1\nN2 M30\n");
    d->Control().DocumentEnd();
    d->Control().NewLine();
    EXPECT_TRUE(d->GetText().EndsWith("M30\n\n")) << "typed lines end with LF";

    d->LoadFile((dir / "missing.nc").string(), false);
    EXPECT_EQ(d->GetText(), "");
    EXPECT_TRUE(d->IsEditable()) << "a missing file is a new, empty program";

    d->LoadFile(dir.string(), false);
    EXPECT_FALSE(d->IsEditable());
    EXPECT_FALSE(d->GetReadOnlyReason().empty());
    EXPECT_TRUE(d->Control().GetReadOnly());
    std::filesystem::remove_all(dir);
}

TEST_F(ProgramDisplay, ColoursEveryTokenClassAndAppliesStyleKinds)
{
    RichTextDisplay* d = MakeDisplay(Panel());
    const wxString program = "%\nO100 (sample)\nN10 G90 G54 T1 M6\nN20 G0 X-1.5 Y2 S9000 M3\n"
                             "N30 G1 Z-1 F300 ; plunge\n/N40 #1 = SQRT[#2] + 4\n"
                             "N50 IF [#<depth> GT 3] THEN GOTO :end\nN60 OUT1 = IN2\nN70 MSG \"done\"\nN80 M30\n";
    d->SetText(program);
    wxStyledTextCtrl& c = d->Control();
    c.Colourise(0, -1);
    struct {
        const char* token;
        GcodeStyle style;
    } cases[] = {
        {"(sample)", GcodeStyle::Comment},  {"N10", GcodeStyle::LineNr},    {"G90", GcodeStyle::NonMovingG},
        {"G0 ", GcodeStyle::MovingG},       {"-1.5", GcodeStyle::Number},   {"X-", GcodeStyle::Coord},
        {"F300", GcodeStyle::Feed},         {"S9000", GcodeStyle::Spindle}, {"T1", GcodeStyle::Tool},
        {"M30", GcodeStyle::ControlM},      {"SQRT", GcodeStyle::Keyword2}, {"THEN", GcodeStyle::Keyword1},
        {"#<depth>", GcodeStyle::Variable}, {"IN2", GcodeStyle::Input},     {"OUT1", GcodeStyle::Output},
        {"\"done\"", GcodeStyle::String},   {":end", GcodeStyle::Label},    {"%", GcodeStyle::Special},
    };
    for (const auto& t : cases) {
        const int at = program.Find(t.token);
        ASSERT_NE(at, wxNOT_FOUND) << t.token;
        EXPECT_EQ(c.GetStyleAt(at), int(t.style)) << t.token;
    }

    // Kind 2 bold, kind 0 plain although the font is bold, others leave bold upright.
    const int saved = TheGuiParameters.tokenStyles[GuiParameters::StyleFeed];
    for (int kind : {0, 2, 7}) {
        TheGuiParameters.tokenStyles[GuiParameters::StyleFeed] = kind;
        d->SetText(program);
        EXPECT_EQ(c.StyleGetBold(int(GcodeStyle::Feed)), kind != 0) << kind;
        EXPECT_FALSE(c.StyleGetItalic(int(GcodeStyle::Feed))) << kind;
    }
    TheGuiParameters.tokenStyles[GuiParameters::StyleFeed] = saved;

    // A new colour shows with the next SetText.
    const RgbColour old = TheGuiParameters.colours[GuiParameters::StyleComment];
    TheGuiParameters.colours[GuiParameters::StyleComment] = RgbColour{10, 200, 30};
    d->SetText(program);
    EXPECT_EQ(c.StyleGetForeground(int(GcodeStyle::Comment)), wxColour(10, 200, 30));
    FlushGui(d);
    const wxImage shot = SaveScreenshot(d);
    EXPECT_TRUE(IsPainted(shot, wxRect(60, 20, 300, 200)));
    const wxPoint comment = d->Control().PointFromPosition(program.Find("(sample)"));
    EXPECT_GT(ShareNear(shot, wxRect(comment.x, comment.y, 60, 14), wxColour(10, 200, 30), 40), 0.03)
        << "the comment shows in its new colour";
    TheGuiParameters.colours[GuiParameters::StyleComment] = old;
}

TEST_F(ProgramDisplay, ZeroSizeResizeChangesNothing)
{
    RichTextDisplay* d = MakeDisplay(Panel());
    d->SetText("G0 X1\n");
    FlushGui(d);
    const wxSize before = d->Control().GetSize();
    d->SetSize(600, 0);
    wxSizeEvent e(wxSize(600, 0));
    e.SetEventObject(d);
    d->ProcessWindowEvent(e);
    EXPECT_EQ(d->Control().GetSize(), before);
}

} // namespace

namespace {

TEST_F(ProgramDisplay, AboveTheEditLimitOpensReadOnlyInTheRowView)
{
    const auto dir = std::filesystem::temp_directory_path() / "richtext_limit_test";
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "big.nc", std::ios::binary);
        for (int i = 1; i <= 5000; ++i)
            out << "N" << i << " G1 X" << i << " (row " << i << ")\r\n";
    }
    RichTextDisplay* d = MakeDisplay(Panel());
    d->SetEditLimit(1000);
    d->LoadFile((dir / "big.nc").string(), false);
    EXPECT_FALSE(d->IsEditable());
    EXPECT_NE(d->GetReadOnlyReason().Find("1000"), wxNOT_FOUND) << "says why";
    EXPECT_EQ(d->GetText(), "") << "the text editor never holds the program";
    ProgramRowView* view = d->RowView();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->GetLineCount(), 5000);
    EXPECT_EQ(view->GetLineText(4321), "N4321 G1 X4321 (row 4321)");

    Dialogs().Expect("Go to line", [](wxDialog& dialog) {
        std::function<wxSpinCtrl*(wxWindow*)> find = [&](wxWindow* w) -> wxSpinCtrl* {
            if (auto* spin = dynamic_cast<wxSpinCtrl*>(w))
                return spin;
            for (wxWindow* child : w->GetChildren())
                if (wxSpinCtrl* found = find(child))
                    return found;
            return nullptr;
        };
        wxSpinCtrl* spin = find(&dialog);
        ASSERT_NE(spin, nullptr);
        spin->SetValue(4321);
        GuiAct::Press(dialog, wxID_OK);
    });
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'G';
    key.SetControlDown(true);
    key.SetEventObject(view);
    view->ProcessWindowEvent(key);
    EXPECT_EQ(view->GetTopLine(), 4321);
    FlushGui(view);
    const wxImage shot = SaveScreenshot(view);
    EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), 16))) << "the line is painted at the top";

    // Paging moves by a screen of rows.
    const int shown = view->GetRowsShown();
    wxKeyEvent page(wxEVT_KEY_DOWN);
    page.m_keyCode = WXK_PAGEUP;
    page.SetEventObject(view);
    view->ProcessWindowEvent(page);
    EXPECT_EQ(view->GetTopLine(), 4321 - shown);

    // A program within the limit goes back to the editor.
    d->SetText("G0 X1\n");
    EXPECT_EQ(d->RowView(), nullptr);
    EXPECT_TRUE(d->IsEditable());
    std::filesystem::remove_all(dir);
}

} // namespace
