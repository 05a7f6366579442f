// The program text display: the new-program header, line ends, colouring by
// token class, style kinds, resizing and files that cannot be read.

#include "widgets/gui/RichTextDisplay.h"
#include "widgets/gui/ProgramRowView.h"

#include "foundation/CallBackHook.h"
#include "foundation/FakeClock.h"
#include "foundation/UiMessageQueue.h"
#include "parameters/GuiParameters.h"
#include "widgets/GcodeTokenizer.h"
#include "widgets/ProgramLoad.h"
#include "widgets/gui/ProgressDialog.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/spinctrl.h>
#include <wx/stc/stc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

namespace {

using ProgramDisplay = GuiTest;

// The display is created on the heap with a parent, which destroys it as wxWidgets does with child
// windows. The tests can therefore drop the pointer.
RichTextDisplay* MakeDisplay(wxWindow* parent)
{
    return new RichTextDisplay(parent, wxID_ANY, wxPoint(0, 0), wxSize(600, 400));
}

// The new program's header lines end with LF, and the caret waits behind the
// start mark, so what is typed first is part of the program.
TEST_F(ProgramDisplay, NewProgramHeaderEndsEachLineWithLfAndTypingStartsBehindTheStartMark)
{
    setenv("TZ", "UTC", 1);
    tzset();
    RichTextDisplay* d = MakeDisplay(Panel());
    // Replaces the clock by a fixed moment; together with the UTC zone this makes the time and
    // date in the header predictable.
    d->SetTimeSource([] { return std::time_t(1709301909); }); // 2024-03-01 14:05:09
    d->LoadFile("", true);
    const wxString expected =
        "(NC-Program created by " + wxTheApp->GetAppDisplayName() + ")\n(created 14:05:09 on 2024-03-01)\n%\n";
    EXPECT_EQ(d->GetText(), expected);
    EXPECT_TRUE(d->IsEditable());
    // AddText inserts at the caret. If the caret stood at the top, the words would land before the
    // header comment and the comparison below would fail.
    d->Control().AddText("G0 X1");
    EXPECT_EQ(d->GetText(), expected + "G0 X1");
    unsetenv("TZ");
    tzset();
}

TEST_F(ProgramDisplay, FilesLoadWithLfAndUnreadableOnesAreNotEditable)
{
    const auto dir = std::filesystem::temp_directory_path() / ("richtext_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes the file at the end of the statement, so the load below sees all
    // of it.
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

    // A folder stands in for a file that exists but cannot be read. Unlike the missing file before
    // it, it must not become an editable empty program, since saving that would write over
    // something that is there.
    d->LoadFile(dir.string(), false);
    EXPECT_FALSE(d->IsEditable());
    EXPECT_FALSE(d->GetReadOnlyReason().empty());
    // The text control itself is locked too, so typing is refused and not merely reported as
    // unwanted.
    EXPECT_TRUE(d->Control().GetReadOnly());
    std::filesystem::remove_all(dir);
}

// A loaded program shows the file's letters, UTF-8 or Latin-1, starts with
// nothing to undo and unchanged; what is typed afterwards can be undone.
TEST_F(ProgramDisplay, LoadedProgramKeepsItsLettersAndStartsWithNothingToUndo)
{
    const auto dir = std::filesystem::temp_directory_path() / ("richtext_undo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string utf8 = "(Fr\xC3\xA4se \xC3\xB8 6 mm)\nN1 G0 X1\n";
    std::ofstream((dir / "u.nc"), std::ios::binary) << utf8;
    std::ofstream((dir / "l.nc"), std::ios::binary) << "(Fr\xE4se)\r\nM30\r\n";
    RichTextDisplay* d = MakeDisplay(Panel());
    // The same control is used across both loads, which is what makes the undo check after the
    // second one meaningful.
    wxStyledTextCtrl& c = d->Control();
    d->LoadFile((dir / "u.nc").string(), false);
    EXPECT_EQ(d->GetText(), wxString::FromUTF8(utf8));
    // Putting text into the control would normally be an undo step of its own. Were it kept, an
    // undo right after loading would empty the program.
    EXPECT_FALSE(c.CanUndo());
    EXPECT_FALSE(c.GetModify());
    c.DocumentEnd();
    c.AddText("M30");
    EXPECT_TRUE(c.GetModify());
    ASSERT_TRUE(c.CanUndo());
    // The typed M30 goes away in one step and the text is the loaded one again, so undo stops at
    // the state after the load.
    c.Undo();
    EXPECT_EQ(d->GetText(), wxString::FromUTF8(utf8));

    d->LoadFile((dir / "l.nc").string(), false);
    EXPECT_EQ(d->GetText(), wxString::FromUTF8("(Fr\xC3\xA4se)\nM30\n"));
    EXPECT_FALSE(c.CanUndo()) << "the earlier program's steps are gone";
    std::filesystem::remove_all(dir);
}

// With the settings a fresh installation has, every token class (axis words
// and numbers among them) stands out from the ground it is drawn on.
TEST_F(ProgramDisplay, EveryTokenClassIsLegibleWithTheDefaultColours)
{
    // The parameters are global, so they are copied here and put back at the end. They are reset
    // before the display is made, so that it takes its styles from the defaults.
    const GuiParameters kept = TheGuiParameters();
    TheGuiParameters() = GuiParameters();
    RichTextDisplay* d = MakeDisplay(Panel());
    wxStyledTextCtrl& c = d->Control();
    for (int style = 0; style < kGcodeStyleCount; ++style) {
        const wxColour fore = c.StyleGetForeground(style), back = c.StyleGetBackground(style);
        // The contrast is the sum of the differences of the three channels, from 0 for equal
        // colours to 765 for black on white. Yellow on white, for instance, gives 0 + 0 + 255 =
        // 255.
        const int contrast = std::abs(fore.Red() - back.Red()) + std::abs(fore.Green() - back.Green()) +
                             std::abs(fore.Blue() - back.Blue());
        EXPECT_GE(contrast, 200) << "style " << style << ": " << fore.GetAsString().utf8_string() << " on "
                                 << back.GetAsString().utf8_string();
    }
    TheGuiParameters() = kept;
}

TEST_F(ProgramDisplay, ColoursEveryTokenClassAndAppliesStyleKinds)
{
    RichTextDisplay* d = MakeDisplay(Panel());
    const wxString program = "%\nO100 (sample)\nN10 G90 G54 T1 M6\nN20 G0 X-1.5 Y2 S9000 M3\n"
                             "N30 G1 Z-1 F300 ; plunge\n/N40 #1 = SQRT[#2] + 4\n"
                             "N50 IF [#<depth> GT 3] THEN GOTO :end\nN60 OUT1 = IN2\nN70 MSG \"done\"\nN80 M30\n";
    d->SetText(program);
    wxStyledTextCtrl& c = d->Control();
    // The control styles text lazily as it is shown. Colouring from 0 to the end (-1) makes the
    // styles available before anything is painted.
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
        // Find gives a character index while the control counts bytes; they agree because the
        // program is plain ASCII. The first occurrence is taken, and the style is read at the
        // token's first character, so X- checks the letter and -1.5 the number.
        const int at = program.Find(t.token);
        ASSERT_NE(at, wxNOT_FOUND) << t.token;
        EXPECT_EQ(c.GetStyleAt(at), int(t.style)) << t.token;
    }

    // Kind 2 bold, kind 0 plain although the font is bold, others leave bold upright.
    for (int kind : {0, 2, 7}) {
        TheGuiParameters().tokenStyles[GuiParameters::StyleFeed] = kind;
        // The styles are read from the parameters again by SetText, so a changed kind has no
        // effect before this call.
        d->SetText(program);
        EXPECT_EQ(c.StyleGetBold(int(GcodeStyle::Feed)), kind != 0) << kind;
        EXPECT_FALSE(c.StyleGetItalic(int(GcodeStyle::Feed))) << kind;
    }

    // A new colour shows with the next SetText.
    TheGuiParameters().colours[GuiParameters::StyleComment] = RgbColour{10, 200, 30};
    d->SetText(program);
    EXPECT_EQ(c.StyleGetForeground(int(GcodeStyle::Comment)), wxColour(10, 200, 30));
    FlushGui(d);
    const wxImage shot = SaveScreenshot(d);
    EXPECT_TRUE(IsPainted(shot, wxRect(60, 20, 300, 200)));
    // Asks the control for the pixel position of the comment, which avoids any assumption about
    // font size or margins.
    const wxPoint comment = d->Control().PointFromPosition(program.Find("(sample)"));
    // Letters cover little of their box, so a small share is enough: 0.03 of 60 * 14 = 840 pixels
    // is about 25.
    EXPECT_GT(ShareNear(shot, wxRect(comment.x, comment.y, 60, 14), wxColour(10, 200, 30), 40), 0.03)
        << "the comment shows in its new colour";
}

TEST_F(ProgramDisplay, ZeroSizeResizeChangesNothing)
{
    RichTextDisplay* d = MakeDisplay(Panel());
    d->SetText("G0 X1\n");
    FlushGui(d);
    const wxSize before = d->Control().GetSize();
    d->SetSize(600, 0);
    // The event is also sent by hand, so the handler meets the zero height whether or not the
    // toolkit delivers one for SetSize. The inner control must keep its size.
    wxSizeEvent e(wxSize(600, 0));
    e.SetEventObject(d);
    d->ProcessWindowEvent(e);
    EXPECT_EQ(d->Control().GetSize(), before);
}

} // namespace

namespace {

TEST_F(ProgramDisplay, AboveTheEditLimitOpensReadOnlyInTheRowView)
{
    const auto dir = std::filesystem::temp_directory_path() / ("richtext_limit_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "big.nc", std::ios::binary);
        for (int i = 1; i <= 5000; ++i)
            out << "N" << i << " G1 X" << i << " (row " << i << ")\r\n";
    }
    RichTextDisplay* d = MakeDisplay(Panel());
    // Set before the load, because the limit decides there whether the 5000 lines go to the editor
    // or to the row view.
    d->SetEditLimit(1000);
    d->LoadFile((dir / "big.nc").string(), false);
    EXPECT_FALSE(d->IsEditable());
    EXPECT_NE(d->GetReadOnlyReason().Find("1000"), wxNOT_FOUND) << "says why";
    EXPECT_EQ(d->GetText(), "") << "the text editor never holds the program";
    ProgramRowView* view = d->RowView();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->GetLineCount(), 5000);
    EXPECT_EQ(view->GetLineText(4321), "N4321 G1 X4321 (row 4321)");

