// Abort on the progress window of File > Import Drawing: the reading stops,
// nothing is written or loaded, the program before stays and the operator
// reads that the import was aborted.
#include "MenuFrameTest.h"
#include "SquareMachine.h"
#include "foundation/FakeClock.h"
#include "import/gui/ImportJob.h"
#include "interpreter/ErrorTable.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/TextDisplay.h"
#include "parameters/GeneralSettings.h"
#include "parameters/TableFiles.h"
#include "support/TempFolder.h"
#include "widgets/gui/ProgressDialog.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace {

// Runs the frame against a simulated machine. The tables and the sample program are in place
// before OpenFrame, and the simulation takes its time from m_clock.
class ImportAbortTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        // A skip in the base class ends the base SetUp but not this one, so it has to be asked for
        // here.
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
        ASSERT_TRUE(m_folder.Create("import_abort_"));
        for (ParaFile* file : {&GuiSettingsFile, &ParameterTableFile}) {
            const std::string path = m_folder.Path() + (file == &GuiSettingsFile ? "/gui.txt" : "/param.txt");
            // Writing an empty string still creates the file, so Open finds an existing, empty
            // table in the temporary folder.
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        m_path = m_folder.Path() + "/square.nc";
        // The temporary stream closes at the end of the statement, so the program is complete on
        // disk before a test loads it.
        std::ofstream(m_path) << SquareProgram("M2");
        OpenFrame();
        m_frame->AttachSimulation(m_clock);
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        // The probe is set through a static call and holds a reference to a local of the test
        // body, so it must not outlive the test.
        ImportJob::SetReportProbe({});
        MenuFrameTest::TearDown();
    }

    ProgramSession& Session() { return *m_frame->Session(); }
    // Drives the background job by hand: wait for it, handle the pending window events, then run
    // the timer handler. Twenty rounds bound the loop, so a job that never ends fails the
    // assertion instead of hanging. That assertion leaves this helper and not the calling test.
    void WaitForPreview()
    {
        for (int i = 0; i < 20 && Session().Owner().IsBusy(); ++i) {
            Session().WaitForJob();
            FlushGui(m_frame);
            m_frame->OnTimer1();
        }
        ASSERT_FALSE(Session().Owner().IsBusy());
    }
    // Gives the text of the bottom row of the message list, or an empty string while the list has
    // no rows.
    std::string LastMessage()
    {
        auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
        const int n = list->GetItemCount();
        return n > 0 ? list->GetItemText(n - 1).utf8_string() : "";
    }
    // wxWidgets may delete a closed top-level window later than it hides it, so being in the list
    // is not enough and IsShown decides.
    static ProgressDialog* ShownProgress()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<ProgressDialog*>(w); p && p->IsShown())
                return p;
        return nullptr;
    }

    FakeClock m_clock;
    TempFolder m_folder;
    std::string m_path;
};

// A DXF of many lines: its reader reports every 1024 entities; under the
// size at which the plot reader, asked first, reports.
void WriteDxf(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    // 6000 entities pass the mark of 1024 five times, so a report comes well before the end. An
    // entity takes at most 34 bytes, which makes about 200 KB.
    for (int i = 0; i < 6000; ++i)
        out << "0\nLINE\n8\n0\n10\n" << i % 50 << "\n20\n" << i % 40 << "\n11\n" << i % 50 + 1 << "\n21\n5\n";
    out << "0\nENDSEC\n0\nEOF\n";
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
}

// A plot on one line, several times the size at which its reader reports.
void WritePlot(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "IN;SP1;PU0,0;";
    // A command is about 11 bytes long, so 400000 of them come to some 4.5 million bytes, above
    // the 3145728 checked below.
    for (int i = 0; i < 400000; ++i)
        out << "PD" << i % 4000 << "," << i % 3000 << ";";
    out << "PU;";
    ASSERT_GT(std::filesystem::file_size(path), 3u << 20);
}

TEST_F(ImportAbortTest, AbortWhileTheDrawingIsReadKeepsTheProgramBefore)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ASSERT_EQ(Session().Parser().GetFileName(), m_path);
    // The row count is kept to show after each abort that the list still holds the same program.
    const int lines = m_frame->ProgramList().GetItemCount();

    struct Case {
        const char* name;
        void (*write)(const std::string&);
    } cases[] = {{"big.dxf", WriteDxf}, {"big.plt", WritePlot}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawing = m_folder.Path() + "/" + c.name;
        c.write(drawing);

        // The worker waits at the reader's first report (between importers
        // the report says 0) until the test has pressed Abort.
        std::promise<void> release;
        // The probe copies its captures, and a plain future cannot be copied; a shared one can.
        std::shared_future<void> released = release.get_future().share();
        // Set on the worker's side and read by the timer handler, hence atomic.
        std::atomic<bool> held{false};
        ImportJob::SetReportProbe([&held, released](int percent) {
            // A report of 0 returns before the exchange and leaves held untouched. The first other
            // report sets it and waits; later ones find it set and pass.
            if (percent == 0 || held.exchange(true))
                return;
            // The time limit frees the worker even if the release never comes.
            released.wait_for(std::chrono::seconds(60));
        });
        bool pressed = false;
        bool windowDisabled = false;
        std::string shownMessage;
        wxTimer watch;
        // Choose returns after the import has ended, so Abort has to be pressed from a timer that
        // ticks while the progress window is up.
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ProgressDialog* progress = ShownProgress();
            if (pressed || !held.load() || progress == nullptr)
                return;
            // Marked and stopped before the press, so that a further tick cannot press again or
            // set the promise twice, which would throw.
            pressed = true;
            watch.Stop();
            windowDisabled = !m_frame->IsEnabled();
            shownMessage = progress->m_message->GetLabel().utf8_string();
            // Abort is pressed while the reader is still held. Released first, it could finish the
            // drawing before the press.
            GuiAct::Press(*progress, wxWindow::FindWindowByName("ID_BUTTON1", progress)->GetId());
            release.set_value();
        });
        watch.Start(10);
        // The answer to the file dialog must be queued before the menu item opens that dialog.
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(drawing));
        Choose(MainMenuBar::Item::ImportDrawing);
        watch.Stop();
        // Without a press the promise is still unset, and a worker waiting on it has to be let go.
        if (!pressed)
            release.set_value();
        ImportJob::SetReportProbe({});

        ASSERT_TRUE(pressed) << "the import ended before Abort could be pressed";
        EXPECT_EQ(shownMessage, "Reading the drawing...");
        EXPECT_TRUE(windowDisabled) << "the window waits behind the progress";
        EXPECT_EQ(Dialogs().Pending(), 0u);
        // No settings dialog came up (the script would have failed on it) and nothing was written.
        EXPECT_FALSE(std::filesystem::exists(drawing + ".nc"));
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_TRUE(m_frame->IsEnabled());
        EXPECT_EQ(LastMessage(), "Import of " + drawing + " aborted");
        // A job still running is waited for first, so that a program loaded late would show in the
        // checks below.
        WaitForPreview();
        EXPECT_EQ(Session().Parser().GetFileName(), m_path);
        EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: square.nc");
        EXPECT_EQ(m_frame->ProgramList().GetItemCount(), lines);
    }
}

} // namespace