    // The handler is registered before the key is sent, because the dialog opens and closes while
    // that key event is being processed. The new top line can then be checked straight after it.
    Dialogs().Expect("Go to line", [](wxDialog& dialog) {
        // Searches the dialog's windows depth first, since the spin control may sit inside a
        // nested panel. It is a std::function so that the lambda can call itself.
        std::function<wxSpinCtrl*(wxWindow*)> find = [&](wxWindow* w) -> wxSpinCtrl* {
            if (auto* spin = dynamic_cast<wxSpinCtrl*>(w))
                return spin;
            for (wxWindow* child : w->GetChildren())
                if (wxSpinCtrl* found = find(child))
                    return found;
            return nullptr;
        };
        wxSpinCtrl* spin = find(&dialog);
        // The ASSERT leaves just this handler, not the whole test, but it keeps a null pointer
        // from being used.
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
    // Taken from the view, because the number of rows depends on font and window size.
    wxKeyEvent page(wxEVT_KEY_DOWN);
    page.m_keyCode = WXK_PAGEUP;
    page.SetEventObject(view);
    view->ProcessWindowEvent(page);
    EXPECT_EQ(view->GetTopLine(), 4321 - shown);

    // A program within the limit goes back to the editor.
    d->SetText("G0 X1\n");
    // The row view is given up together with the large program, so the pointer taken earlier must
    // not be used from here on.
    EXPECT_EQ(d->RowView(), nullptr);
    EXPECT_TRUE(d->IsEditable());
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Hands finished background jobs to their completions, as the app's drain does.
size_t CompleteJobs(UiMessageQueue& queue)
{
    // The completions run on the calling thread, which is the GUI thread in these tests, so they
    // may touch windows. Messages of other kinds are taken off the queue without effect. The
    // result is what Drain returns.
    return queue.Drain([](UiMessage& m) {
        if (const auto* job = std::get_if<JobFinished>(&m))
            job->Complete();
    });
}

// A worker that reports 40 %, then waits until the test lets it go on.
struct HeldLoad {
    // Two promises make the hand-over exact: reached tells the test that the worker has got to its
    // stop, and release lets the worker go on. Neither side needs to sleep or guess.
    std::promise<void> reached;
    std::promise<void> release;
    int calls = 0;

    RichTextDisplay::Loader Loader()
    {
        // The future is shared because a std::function must be copyable and a plain future is not.
        // get_future may be called once per promise, so Loader() can be used once per object. The
        // lambda keeps this, so the object has to outlive the worker.
        return [this, go = release.get_future().share()](const std::string& path, int limit, CallBackHook* hook) {
            // Just the first load is held; a later one goes straight to the real loader.
            if (calls++ == 0) {
                // The 40 is reported before reached is set, so a test that has woken up can count
                // on it.
                hook->CheckBreak(40);
                reached.set_value();
                go.wait();
                // The second poll comes after the wait and gives an abort made in the meantime a
                // place to take effect before the file is read.
                hook->CheckBreak(50);
            }
            return ProgramLoad::Run(path, limit, hook);
        };
    }
};

// A display bound to a queue of its own whose first load is held at 40 %.
struct HeldDisplay {
    UiMessageQueue queue;
    FakeClock clock;
    HeldLoad held;
    RichTextDisplay* d;

    HeldDisplay(wxWindow* parent, const std::string& path) : d(MakeDisplay(parent))
    {
        // The loader and its queue must be in place before LoadFile, which starts the work.
        d->BindLoader(queue, clock);
        d->SetLoader(held.Loader());
        d->LoadFile(path, false);
        // The constructor returns once the worker stands at 40 %. The tests therefore find the
        // load in the same state every time.
        held.reached.get_future().wait();
    }
};

struct TempDir {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("richtext_load_test-" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(dir); }
    ~TempDir() { std::filesystem::remove_all(dir); }
    // Writes the bytes as they are, closes the file with the end of the statement and returns its
    // full path.
    std::string Write(const char* name, const std::string& bytes) const
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

TEST_F(ProgramDisplay, LoadsOnAWorkerBehindAProgressDialog)
{
    TempDir tmp;
    // The length is given because the text holds zero bytes: 2 for the mark and 2 each for G, 1,
    // CR, LF, M, 3 and 0 make 16. Without it the string would end at the first zero.
    const std::string path = tmp.Write("p.nc", std::string("\xFF\xFEG\0\x31\0\r\0\n\0M\0\x33\0\x30\0", 16));
    HeldDisplay h(Panel(), path);
    RichTextDisplay* d = h.d;
    EXPECT_TRUE(d->IsLoading());
    EXPECT_FALSE(d->IsEditable()) << "nothing to save before the text is there";
    ProgressDialog* progress = d->LoadProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsShown());
    EXPECT_FALSE(Frame()->IsEnabled()) << "the window behind waits for the load";
    // Carries the worker's last reported value over to the gauge, on the GUI thread.
    d->PollLoad();
    EXPECT_EQ(progress->m_gauge->GetValue(), 40);

    // The order matters: waiting before the release would block for good, as the worker waits for
    // it too. After WaitForLoad the finished job is in the queue, and CompleteJobs then brings the
    // text into the display and closes the dialog.
    h.held.release.set_value();
    d->WaitForLoad();
    EXPECT_EQ(CompleteJobs(h.queue), 1u);
    EXPECT_FALSE(d->IsLoading());
    EXPECT_EQ(d->LoadProgress(), nullptr);
    EXPECT_TRUE(Frame()->IsEnabled());
    EXPECT_TRUE(d->IsEditable());
    EXPECT_EQ(d->GetText(), "G1\nM30") << "UTF-16 converted as a whole";
}

TEST_F(ProgramDisplay, AbortedLoadStaysReadOnlyAndANewerLoadWins)
{
    TempDir tmp;
    const std::string first = tmp.Write("a.nc", "G0 X1\n");
    const std::string second = tmp.Write("b.nc", "G0 X2\n");
    struct Case {
        const char* name;
        bool loadAnother;
    } cases[] = {{"abort pressed", false}, {"another file asked for", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldDisplay h(Panel(), first);
        RichTextDisplay* d = h.d;
        if (c.loadAnother) {
            // Asked for while the first load is still held, so it cannot start yet; the first has
            // to end before.
            d->LoadFile(second, false);
        } else {
            wxWindow* abort = wxWindow::FindWindowByName("ID_BUTTON1", d->LoadProgress());
            ASSERT_NE(abort, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, abort->GetId());
            click.SetEventObject(abort);
            abort->ProcessWindowEvent(click);
            // The click and this poll come before the release, so the abort is in place when the
            // worker reaches its second CheckBreak.
            d->PollLoad();
        }
        h.held.release.set_value();
        d->WaitForLoad();
        CompleteJobs(h.queue);
        if (c.loadAnother) {
            // Completing the first job starts the second load, so a second round of waiting and
            // completing is needed before the text is there. The result of the first file must not
            // show up in the display.
            EXPECT_TRUE(d->IsLoading()) << "the second load starts once the first has ended";
            d->WaitForLoad();
            CompleteJobs(h.queue);
            EXPECT_FALSE(d->IsLoading());
            EXPECT_EQ(d->GetText(), "G0 X2\n");
            EXPECT_TRUE(d->IsEditable());
        } else {
            EXPECT_FALSE(d->IsLoading());
            // The editor holds no complete program after an abort, so it stays locked in the
            // control as well.
            EXPECT_FALSE(d->IsEditable()) << "an aborted load must not be saved over the file";
            EXPECT_TRUE(d->Control().GetReadOnly());
            EXPECT_NE(d->GetReadOnlyReason().Find("aborted"), wxNOT_FOUND);
        }
        EXPECT_EQ(d->LoadProgress(), nullptr);
        EXPECT_TRUE(Frame()->IsEnabled());
        // The display works with the queue and clock inside h, which end with this pass of the
        // loop, so it is destroyed before them.
        d->Destroy();
    }
}

TEST_F(ProgramDisplay, RowViewSelectsWithTheMouseCopiesAndScrollsSideways)
{
    TempDir tmp;
    std::string program;
    for (int i = 1; i <= 300; ++i)
        program += "N" + std::to_string(i) + " G1 X" + std::to_string(i) + "\n";
    const std::string path = tmp.Write("big.nc", program);
    // The limit comes from the GUI settings.
    const int savedLimit = TheGuiParameters().editLimitLines;
    // The display takes the limit over when it is made. That is why the global value can be put
    // back before the load, which still goes by 100 and sends the 300 lines to the row view.
    TheGuiParameters().editLimitLines = 100;
    RichTextDisplay* d = MakeDisplay(Panel());
    TheGuiParameters().editLimitLines = savedLimit;
    d->LoadFile(path, false);
    ProgramRowView* view = d->RowView();
    ASSERT_NE(view, nullptr);
    FlushGui(view);

    // Press on line 2 at column 3, drag to line 4 column 2.
    const ProgramRowView::Place start = view->PlaceAt({0, 0});
    EXPECT_EQ(start.line, 1);
    // Finds a pixel for a line and column by trying the client area row by row, so the test needs
    // no font metrics. It gives the topmost, leftmost match in the current scroll position; a
    // place out of view adds a failure and returns (0, 0).
    const auto at = [&](int line, int column) {
        for (int y = 0; y < view->GetClientSize().y; ++y)
            for (int x = 0; x < view->GetClientSize().x; ++x)
                if (view->PlaceAt({x, y}) == ProgramRowView::Place{line, column})
                    return wxPoint(x, y);
        ADD_FAILURE() << "no point for " << line << ":" << column;
        return wxPoint();
    };
    const auto send = [&](wxEventType type, wxPoint p, bool left) {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.SetLeftDown(left);
        e.SetEventObject(view);
        view->ProcessWindowEvent(e);
    };
    send(wxEVT_LEFT_DOWN, at(2, 3), true);
    send(wxEVT_MOTION, at(4, 2), true);
    send(wxEVT_LEFT_UP, at(4, 2), false);
    EXPECT_EQ(view->GetSelectedText(), "G1 X2\nN3 G1 X3\nN4");
    FlushGui(view);
    const wxImage shot = SaveScreenshot(view);
    const RgbColour sel = TheGuiParameters().colours[GuiParameters::SelBackColorN];
    const wxPoint mid = at(3, 4);
    EXPECT_GT(ShareNear(shot, wxRect(mid.x, mid.y, 8, 4), wxColour(sel.r, sel.g, sel.b), 30), 0.2)
        << "the selected rows are marked";

    const auto key = [&](int code, bool control) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetControlDown(control);
        e.SetEventObject(view);
        view->ProcessWindowEvent(e);
    };
    key('A', true);
    const wxString all = view->GetSelectedText();
    EXPECT_TRUE(all.StartsWith("N1 G1 X1\nN2 G1 X2\n"));
    EXPECT_TRUE(all.EndsWith("N300 G1 X300"));
    // 300 lines have 299 breaks between them; the last line is copied without one.
    EXPECT_EQ(all.Freq('\n'), 299);
    key('C', true);
    // The clipboard can be read just between Open and Close, and closing it lets other programs
    // use it again.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText(), all);

    // Sideways: the place under a point moves with the first column shown.
    const ProgramRowView::Place before = view->PlaceAt(at(1, 2));
    key(WXK_RIGHT, false);
    key(WXK_RIGHT, false);
    EXPECT_EQ(view->GetFirstColumn(), 2);
    // at() searches the view as it is now scrolled. Two key presses moved it by two columns, so
    // column 4 stands where column 2 stood before, which the next line checks as 4 - 2.
    EXPECT_EQ(view->PlaceAt(at(1, 4)).column, 4);
    EXPECT_EQ(view->PlaceAt(at(1, 4)).column - 2, before.column);
    for (int i = 0; i < 50; ++i)
        key(WXK_RIGHT, false);
    // The longest line has 12 characters, while the key was pressed 52 times in all, so without a
    // stop the first column would be 52.
    EXPECT_LE(view->GetFirstColumn(), static_cast<int>(strlen("N300 G1 X300"))) << "stops at the longest line";
    key(WXK_HOME, false);
    EXPECT_EQ(view->GetFirstColumn(), 0);
}

} // namespace
