/*
 * Runs ProgramSession against a real simulation worker, with a fake clock and a view that records
 * what it is shown. Load and RebuildToolpath start a job on a worker thread; the test thread plays
 * the window's timer by calling Poll, which takes a finished job, updates view and start state,
 * and may begin the next job. A start or an MDI line goes to the simulation, which moves only
 * while the fake clock is advanced. So a job needs FinishJob and a run needs RunToEnd before its
 * results can be read.
 */
#include "mainwindow/ProgramSession.h"
#include "mainwindow/ActionRights.h"

#include "HeldAtFirstLineReport.h"
#include "SquareMachine.h"
#include "app/AppContext.h"
#include "foundation/FakeClock.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/TextControl.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramView.h"
#include "mainwindow/ReadyCheck.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"
#include "support/TempFolder.h"
#include "toolpath/Preview.h"
#include "toolpath/PreviewRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records what the session shows.
class RecordingView : public ProgramView {
public:
    // Keeps the bare pointer, which the tests compare to tell whether the shown text was swapped;
    // the text itself stays the session's.
    void ShowText(const TextControl* t) override
    {
        text = t;
        ++textCalls;
    }
    void SetListMode(int m) override { mode = m; }
    void SelectLine(int line) override { selected.push_back(line); }
    void MarkErrorLine(int line, int, int) override { errorLine = line; }
    void ShowPreview(std::unique_ptr<Preview> p) override
    {
        preview = std::move(p);
        ++previews;
    }
    void ResetTrail() override {}
    void ShowProgramName(const std::string& path) override { names.push_back(path); }
    void ShowProgress(int, int count, long long estimate) override
    {
        lineCount = count;
        estimateShown = estimate;
    }
    void Print(const std::string& t) override { messages.push_back(t); }
    void ClearMessages() override { messages.clear(); }
    void ReleaseStart() override { ++releases; }
    // Returning false reports a pressed Abort. Recording title and total here lets a test see what
    // one Poll displayed.
    bool ShowJobProgress(const std::string& title, int position, int total) override
    {
        progressTitle = title;
        progressTotal = total;
        (void)position;
        progressShown = true;
        return !pressAbort;
    }
    // A press counts only while the progress is shown, as a button in a hidden dialog cannot be
    // pressed.
    bool JobProgressAborted() const override { return progressShown && pressAbort; }
    // Counts each call, shown or not, so tests compare with the count taken before.
    void HideJobProgress() override
    {
        ++progressHidden;
        progressShown = false;
    }

    const TextControl* text = nullptr;
    int textCalls = 0;
    int mode = 0;
    std::vector<int> selected;
    int errorLine = 0;
    std::unique_ptr<Preview> preview;
    int previews = 0;
    std::vector<std::string> names;
    // Starts at -1, so a shown count of 0 after Close can be told from none shown.
    int lineCount = -1;
    long long estimateShown = -1;
    std::vector<std::string> messages;
    int releases = 0;
    std::string progressTitle;
    int progressTotal = 0;
    bool pressAbort = false;
    bool progressShown = false;
    int progressHidden = 0;
};

// A preview that holds its worker at the first move until the test lets it
// go, so the test sees a job in progress.
class GatedRecorder : public PreviewRecorder {
public:
    GatedRecorder() : PreviewRecorder(PreviewSettings{}, ToolEntries(), nullptr) {}
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override
    {
        // exchange returns false for the first move alone, so the worker stops there once and runs
        // freely after the release. The flag is atomic because the recorder is made on one thread
        // and used on another.
        if (!m_passed.exchange(true))
            gate.Hold();
        PreviewRecorder::AddLine(target, feed, rapid, until, explicitC);
    }
    Gate gate;

private:
    std::atomic<bool> m_passed{false};
};

// Makes the pending-command query callable from the fixture, which must know when a command waits
// in the mailbox before it moves the clock.
class TestSim : public Simulation {
public:
    using Simulation::Simulation;
    bool CommandWaiting() { return HasCommand(); }
};

// M30 rewinds after the end, so a finished run of this program leaves Ready; with M2 it leaves
// Completed. The helper that stops on the first cut loads the M2 form.
const std::string Square = SquareProgram("M30");

// Wires one session to one simulation. m_session is declared last because it is built from the
// members above it, and its factory reads m_gate and m_previewSettings whenever a job needs a
// recorder. TearDown checks the simulation while all of them still exist.
class ProgramSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ErrorTable::Register();
        UseThreeAxisMachine(m_context);
        ASSERT_TRUE(m_folder.Create("session"));
        m_state.SetModeBits(0);
        // State, queue and runner are set before the thread starts, so the worker finds them
        // complete on its first tick.
        m_sim.SetMachineState(&m_state);
        m_sim.SetMessageQueue(&m_queue);
        m_sim.SetRunner(&m_session.Runner());
        ASSERT_TRUE(m_sim.StartThread());
    }
    void TearDown() override { FailIfLeftRunning(m_sim, m_clock); }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder.Path() + "/" + name;
        // The temporary stream closes with its statement, so the file is complete before a load
        // opens it. Writing an existing name replaces its text.
        std::ofstream(path) << text;
        return path;
    }

    // Finishes the worker job the session started.
    void FinishJob()
    {
        // Waiting ends the worker's part only; the session stays busy until Poll takes the result.
        // That Poll may start a remembered job, so one call finishes one job.
        m_session.WaitForJob();
        m_session.Poll();
    }
    void LoadSquare()
    {
        ASSERT_TRUE(m_session.Load(Write("square.nc", Square)));
        FinishJob();
        // An ASSERT in a helper leaves just the helper, so the test goes on after such a failure.
        ASSERT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
    }
    // Loads the square ending with M2, starts it and stops it on its first cut.
    void StopOnTheFirstCut()
    {
        ASSERT_TRUE(m_session.Load(Write("square.nc", SquareProgram("M2"))));
        FinishJob();
        ASSERT_TRUE(m_session.Start());
        m_clock.RunUntil([&] { return Position()[0] > 5.0; });
        // Stop waits for a tick of the simulation, and called directly it would wait for a clock
        // that nobody moves.
        WhileTimePasses([&] { m_session.Stop(); });
        RunToEnd();
    }
    // Lets simulated time pass until the run has ended and the tick saw it.
    void RunToEnd()
    {
        // The simulation going idle is not enough: the session sees the end in Poll, which also
        // sends the next queued MDI line.
        m_clock.RunUntil([&] { return !m_sim.IsBusy(); });
        m_session.Poll();
    }
    // A command that waits for the worker's next tick, while time passes.
    void WhileTimePasses(const std::function<void()>& command)
    {
        std::atomic<bool> done{false};
        // The command blocks on its own thread while this one moves the clock. It sets done last,
        // so the wait below ends only after the command has returned.
        std::thread t([&] {
            command();
            done = true;
        });
        // Time stands still until the command waits in the worker's mailbox.
        while (!done && !m_sim.CommandWaiting())
            std::this_thread::yield();
        // From here the clock moves, with the command already posted or finished, so how the
        // threads were scheduled does not shift the simulated time at which it arrives.
        m_clock.RunUntil([&] { return done.load(); });
        t.join();
    }
    AxisVector Position() const { return m_sim.GetActualPosition(); }

    AppContext m_context;
    TempFolder m_folder;
    FakeClock m_clock;
    UiMessageQueue m_queue;
    RecordingView m_view;
    MachineState m_state{"SessionTest"};
    // Has no button handler, so tests read flags and line from it directly.
    PrgExecState m_exec{nullptr};
    TestSim m_sim{nullptr, m_clock};
    // The recorder of the next job when set (the session owns it then).
    std::unique_ptr<GatedRecorder> m_gate;
    PreviewSettings m_previewSettings;
    // The simulation is passed twice, as Rebind takes its machine twice too. The factory gives
    // m_gate away once: exchange leaves it null, so the job after a gated one gets an ordinary
    // recorder with the settings of that moment.
    ProgramSession m_session{m_sim,
                             m_sim,
                             m_state,
                             m_exec,
                             m_queue,
                             m_view,
                             [this]() -> std::unique_ptr<PreviewRecorder> {
                                 if (m_gate != nullptr)
                                     return std::exchange(m_gate, nullptr);
                                 return std::make_unique<PreviewRecorder>(m_previewSettings, ToolEntries(), nullptr);
                             },
                             m_clock};
};

TEST_F(ProgramSessionTest, LoadShowsTextPreviewAndEstimate)
{
    const std::string path = Write("square.nc", Square);
    // Load returning true means the job has begun. The view still shows nothing, because names,
    // text and preview are handed over by the Poll inside FinishJob.
    ASSERT_TRUE(m_session.Load(path));
    EXPECT_TRUE(m_session.Owner().IsBusy());
    EXPECT_TRUE(m_view.names.empty()) << "title and list change once the program is complete";
    FinishJob();
    EXPECT_FALSE(m_session.Owner().IsBusy());
    EXPECT_EQ(m_view.names, std::vector<std::string>{path});
    ASSERT_NE(m_view.text, nullptr);
    EXPECT_EQ(m_view.text->GetLine(4), "G1 X20 F1200");
    EXPECT_EQ(m_session.GetLineCount(), 9);
    EXPECT_EQ(m_view.lineCount, 9);
    ASSERT_NE(m_view.preview, nullptr);
    // 80 mm at 20 mm/s plus the rapids: the whole program, in whole seconds.
    EXPECT_GE(m_session.GetEstimatedSeconds(), 4);
    EXPECT_LE(m_session.GetEstimatedSeconds(), 5);
    EXPECT_EQ(m_view.estimateShown, m_session.GetEstimatedSeconds());
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
}

// A preview cut by its line limit says so; a whole one says nothing.
TEST_F(ProgramSessionTest, APreviewCutByItsLimitSaysSo)
{
    // The square has 9 lines: a limit of 1000000 keeps them all and is silent, a limit of 4 must
    // bring the message.
    for (const int limit : {1000000, 4}) {
        m_previewSettings.previewMaxLines = limit;
        m_view.messages.clear();
        LoadSquare();
        const bool told = std::any_of(m_view.messages.begin(), m_view.messages.end(), [](const std::string& m) {
            return m.find("The preview leaves out part of the program's 9 lines") != std::string::npos;
        });
        EXPECT_EQ(told, limit < 9) << limit;
    }
}

TEST_F(ProgramSessionTest, UnreadableFileKeepsTheCurrentProgram)
{
    LoadSquare();
    const std::string loaded = m_session.Parser().GetFileName();
    // A missing file and a folder given as a file both fail inside Load, before a job begins, so
    // there is nothing to finish.
    for (const std::string& bad : {m_folder.Path() + "/missing.nc", m_folder.Path()}) {
        EXPECT_FALSE(m_session.Load(bad)) << bad;
        EXPECT_FALSE(m_session.Owner().IsBusy());
        EXPECT_EQ(m_session.Parser().GetFileName(), loaded);
        EXPECT_EQ(m_view.names.size(), 1u) << "title and status keep the loaded program";
        ASSERT_FALSE(m_view.messages.empty());
        EXPECT_NE(m_view.messages.back().find(bad), std::string::npos);
        EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
    }
    EXPECT_FALSE(m_session.Load(""));
}

TEST_F(ProgramSessionTest, CloseLeavesNothingToStartAndIsRefusedDuringAJob)
{
    LoadSquare();
    m_session.RebuildToolpath();
    ASSERT_TRUE(m_session.Owner().IsBusy());
    EXPECT_FALSE(m_session.Close());
    EXPECT_EQ(m_view.messages.back(), ParserOwner::RefusalText(ParserOwner::Job::Rebuild));
    FinishJob();
    EXPECT_EQ(m_session.Parser().GetFileName(), m_folder.Path() + "/square.nc");

    // Puts something in the message list, so that the empty list below proves Close cleared it.
    m_view.messages.push_back("from the program");
    ASSERT_TRUE(m_session.Close());
    EXPECT_EQ(m_session.Parser().GetFileName(), "");
    EXPECT_EQ(m_view.text, nullptr);
    EXPECT_EQ(m_view.names.back(), "");
    EXPECT_TRUE(m_view.messages.empty());
    EXPECT_EQ(m_view.lineCount, 0);
    EXPECT_EQ(m_session.GetEstimatedSeconds(), 0);
    // Close hands over an empty preview of zero time, not a null one.
    ASSERT_NE(m_view.preview, nullptr);
    EXPECT_EQ(m_view.preview->totalTime, 0.0);
    EXPECT_EQ(m_exec.GetFlags(), 0);
    EXPECT_FALSE(m_session.Start());
    EXPECT_FALSE(m_sim.IsBusy());
}

// Counts the lines of file 1 from its first and last line number, both included, so a range of 1
// to 3000 gives 3000; without a range it is 0.
int LineCountOfText(const TextControl& text)
{
    int first = 0, last = 0;
    return text.GetFileRange(1, first, last) ? last - first + 1 : 0;
}

std::string Lines(int n)
{
    std::string text = "%\n";
    for (int i = 1; i < n; ++i)
        text += "G1 X" + std::to_string(i % 50) + " F3000\n";
    return text;
}

TEST_F(ProgramSessionTest, AnAbortedLoadKeepsTheProgramBefore)
{
    LoadSquare();
    const TextControl* shown = m_view.text;
    // Taken at the load's first report on the lines, or after the load has
    // ended but before the tick took its end.
    for (const bool afterTheEnd : {false, true}) {
        SCOPED_TRACE(afterTheEnd ? "after the end" : "at the first report");
        {
            // The held worker makes the moment of the abort certain. In the second pass it is let
            // go and has ended, but no Poll has run since, so the abort must still beat a finished
            // load.
            HeldAtFirstLineReport held(m_session);
            ASSERT_TRUE(m_session.Load(Write("big.nc", Lines(5000))));
            ASSERT_TRUE(held.AwaitHeld());
            if (afterTheEnd) {
                held.gate.Release();
                m_session.WaitForJob();
            }
            m_session.AbortJob();
        }
        FinishJob();
        EXPECT_FALSE(m_session.Owner().IsBusy());
        EXPECT_EQ(m_session.Parser().GetFileName(), m_folder.Path() + "/square.nc");
        EXPECT_EQ(m_view.names.size(), 1u) << "title and status keep the program";
        EXPECT_EQ(m_view.text, shown);
        EXPECT_EQ(m_view.text->GetLine(4), "G1 X20 F1200") << "its text is whole";
        EXPECT_EQ(m_session.GetLineCount(), 9);
        EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
        ASSERT_FALSE(m_view.messages.empty());
        EXPECT_NE(m_view.messages.back().find("aborted"), std::string::npos) << m_view.messages.back();
    }
    // A start proves that the parser, not just the view, still holds the square: its end at Z5 is
    // checked next.
    ASSERT_TRUE(m_session.Start()) << "the program before still runs";
    RunToEnd();
    EXPECT_NEAR(Position()[2], 5.0, 1e-6);
}

// The load's check of the text runs beside the preview. Its notice is shown
// with the program; a load aborted while the check still reads ends only
// once the check has ended, and leaves the program before.
TEST_F(ProgramSessionTest, TheLoadCheckEndsBeforeItsLoadDoes)
{
    LoadSquare();
    Gate checkGate;
    std::atomic<bool> holdCheck{false};
    std::atomic<bool> checkEnded{false};
    ProgramSession::Prompts prompts;
    // Called beside the worker's preview, hence the atomics it shares with the test thread.
    // checkEnded is set as its last step before the result is built, which lets the test tell a
    // check that was waited for from one left running.
    prompts.checkLoaded = [&](const std::string&, const TextControl& text) {
        if (holdCheck)
            checkGate.Hold();
        // Still the loaded text, whole, after the preview has ended.
        std::string line = text.GetLine(2).value_or("(none)");
        checkEnded = true;
        return "checked " + std::to_string(LineCountOfText(text)) + " lines, line 2 " + line;
    };
    m_session.SetPrompts(prompts);

    ASSERT_TRUE(m_session.Load(Write("lines.nc", Lines(3000))));
    FinishJob();
    EXPECT_EQ(m_session.GetLineCount(), 3000);
    EXPECT_NE(std::find(m_view.messages.begin(), m_view.messages.end(), "checked 3000 lines, line 2 G1 X1 F3000"),
              m_view.messages.end());

    holdCheck = true;
    checkEnded = false;
    ASSERT_TRUE(m_session.Load(Write("big.nc", Lines(5000))));
    // The check is held, then the abort is asked, then the gate opens. Were the load to end
    // without waiting for the check, its text could be replaced under the reader and checkEnded
    // could still be false.
    checkGate.AwaitHeld();
    m_session.AbortJob();
    checkGate.Release();
    FinishJob();
    EXPECT_TRUE(checkEnded);
    EXPECT_EQ(m_session.Parser().GetFileName(), m_folder.Path() + "/lines.nc");
    EXPECT_EQ(m_session.GetLineCount(), 3000);
    ASSERT_FALSE(m_view.messages.empty());
    EXPECT_NE(m_view.messages.back().find("aborted"), std::string::npos) << m_view.messages.back();
}

TEST_F(ProgramSessionTest, LargeProgramsShowTheirProgressWithAbort)
{
    struct Row {
        int lines;
        bool dialog;
    };
    // The dialog begins above 2000 lines, so 2000 and 2001 are the two sides of the limit.
    for (const Row r : {Row{2000, false}, Row{2001, true}}) {
        SCOPED_TRACE(r.lines);
        m_view.progressTotal = 0;
        ASSERT_TRUE(m_session.Load(Write("lines.nc", Lines(r.lines))));
        FinishJob();
        EXPECT_EQ(m_session.GetLineCount(), r.lines);
        EXPECT_EQ(m_session.Progress().WantsDialog(), r.dialog);
    }

    // While the preview is built the tick shows its progress; Abort ends it
    // and the program loaded before stays.
    LoadSquare();
    m_gate = std::make_unique<GatedRecorder>();
    // Taken before Load, since the factory moves the recorder into the session. The pointer is
    // good until the job gives its recorder up, so it is not used after FinishJob.
    GatedRecorder* gate = m_gate.get();
    ASSERT_TRUE(m_session.Load(Write("big.nc", Lines(3000))));
    gate->gate.AwaitHeld();
    // With the worker held, one Poll shows the progress, gets false back and notes the abort; the
    // worker meets it only after the release.
    m_view.pressAbort = true;
    m_session.Poll();
    EXPECT_EQ(m_view.progressTitle, "Building toolpath...");
    EXPECT_EQ(m_view.progressTotal, 3000);
    EXPECT_TRUE(m_session.Progress().AbortRequested());
    const int hidden = m_view.progressHidden;
    gate->gate.Release();
    FinishJob();
    // Exactly one hide since the abort, so the dialog neither stays up nor closes twice.
    EXPECT_EQ(m_view.progressHidden, hidden + 1);
    EXPECT_EQ(m_session.Parser().GetFileName(), m_folder.Path() + "/square.nc");
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
}

// The view gets a preview only once it is recorded whole: while the worker
// records, it keeps showing the one before.
TEST_F(ProgramSessionTest, TheViewGetsOnlyAWholePreview)
{
    const std::string big = Write("big.nc", Lines(3000));
    ASSERT_TRUE(m_session.Load(big));
    FinishJob();
    ASSERT_NE(m_view.preview, nullptr);
    // The reference for a whole preview. The same file is loaded again below, so equal segments
    // and time show that nothing was lost by the Poll in the middle of recording.
    const size_t whole = m_view.preview->SegmentCount();
    const double wholeTime = m_view.preview->totalTime;
    ASSERT_GT(whole, 0u);

    // Puts the square's preview in the view, so the one kept while recording differs from the one
    // awaited.
    LoadSquare();
    const Preview* before = m_view.preview.get();
    const int shown = m_view.previews;
    m_gate = std::make_unique<GatedRecorder>();
    GatedRecorder* gate = m_gate.get();
    ASSERT_TRUE(m_session.Load(big));
    gate->gate.AwaitHeld();
    m_session.Poll();
    EXPECT_EQ(m_view.previews, shown) << "nothing handed over while recording";
    EXPECT_EQ(m_view.preview.get(), before);
    gate->gate.Release();
    FinishJob();
    EXPECT_EQ(m_view.previews, shown + 1);
    ASSERT_NE(m_view.preview, nullptr);
    EXPECT_EQ(m_view.preview->SegmentCount(), whole);
    EXPECT_DOUBLE_EQ(m_view.preview->totalTime, wholeTime);
}

// Above 2000 lines the preview reports its progress every 1000 lines; its
// estimate is still the whole program's, which the run then takes, to the
// simulation's tick. The estimate is shown in whole seconds (truncated) and
// the run's time with one decimal, so the shown time lies within
// [estimate, estimate + 1 s] give or take the last digit.
TEST_F(ProgramSessionTest, TheEstimateOfA2999LineProgramIsTheTimeItsRunTakes)
{
    // A 10 mm square with one side a half circle: cuts, an arc and a rapid.
    const char* const cycle[] = {"G1 X10 Y0 F3000", "G2 X10 Y10 I0 J5 F2400", "G0 X0 Y10", "G1 X0 Y0 F1800"};
    std::string text = "%\n";
    // 2997 moves plus the % and M2 make 2999 lines. 2997 is 749 rounds of four and one move more,
    // so the program ends at X10 Y0.
    for (int i = 0; i < 2997; ++i)
        text += std::string(cycle[i % 4]) + "\n";
    text += "M2\n";
    ASSERT_TRUE(m_session.Load(Write("estimate.nc", text)));
    FinishJob();
    ASSERT_EQ(m_session.GetLineCount(), 2999);
    ASSERT_TRUE(m_session.Progress().WantsDialog()) << "the progress reports are part of what is checked";
    ASSERT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
    const long long estimate = m_session.GetEstimatedSeconds();
    EXPECT_EQ(m_view.estimateShown, estimate);
    // About 750 rounds of 1 s; an estimate scaled by 2999/2000 would be half as long again.
    EXPECT_GT(estimate, 400);

    ASSERT_NE(m_view.preview, nullptr);
    const double previewSeconds = m_view.preview->totalTime;

    ASSERT_TRUE(m_session.Start());
    RunToEnd();
    ASSERT_EQ(m_exec.GetFlags(), PrgExecState::Completed);
    // Taken from the fake clock, so this is simulated time and does not depend on how fast the
    // test runs.
    const double runSeconds = static_cast<double>(m_clock.NowMicros() - m_session.GetStartMicros()) / 1e6;
    // The simulation moves in ticks: its run ends on the tick after the last move.
    EXPECT_NEAR(runSeconds, previewSeconds, 2 * Simulation::TickSeconds);
    int hours = -1, minutes = -1, seconds = -1;
    const std::string& completion = m_session.GetCompletionText();
    const size_t elapsed = completion.find("Elapsed time: ");
    ASSERT_NE(elapsed, std::string::npos) << completion;
    // %d stops at the decimal point, so a text of 0:12:30.4 gives 0, 12 and 30, and ran becomes
    // 750 whole seconds. Both numbers are cut down to seconds, so the shown time may be one above
    // the estimate.
    ASSERT_EQ(std::sscanf(completion.c_str() + elapsed, "Elapsed time: %d:%d:%d", &hours, &minutes, &seconds), 3)
        << completion;
    const int ran = hours * 3600 + minutes * 60 + seconds;
    EXPECT_GE(ran, estimate);
    EXPECT_LE(ran, estimate + 1);
}

TEST_F(ProgramSessionTest, AnAbortedRebuildLeavesTheStartDisabled)
{
    ASSERT_TRUE(m_session.Load(Write("big.nc", Lines(3000))));
    FinishJob();
    ASSERT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
    {
        HeldAtFirstLineReport held(m_session);
        m_session.RebuildToolpath();
        ASSERT_TRUE(held.AwaitHeld());
        // Unlike an aborted load, which leaves the earlier program ready, an aborted rebuild
        // leaves the same program with no finished check, so its flags go to 0 until it is loaded
        // again.
        m_session.AbortJob();
    }
    FinishJob();
    EXPECT_FALSE(m_session.Owner().IsBusy());
    EXPECT_EQ(m_exec.GetFlags(), 0) << "an unchecked program does not start";
    EXPECT_EQ(m_session.Parser().GetFileName(), m_folder.Path() + "/big.nc");
    ASSERT_FALSE(m_view.messages.empty());
    EXPECT_NE(m_view.messages.back().find("user break"), std::string::npos) << m_view.messages.back();
    ASSERT_TRUE(m_session.Load(m_folder.Path() + "/big.nc"));
    FinishJob();
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready) << "loaded again, it starts";
}

// A conversion that reports its first lines, then holds the worker until the
// test lets it go; the GUI thread turns meanwhile.
struct HeldConversion {
    // started carries the worker's thread id out, release lets it go on. released is made from
    // release and so must be declared after it.
    std::promise<std::thread::id> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};

    // The conversion keeps a pointer to this object, which must outlive the load. It also runs
    // once only, because a promise takes one value and a second set_value would throw.
    ProgramSession::Conversion Make(std::string result, long total, std::string failure = {})
    {
        return [this, result, total, failure](const ProgramSession::ConversionProgress& progress) {
            ++calls;
            progress(0, total);
            progress(total / 2, total);
            started.set_value(std::this_thread::get_id());
            released.wait();
            progress(total, total); // raises an abort asked for meanwhile
            if (!failure.empty())
                throw std::runtime_error(failure);
            return result;
        };
    }
};

TEST_F(ProgramSessionTest, TheConversionRunsOnTheLoadWorkerAndItsCopyLoads)
{
    LoadSquare();
    const std::string path = Write("cam.nc", "%\nG1 X1 F25\n");
    const std::string converted = Write("cam.nc.converted", "%\nG1 X1 F1500\n");
    HeldConversion held;
    std::vector<std::string> asked;
    ProgramSession::Prompts prompts;
    prompts.preFilter = [&](const std::string& p) {
        asked.push_back(p);
        return held.Make(converted, 5000);
    };
    m_session.SetPrompts(prompts);
    ASSERT_TRUE(m_session.Load(path));
    EXPECT_EQ(asked, std::vector<std::string>{path}) << "asked before the load starts";
    auto started = held.started.get_future();
    // A real-time limit: a conversion that never starts fails the test after 30 seconds instead of
    // hanging it.
    ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_NE(started.get(), std::this_thread::get_id()) << "converted on the worker";
    // These ticks come while the worker is held. They may show progress, taken from the 5000 the
    // conversion reported, but must neither end the job nor swap the program.
    for (int tick = 0; tick < 3; ++tick)
        m_session.Poll();
    EXPECT_TRUE(m_session.Owner().IsBusy());
    EXPECT_EQ(m_view.progressTotal, 5000) << "the load's progress covers the conversion";
    EXPECT_EQ(m_view.names.size(), 1u) << "nothing swapped in while converting";
    held.release.set_value();
    FinishJob();
    EXPECT_EQ(held.calls, 1);
    EXPECT_EQ(m_view.names, (std::vector<std::string>{m_folder.Path() + "/square.nc", path}))
        << "title and status keep the path loaded";
    ASSERT_NE(m_view.text, nullptr);
    // F1500 stands in the converted copy and F25 in the original, so this shows which of the two
    // was read.
    EXPECT_EQ(m_view.text->GetLine(2), "G1 X1 F1500");
    EXPECT_EQ(m_session.GetLineCount(), 2);
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
}

TEST_F(ProgramSessionTest, AFailedOrAbortedConversionKeepsTheProgramBefore)
{
    struct Case {
        const char* name;
        std::string failure; // none: the operator aborts
    };
    // An empty failure selects the abort. Both rows let the conversion report once more after the
    // release: with an abort asked, that report ends it, otherwise the failure is thrown after it.
    const Case cases[] = {{"failed", "line 3 is longer than 65535 characters"}, {"aborted", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSquare();
        const TextControl* shown = m_view.text;
        const std::size_t names = m_view.names.size();
        const std::string path = Write("cam.nc", "%\nG1 X1 F25\n");
        HeldConversion held;
        ProgramSession::Prompts prompts;
        prompts.preFilter = [&](const std::string&) { return held.Make(path, 100, c.failure); };
        m_session.SetPrompts(prompts);
        ASSERT_TRUE(m_session.Load(path));
        // Waiting for started puts the abort in the middle of the conversion, before its last
        // report.
        ASSERT_EQ(held.started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const bool abort = c.failure.empty();
        if (abort)
            m_session.AbortJob();
        held.release.set_value();
        FinishJob();
        EXPECT_FALSE(m_session.Owner().IsBusy());
        EXPECT_EQ(m_session.Parser().GetFileName(), m_folder.Path() + "/square.nc");
        EXPECT_EQ(m_view.names.size(), names) << "title and status keep the program";
        EXPECT_EQ(m_view.text, shown);
        EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
        ASSERT_FALSE(m_view.messages.empty());
        EXPECT_EQ(m_view.messages.back(),
                  abort ? "Loading " + path + " aborted" : "Cannot load " + path + ": " + c.failure);
        // The prompts hold references to held, path and c, which end with this pass; the next
        // LoadSquare would otherwise call them.
        m_session.SetPrompts({});
    }
    ASSERT_TRUE(m_session.Start()) << "the program before still runs";
    RunToEnd();
    EXPECT_NEAR(Position()[2], 5.0, 1e-6);
}

TEST_F(ProgramSessionTest, WithoutAConversionThePathIsReadAsItStands)
{
    const std::string path = Write("plain.nc", "%\nG0 X2\n");
    int asked = 0;
    ProgramSession::Prompts prompts;
    prompts.preFilter = [&](const std::string&) {
        ++asked;
        // An empty function means there is nothing to convert; the question itself is still asked
        // once for the load.
        return ProgramSession::Conversion{};
    };
    m_session.SetPrompts(prompts);
    ASSERT_TRUE(m_session.Load(path));
    FinishJob();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_session.Parser().GetFileName(), path);
    EXPECT_EQ(m_view.text->GetLine(2), "G0 X2");
}

// A load asked for during a load is refused with the reason; one asked for
// during a rebuild waits for it, and the last one asked for wins.
TEST_F(ProgramSessionTest, LoadsDuringALoadAreRefusedAndDuringARebuildWait)
{
    const std::string first = Write("first.nc", "%\nG0 X1\n");
    const std::string second = Write("second.nc", "%\nG0 X2\n");
    const std::string third = Write("third.nc", "%\nG0 X3\nG0 X4\n");
    ASSERT_TRUE(m_session.Load(first));
    // Refused during a load and dropped, so the FinishJob below ends with an idle parser and no
    // second.nc.
    EXPECT_FALSE(m_session.Load(second));
    ASSERT_FALSE(m_view.messages.empty());
    EXPECT_EQ(m_view.messages.back(), ParserOwner::RefusalText(ParserOwner::Job::Load));
    FinishJob();
    EXPECT_FALSE(m_session.Owner().IsBusy()) << "the refused load was not remembered";
    EXPECT_EQ(m_session.Parser().GetFileName(), first);

    m_session.RebuildToolpath();
    ASSERT_TRUE(m_session.Owner().IsBusy());
    // These return false as well, yet the request is kept: third replaces second, and the Poll
    // that ends the rebuild starts it.
    EXPECT_FALSE(m_session.Load(second));
    EXPECT_FALSE(m_session.Load(third));
    FinishJob(); // ends the rebuild and starts the remembered load
    EXPECT_TRUE(m_session.Owner().IsBusy());
    FinishJob();
    EXPECT_FALSE(m_session.Owner().IsBusy());
    EXPECT_EQ(m_session.Parser().GetFileName(), third);
    EXPECT_EQ(m_view.names, (std::vector<std::string>{first, third}));
    EXPECT_EQ(m_session.GetLineCount(), 3);
}

TEST_F(ProgramSessionTest, StartAndMdiAreRefusedWhileTheParserIsTaken)
{
    LoadSquare();
    m_session.RebuildToolpath();
    ASSERT_TRUE(m_session.Owner().IsBusy());
    const int flags = m_exec.GetFlags();
    EXPECT_FALSE(m_session.Start());
    EXPECT_FALSE(m_session.ExecuteMdi("G0 X5", ActionRights::Mdi));
    EXPECT_EQ(m_exec.GetFlags(), flags);
    // One release for the refused Start; the MDI line has no start button to put back up.
    EXPECT_EQ(m_view.releases, 1);
    ASSERT_GE(m_view.messages.size(), 2u);
    EXPECT_EQ(m_view.messages.back(), ParserOwner::RefusalText(ParserOwner::Job::Rebuild));
    EXPECT_FALSE(m_sim.IsBusy());
    FinishJob();
    EXPECT_TRUE(m_session.Start());
    RunToEnd();
}

// The offsets a program uses are told when it is loaded; a rebuild tells them
// again only when they changed.
TEST_F(ProgramSessionTest, TheOffsetsUsedAreToldOnceUntilTheyChange)
{
    const auto told = [this] {
        // rfind with position 0 matches at the beginning of the message alone, so this counts
        // messages that start with the words.
        return std::count_if(m_view.messages.begin(), m_view.messages.end(),
                             [](const std::string& m) { return m.rfind("Offsets used: ", 0) == 0; });
    };
    ASSERT_TRUE(m_session.Load(Write("offsets.nc", "%\nG0 X1\nM2\n")));
    FinishJob();
    EXPECT_EQ(told(), 1);
    for (int i = 0; i < 2; ++i) {
        m_session.RebuildToolpath();
        FinishJob();
    }
    EXPECT_EQ(told(), 1) << "rebuilds with the same offsets";
    // A new current offset changes what the program uses, so the next rebuild tells it.
    m_state.SetCurrTransNum(2);
    m_session.RebuildToolpath();
    FinishJob();
    EXPECT_EQ(told(), 2) << "another offset in force";
    m_view.messages.clear();
    ASSERT_TRUE(m_session.Load(Write("again.nc", "%\nG0 X2\nM2\n")));
    FinishJob();
    EXPECT_EQ(told(), 1) << "a load always tells them, the same as before";
}

TEST_F(ProgramSessionTest, RebuildRequestsDuringARebuildMakeOneMorePass)
{
    LoadSquare();
    const int before = m_view.previews;
    // The first request starts a job, the two others fall together into one, hence two FinishJob
    // calls and two more previews, not three.
    m_session.RebuildToolpath();
    m_session.RebuildToolpath();
    m_session.RebuildToolpath();
    FinishJob();
    EXPECT_TRUE(m_session.Owner().IsBusy()) << "the merged request runs now";
    FinishJob();
    EXPECT_FALSE(m_session.Owner().IsBusy());
    EXPECT_EQ(m_view.previews, before + 2);
}

TEST_F(ProgramSessionTest, RunsToTheEndOnTheSimulation)
{
    LoadSquare();
    ASSERT_TRUE(m_session.Start());
    EXPECT_TRUE(m_exec.IsRunning());
    EXPECT_EQ(m_view.mode, 1);
    RunToEnd();
    EXPECT_FALSE(m_session.IsRunning());
    // M30 rewinds to the first line.
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
    EXPECT_EQ(m_view.selected.back(), 1);
    const AxisVector p = Position();
    EXPECT_NEAR(p[0], 0.0, 1e-6);
    EXPECT_NEAR(p[1], 0.0, 1e-6);
    EXPECT_NEAR(p[2], 5.0, 1e-6);
    EXPECT_NE(m_session.GetCompletionText().find("Completed at:"), std::string::npos);
    // The start parameters of a plain start.
    EXPECT_EQ(m_state.GetVar(0), 0.0);
    EXPECT_EQ(m_state.GetVar(2), 0.0);
}

TEST_F(ProgramSessionTest, StopThenResumeEndsWhereAnUninterruptedRunEnds)
{
    StopOnTheFirstCut();
    EXPECT_TRUE(m_exec.GetFlags() & PrgExecState::Stopped);
    EXPECT_EQ(PrgExecState::StartButtonModeOf(m_exec.GetFlags()), GUI_Handler::StartModeResume);
    const double stoppedAt = Position()[0];
    EXPECT_GT(stoppedAt, 5.0);
    EXPECT_LT(stoppedAt, 20.0);
    EXPECT_EQ(m_session.GetRunFromLine(), 4);
    ASSERT_TRUE(m_session.Start());
    RunToEnd();
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Completed);
    const AxisVector p = Position();
    EXPECT_NEAR(p[0], 0.0, 1e-6);
    EXPECT_NEAR(p[1], 0.0, 1e-6);
    EXPECT_NEAR(p[2], 5.0, 1e-6);
}

// An MDI line after a stop that moves the machine makes the next start ask
// how to go back; one that moves nothing leaves the plain stop.
TEST_F(ProgramSessionTest, AnMdiMoveAfterAStopMarksTheProgramMoved)
{
    StopOnTheFirstCut();
    ASSERT_EQ(m_exec.GetFlags() & (PrgExecState::Stopped | PrgExecState::Moved), PrgExecState::Stopped);
    // G90 sets a mode and moves nothing, so the stop stays plain; G0 Z30 below lifts the tool and
    // must add Moved.
    ASSERT_TRUE(m_session.ExecuteMdi("G90", ActionRights::Mdi));
    RunToEnd();
    EXPECT_EQ(m_exec.GetFlags() & (PrgExecState::Stopped | PrgExecState::Moved), PrgExecState::Stopped);

    ASSERT_TRUE(m_session.ExecuteMdi("G0 Z30", ActionRights::Mdi));
    RunToEnd();
    EXPECT_NEAR(Position()[2], 30.0, 1e-6);
    EXPECT_TRUE(m_exec.GetFlags() & PrgExecState::Moved);
    EXPECT_TRUE(m_exec.NeedsRunFrom()) << "the next start asks the resume question";
}

TEST_F(ProgramSessionTest, OnlyARunToItsEndCountsAsCompleted)
{
    int completed = 0;
    std::string program;
    ProgramSession::Prompts prompts;
    prompts.programCompleted = [&](const std::string& file) {
        ++completed;
        program = file;
    };
    m_session.SetPrompts(prompts);
    StopOnTheFirstCut();
    EXPECT_EQ(completed, 0) << "stopped halfway";
    // Resuming finishes the program, which makes the first completed run; stop and resume together
    // count once.
    ASSERT_TRUE(m_session.Start());
    RunToEnd();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(std::filesystem::path(program).filename(), "square.nc");
    ASSERT_TRUE(m_session.ExecuteMdi("G0 X10", ActionRights::Mdi));
    RunToEnd();
    EXPECT_EQ(completed, 1) << "an MDI command is no program run";
}

TEST_F(ProgramSessionTest, RefusedStartKeepsStateAndRunFromLine)
{
    LoadSquare();
    m_session.SelectLine(5);
    const int flags = m_exec.GetFlags();
    bool asked = false;
    ProgramSession::Prompts prompts;
    prompts.machineStatus = [] { return int(ReadyCheck::EStop); };
    // With the emergency stop reported, the start must end before this question; the answer given
    // here would let it go on.
    prompts.runFrom = [&](int) {
        asked = true;
        return RunFromChoice::Answer{2, 600, false};
    };
    m_session.SetPrompts(prompts);
    EXPECT_FALSE(m_session.Start());
    EXPECT_FALSE(asked) << "the readiness check comes before the run-from question";
    EXPECT_EQ(m_exec.GetFlags(), flags);
    EXPECT_EQ(m_session.GetRunFromLine(), 5);
    EXPECT_EQ(m_view.releases, 1);
    EXPECT_FALSE(m_sim.IsBusy());
    ASSERT_FALSE(m_view.messages.empty());
}

TEST_F(ProgramSessionTest, HomingQuestionBeforeAStart)
{
    using H = ProgramSession::HomingAnswer;
    struct Row {
        H answer;
        bool starts;
        bool homedAfter;
        bool mayHome = true;
    };
    // Home now starts the homing run instead of the program; the machine is
    // homed once that run has ended. It homes all axes: only with that right.
    const Row rows[] = {{H::HomeNow, false, true},
                        {H::NoHoming, true, true},
                        {H::Cancel, false, false},
                        {H::HomeNow, false, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.answer));
        // Mode bit 9 holds whether the machine is homed. It is cleared for each row, as the row
        // before may have set it.
        m_state.SetModeBit(9, false);
        LoadSquare();
        int asked = 0, homingRuns = 0;
        ProgramSession::Prompts prompts;
        prompts.homingOptional = [] { return false; };
        prompts.askHoming = [&] {
            ++asked;
            return r.answer;
        };
        prompts.homingStarted = [&] { ++homingRuns; };
        int refused = 0;
        // Refuses homing alone, by the row, and counts how often it did; other rights pass, so the
        // start itself is not held back.
        prompts.permits = [&](int right) {
            refused += right == ActionRights::Homing && !r.mayHome;
            return right != ActionRights::Homing || r.mayHome;
        };
        m_session.SetPrompts(prompts);
        EXPECT_EQ(m_session.Start(), r.starts);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(homingRuns, r.answer == H::HomeNow && r.mayHome ? 1 : 0) << "the window learns of the homing run";
        EXPECT_EQ(refused, r.mayHome ? 0 : 1);
        // The homing run must end before bit 9 is set; with homing refused there is no run to wait
        // for.
        if (r.answer == H::HomeNow)
            RunToEnd();
        EXPECT_EQ(m_state.GetModeBit(9), r.homedAfter);
        // Declining the homing counts as homed too, so the second start goes through and asked
        // stays at 1.
        if (r.starts) {
            RunToEnd();
            // Homed now: the next start asks nothing.
            EXPECT_TRUE(m_session.Start());
            EXPECT_EQ(asked, 1);
            RunToEnd();
        } else {
            EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);
            EXPECT_EQ(m_view.releases, 1);
            // The view is shared by the rows, so its count starts again for the next one.
            m_view.releases = 0;
        }
        RunToEnd();
    }
    // An MDI line asks as well; without an answer it does not run.
    m_state.SetModeBit(9, false);
    // No askHoming is set here, so the question has no answer and the line is refused.
    ProgramSession::Prompts prompts;
    prompts.homingOptional = [] { return false; };
    m_session.SetPrompts(prompts);
    EXPECT_FALSE(m_session.ExecuteMdi("G0 X1", ActionRights::Mdi));
}

TEST_F(ProgramSessionTest, RunFromDialogChoices)
{
    struct Row {
        int code;
        bool starts;
        int flagsAfter;
    };
    // Code 0 leaves the selection as it was, 3 takes the run-from flag back and leaves the plain
    // stop, and 1 starts.
    const Row rows[] = {{0, false, PrgExecState::RunFrom | PrgExecState::Stopped},
                        {3, false, PrgExecState::Stopped},
                        {1, true, PrgExecState::Ready}}; // M30 rewinds
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        LoadSquare();
        m_session.SelectLine(5);
        int askedFlags = -1;
        ProgramSession::Prompts prompts;
        prompts.runFrom = [&](int flags) {
            askedFlags = flags;
            return RunFromChoice::Answer{r.code, 600, false};
        };
        m_session.SetPrompts(prompts);
        EXPECT_EQ(m_session.Start(), r.starts);
        EXPECT_EQ(askedFlags, PrgExecState::RunFrom | PrgExecState::Stopped);
        if (r.starts) {
            EXPECT_EQ(m_session.Owner().Owner(), ParserOwner::Job::FastForward) << "the scan runs on the worker";
            FinishJob();
            RunToEnd();
        }
        EXPECT_EQ(m_exec.GetFlags(), r.flagsAfter);
    }
}

TEST_F(ProgramSessionTest, RunFromALineStartsThereWithTheStateReachedBefore)
{
    // Line 5 moves in Y only; the fast-forward ends after line 4 at X20 Y0.
    LoadSquare();
    m_session.SelectLine(5);
    ProgramSession::Prompts prompts;
    prompts.runFrom = [](int) { return RunFromChoice::Answer{1, 600, true}; };
    m_session.SetPrompts(prompts);
    std::vector<int> lines;
    ASSERT_TRUE(m_session.Start());
    FinishJob(); // the scan up to line 5; the run starts when it is done
    EXPECT_TRUE(m_exec.IsRunning());
    m_clock.RunUntil([&] {
        // The line messages are drained inside the wait, before a Poll can take them, so lines
        // holds the executed lines in order; the first must be 5 or later.
        m_queue.Drain([&](UiMessage& m) {
            if (auto* c = std::get_if<LineChanged>(&m); c && c->line > 0)
                lines.push_back(c->line);
        });
        return !m_sim.IsBusy();
    });
    m_session.Poll();
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(lines.front(), 5) << "nothing before the chosen line ran";
    // Read once the worker is idle; the program leaves #0 to #12 alone.
    EXPECT_EQ(m_state.GetVar(2), 3.0) << "start at once plus rapid XY";
    // #3 and #4 hold X and Y where the scan ended: after G1 X20 the state is X20 Y0.
    EXPECT_EQ(m_state.GetVar(3), 20.0);
    EXPECT_EQ(m_state.GetVar(4), 0.0);
}

// However late the abort comes before the tick that takes the scan's end,
// the machine does not start and the chosen line stays.
TEST_F(ProgramSessionTest, AnAbortedRunFromScanKeepsTheChosenLine)
{
    enum class When { AtTheFirstReport, AfterTheScanEnded, PressedAsTheScanEnded };
    ASSERT_TRUE(m_session.Load(Write("big.nc", Lines(3000))));
    FinishJob();
    m_session.SelectLine(2500);
    ProgramSession::Prompts prompts;
    prompts.runFrom = [](int) { return RunFromChoice::Answer{2, 600, false}; };
    m_session.SetPrompts(prompts);
    const int flags = m_exec.GetFlags();
    for (const When when : {When::AtTheFirstReport, When::AfterTheScanEnded, When::PressedAsTheScanEnded}) {
        SCOPED_TRACE(static_cast<int>(when));
        m_view.releases = 0;
        m_view.pressAbort = false;
        {
            HeldAtFirstLineReport held(m_session);
            ASSERT_TRUE(m_session.Start());
            EXPECT_TRUE(m_session.Progress().WantsDialog()) << "a scan over more than 1000 lines shows its progress";
            ASSERT_TRUE(held.AwaitHeld());
            switch (when) {
            case When::AtTheFirstReport:
                m_session.AbortJob();
                break;
            case When::AfterTheScanEnded:
                // The scan has ended on the worker but no Poll took its end, so the start is still
                // pending and can be taken back.
                held.gate.Release();
                m_session.WaitForJob();
                m_session.AbortJob();
                break;
            case When::PressedAsTheScanEnded:
                // The progress has to be on screen first, as a press counts only then. The press
                // comes after the scan's end, so the session must ask for it before it acts on
                // that end.
                m_session.Poll(); // the progress shows
                ASSERT_TRUE(m_view.progressShown);
                held.gate.Release();
                m_session.WaitForJob();
                m_view.pressAbort = true;
                break;
            }
        }
        FinishJob();
        EXPECT_FALSE(m_session.Owner().IsBusy());
        EXPECT_FALSE(m_session.IsRunning());
        EXPECT_FALSE(m_sim.IsBusy()) << "the machine started although the operator aborted";
        EXPECT_EQ(m_exec.GetFlags(), flags);
        EXPECT_EQ(m_session.GetRunFromLine(), 2500);
        EXPECT_EQ(m_view.releases, 1);
        ASSERT_FALSE(m_view.messages.empty());
        EXPECT_EQ(m_view.messages.back(), "Run from line 2500 aborted");
        EXPECT_FALSE(m_view.progressShown);
    }

    // Shows that the abort is not remembered: with the same answer and line the scan now completes
    // and the program runs to its end.
    m_view.pressAbort = false;
    ASSERT_TRUE(m_session.Start()) << "the same start again, not aborted";
    FinishJob();
    EXPECT_TRUE(m_session.IsRunning());
    RunToEnd();
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Completed);
}

// The scan's own start of the line decides, whatever the dialog saw: a
// retract whose safe Z level lies below where the tool stands or where the
// line starts does not start the machine; the line stays chosen. Starting at
// once uses no safe Z level.
TEST_F(ProgramSessionTest, ARunFromWhoseApproachWouldGoDownIsRefusedAfterTheScan)
{
    struct Row {
        int line;
        double toolZ, safeZ;
        int code;            // the dialog's answer
        const char* refusal; // null: the run starts
    };
    // The lowest level taken is the higher of the tool's Z and the line's start Z. With the tool
    // at Z10 and a start at Z0 it is 10: 5 is refused, 10 itself accepted. The last row has a
    // level too low as well, but its code 1 does not use it.
    const Row rows[] = {
        // Line 5 starts at Z0.
        {5, 0, -2, 2,
         "\"Safe Z level\": -2.000 is below where the tool stands or the line starts; the lowest level "
         "it takes is 0.000."},
        {5, 10, 5, 2,
         "\"Safe Z level\": 5.000 is below where the tool stands or the line starts; the lowest level it "
         "takes is 10.000."},
        // Line 1: nothing to scan, the line starts where the tool stands.
        {1, 10, 5, 2,
         "\"Safe Z level\": 5.000 is below where the tool stands or the line starts; the lowest level it "
         "takes is 10.000."},
        {5, 10, 10, 2, nullptr},
        {5, 0, -2, 1, nullptr},
    };
    ProgramSession::Prompts prompts;
    int code = 0;
    prompts.runFrom = [&](int) { return RunFromChoice::Answer{code, 600, false}; };
    m_session.SetPrompts(prompts);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "line " << r.line << " tool Z" << r.toolZ << " safe Z" << r.safeZ << " code "
                                        << r.code);
        // Brings the tool to the row's height. The later load does not move it, so the start finds
        // it there.
        ASSERT_TRUE(m_session.ExecuteMdi("G90 G0 X0 Y0 Z" + std::to_string(r.toolZ), ActionRights::Mdi));
        RunToEnd();
        ASSERT_NEAR(Position()[2], r.toolZ, 1e-6);
        LoadSquare();
        // Set after the load and still decisive, so the start works with the current parameters,
        // not those of the load.
        m_context.Settings().EditAxisParameters([&](AxisParameters& p) { p.SafeZLevel = r.safeZ; });
        m_session.SelectLine(r.line);
        const int flags = m_exec.GetFlags();
        code = r.code;
        m_view.messages.clear();
        m_view.releases = 0;
        ASSERT_TRUE(m_session.Start() || r.refusal != nullptr);
        FinishJob();
        if (r.refusal != nullptr) {
            EXPECT_FALSE(m_session.IsRunning());
            EXPECT_FALSE(m_sim.IsBusy()) << "the machine started";
            EXPECT_NEAR(Position()[2], r.toolZ, 1e-6);
            EXPECT_EQ(m_exec.GetFlags(), flags);
            EXPECT_EQ(m_session.GetRunFromLine(), r.line);
            EXPECT_EQ(m_view.releases, 1);
            ASSERT_FALSE(m_view.messages.empty());
            EXPECT_EQ(m_view.messages.back(), r.refusal);
        } else {
            EXPECT_TRUE(m_session.IsRunning());
            RunToEnd();
            EXPECT_FALSE(m_session.IsRunning());
        }
    }
}

TEST_F(ProgramSessionTest, RunFromLineOneDoesNoFastForward)
{
    LoadSquare();
    m_session.SelectLine(1);
    // 0x40 is 64, and both #0 and #1 must show it after the run, because no scan came between to
    // change the bits.
    m_state.SetModeBits(0x40);
    ProgramSession::Prompts prompts;
    prompts.runFrom = [](int) { return RunFromChoice::Answer{2, 600, false}; };
    m_session.SetPrompts(prompts);
    ASSERT_TRUE(m_session.Start());
    RunToEnd();
    EXPECT_EQ(m_state.GetVar(1), double(0x40));
    EXPECT_EQ(m_state.GetVar(0), double(0x40)) << "mode bits unchanged without a fast-forward";
    EXPECT_EQ(m_state.GetVar(2), 0.0);
}

TEST_F(ProgramSessionTest, MdiLinesRunInOrderAndStopDropsTheQueue)
{
    ASSERT_TRUE(m_session.ExecuteMdi("G0 X10", ActionRights::Mdi));
    EXPECT_TRUE(m_exec.GetFlags() & PrgExecState::Direct);
    EXPECT_TRUE(m_session.ExecuteMdi("G0 Y7", ActionRights::Mdi));
    EXPECT_TRUE(m_session.ExecuteMdi("G0 X3", ActionRights::Mdi));
    EXPECT_EQ(m_session.QueuedMdiLines(), 2u);
    // Each RunToEnd ends one line, and its Poll sends the next, so the three lines take three
    // rounds.
    for (int i = 0; i < 3; ++i)
        RunToEnd();
    EXPECT_FALSE(m_session.IsMdiActive());
    EXPECT_NEAR(Position()[0], 3.0, 1e-6);
    EXPECT_NEAR(Position()[1], 7.0, 1e-6);
    EXPECT_FALSE(m_exec.GetFlags() & PrgExecState::Direct);

    ASSERT_TRUE(m_session.ExecuteMdi("G1 X50 F600", ActionRights::Mdi));
    m_session.ExecuteMdi("G0 Y50", ActionRights::Mdi);
    // From X3 to X50, X10 is well inside the cut, with the Y50 line still waiting.
    m_clock.RunUntil([&] { return Position()[0] > 10.0; });
    WhileTimePasses([&] { m_session.Stop(); });
    EXPECT_EQ(m_session.QueuedMdiLines(), 0u);
    RunToEnd();
    // A second round would catch a queued line that the first Poll had sent after all.
    RunToEnd();
    EXPECT_FALSE(m_session.IsMdiActive());
    EXPECT_NEAR(Position()[1], 7.0, 1e-6) << "the queued line never ran";
}

// The start and every MDI line ask the user's right where they run; a
// refused line is not queued either, and the machine stays where it is.
TEST_F(ProgramSessionTest, StartAndMdiLinesNeedTheirRights)
{
    LoadSquare();
    // The permission callback reads this set at each call, so clearing it later grants the rights
    // without new prompts.
    std::set<int> denied{ActionRights::ExecuteProgram, ActionRights::Mdi};
    std::vector<int> asked;
    ProgramSession::Prompts prompts;
    prompts.permits = [&](int right) {
        asked.push_back(right);
        return denied.count(right) == 0;
    };
    m_session.SetPrompts(prompts);

    EXPECT_FALSE(m_session.Start());
    EXPECT_FALSE(m_session.IsRunning());
    EXPECT_EQ(m_view.releases, 1) << "the start toggle comes back up";
    EXPECT_FALSE(m_session.ExecuteMdi("G0 X5", ActionRights::Mdi));
    EXPECT_FALSE(m_sim.IsBusy());
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Ready);

    // A macro the user may start runs; an MDI line sent meanwhile is not queued.
    ASSERT_TRUE(m_session.ExecuteMdi("G0 X10", ActionRights::StartMacros));
    EXPECT_FALSE(m_session.ExecuteMdi("G0 Y20", ActionRights::Mdi));
    EXPECT_EQ(m_session.QueuedMdiLines(), 0u);
    RunToEnd();
    EXPECT_NEAR(Position()[0], 10.0, 1e-6);
    EXPECT_NEAR(Position()[1], 0.0, 1e-6);
    // Four questions in the order of the calls, so each start or line asked exactly once, the
    // refused ones too.
    EXPECT_EQ(asked, (std::vector<int>{ActionRights::ExecuteProgram, ActionRights::Mdi, ActionRights::StartMacros,
                                       ActionRights::Mdi}));

    denied.clear();
    EXPECT_TRUE(m_session.Start());
    RunToEnd();
}

TEST_F(ProgramSessionTest, QueuedMdiLineIsCheckedBeforeItIsSent)
{
    int status = ReadyCheck::Ready;
    ProgramSession::Prompts prompts;
    prompts.machineStatus = [&] { return status; };
    m_session.SetPrompts(prompts);
    ASSERT_TRUE(m_session.ExecuteMdi("G0 X10", ActionRights::Mdi));
    m_session.ExecuteMdi("G0 Y10", ActionRights::Mdi);
    // The first move is still running when the status changes, and this simulation finishes it.
    // The Poll after it must check the status before it sends Y10 and drop the line instead.
    status = ReadyCheck::EStop;
    RunToEnd();
    EXPECT_FALSE(m_session.IsMdiActive());
    EXPECT_EQ(m_session.QueuedMdiLines(), 0u);
    EXPECT_NEAR(Position()[1], 0.0, 1e-6);
}

TEST_F(ProgramSessionTest, ProgramErrorMarksTheLineAndDisablesTheStart)
{
    // A program with a time of its own before: the failed one shows none.
    LoadSquare();
    ASSERT_GT(m_view.estimateShown, 0);
    ASSERT_TRUE(m_session.Load(Write("bad.nc", "%\nG0 X1\nG1 X2 F100\nG777\nG0 X0\n")));
    FinishJob();
    EXPECT_EQ(m_exec.GetFlags(), 0);
    EXPECT_EQ(m_view.errorLine, 4);
    EXPECT_EQ(m_view.mode, 2);
    EXPECT_FALSE(m_session.Start());
    EXPECT_EQ(m_view.estimateShown, 0);
    EXPECT_EQ(m_session.GetEstimatedSeconds(), 0);

    // A line before the error is no way round the check: Start stays
    // refused, with the message the load gave.
    ASSERT_FALSE(m_view.messages.empty());
    const std::string told = m_view.messages.back();
    ProgramSession::Prompts prompts;
    int asked = 0;
    prompts.runFrom = [&](int) {
        ++asked;
        return RunFromChoice::Answer{2, 600, false};
    };
    m_session.SetPrompts(prompts);
    m_view.messages.clear();
    m_session.SelectLine(3);
    EXPECT_EQ(m_exec.GetFlags(), 0) << "Start is offered from a line";
    EXPECT_FALSE(m_session.Start());
    FinishJob();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(m_session.IsRunning());
    EXPECT_FALSE(m_sim.IsBusy());
    EXPECT_NEAR(Position()[0], 0.0, 1e-9) << "the machine moved";
    ASSERT_FALSE(m_view.messages.empty());
    EXPECT_EQ(m_view.messages.back(), told);

    // A program that passes its check may be run from a line again.
    LoadSquare();
    // The refusal belonged to bad.nc: with the square loaded, the same selection is accepted.
    m_session.SelectLine(3);
    EXPECT_EQ(m_session.GetRunFromLine(), 3);
    EXPECT_NE(m_exec.GetFlags() & PrgExecState::RunFrom, 0);
}

} // namespace

// The prompts of a running program: the worker waits paused, the tick asks
// the operator, the answer reaches the program, Cancel or Stop end the run.
class ProgramSessionPromptTest : public ProgramSessionTest {
protected:
    void SetUp() override
    {
        // The base must set up the session and the simulation first.
        ProgramSessionTest::SetUp();
        ProgramSession::Prompts prompts;
        prompts.askOperator = [this](const OperatorPrompt& p) {
            shown.push_back(p);
            // Replies are used up in order. When none is left a default Reply goes back, so an
            // unexpected question still returns.
            if (replies.empty())
                return OperatorPrompt::Reply{};
            const OperatorPrompt::Reply r = replies.front();
            replies.erase(replies.begin());
            return r;
        };
        m_session.SetPrompts(prompts);
    }
    void StartProgram(const std::string& text)
    {
        ASSERT_TRUE(m_session.Load(Write("ask.nc", text)));
        FinishJob();
        ASSERT_EQ(m_exec.GetFlags(), PrgExecState::Ready) << (m_view.messages.empty() ? "" : m_view.messages.back());
        ASSERT_TRUE(m_session.Start());
    }
    // Lets time pass until the program waits for the operator.
    void UntilPaused()
    {
        // The prompt is not shown yet at this point: the machine is paused, and the question comes
        // with the next Tick.
        m_clock.RunUntil([&] { return (m_sim.GetState() & BackEnd::StatePaused) != 0; });
    }
    // The timer tick that shows the prompt and resumes or stops the machine.
    void Tick()
    {
        // Poll answers the prompt and then has to command the machine, which takes a simulation
        // tick, so time must pass while it runs.
        WhileTimePasses([&] { m_session.Poll(); });
    }

    std::vector<OperatorPrompt> shown;
    std::vector<OperatorPrompt::Reply> replies;
};

TEST_F(ProgramSessionPromptTest, AnswersReachTheRunningProgram)
{
    using Choice = OperatorPrompt::Choice;
    // 12 goes into #0 and moves X there, 3 and 4 fill P0 and P1 for Y and Z, and the empty OK lets
    // the M0 go on, after which G0 X2 ends the program at X2 Y3 Z4.
    replies = {{Choice::Ok, {12}}, {Choice::Ok, {3, 4}}, {Choice::Ok, {}}};
    StartProgram(
        "%\nG0 X1\nASKINT \"Where\" I0 J50\nG0 X=#0\n"
        "ASKMULTI \"Two\";\"\";\"\";\"Y and Z\" I2\nASKVAL \"Y\"\nASKVAL \"Z\"\nG0 Y=P0 Z=P1\nM0\nG0 X2\nM2\n");
    UntilPaused();
    EXPECT_NEAR(Position()[0], 1.0, 1e-9) << "the move before the prompt has ended";
    EXPECT_TRUE(shown.empty()) << "asked on the tick, not by the worker";
    Tick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].GetText(), "Where");
    UntilPaused();
    EXPECT_NEAR(Position()[0], 12.0, 1e-9);
    Tick();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].FieldCount(), 2);
    UntilPaused();
    Tick();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].GetTitle(), "M0/M1 Breakpoint");
    RunToEnd();
    EXPECT_EQ(m_exec.GetFlags(), PrgExecState::Completed);
    EXPECT_EQ(m_session.GetCompletionText().rfind("Completed at:", 0), 0u);
    const AxisVector p = Position();
    EXPECT_NEAR(p[0], 2.0, 1e-9);
    EXPECT_NEAR(p[1], 3.0, 1e-9);
    EXPECT_NEAR(p[2], 4.0, 1e-9);
    EXPECT_EQ(m_state.GetVar(0), 1.0) << "OK of the breakpoint";
}

TEST_F(ProgramSessionPromptTest, CancelOrStopWhileWaitingEndWithAResumableUserBreak)
{
    for (const bool viaStop : {false, true}) {
        SCOPED_TRACE(viaStop ? "Stop" : "Cancel");
        shown.clear();
        // Used by the Cancel pass alone; Stop ends the run before a Poll could show the question,
        // so shown stays empty there.
        replies = {{OperatorPrompt::Choice::Cancel, {}}};
        StartProgram("%\nG0 X1\nASKBOOL \"Go on?\"\nG0 X9\nM2\n");
        UntilPaused();
        if (viaStop)
            WhileTimePasses([&] { m_session.Stop(); });
        else
            Tick();
        RunToEnd();
        EXPECT_EQ(shown.size(), viaStop ? 0u : 1u);
        EXPECT_FALSE(m_session.IsRunning());
        EXPECT_EQ(m_session.Parser().GetErrorCode(), CodeNumber(ErrorCode::UserBreak));
        EXPECT_EQ(PrgExecState::StartButtonModeOf(m_exec.GetFlags()), GUI_Handler::StartModeResume);
        EXPECT_EQ(m_session.GetRunFromLine(), 3) << "resumes at the prompt's line";
        EXPECT_NEAR(Position()[0], 1.0, 1e-9) << "nothing after the prompt moved";
    }
}

TEST_F(ProgramSessionTest, RebindMovesTheProgramToAnotherMachineButNotDuringAJobOrRun)
{
    LoadSquare();
    // The second machine shares clock and message queue with the first but has its own state and,
    // until it is rebound, no runner.
    TestSim other{nullptr, m_clock};
    MachineState otherState{"Other"};
    other.SetMachineState(&otherState);
    other.SetMessageQueue(&m_queue);
    // Refused while a preview job holds the parser.
    m_session.RebuildToolpath();
    ASSERT_TRUE(m_session.Owner().IsBusy());
    EXPECT_FALSE(m_session.CanRebind());
    EXPECT_FALSE(m_session.Rebind(other, other, otherState));
    FinishJob();
    ASSERT_TRUE(m_session.Start());
    EXPECT_FALSE(m_session.Rebind(other, other, otherState)) << "a run holds the machine";
    RunToEnd();

    ASSERT_TRUE(m_session.Rebind(other, other, otherState));
    // The runner belongs to the session and is handed to the new machine before its thread starts,
    // as SetUp does for the first.
    other.SetRunner(&m_session.Runner());
    ASSERT_TRUE(other.StartThread());
    ASSERT_TRUE(m_session.ExecuteMdi("G0 X10", ActionRights::Mdi));
    // RunToEnd watches the old simulation, so the wait for the new one is written out here.
    m_clock.RunUntil([&] { return !other.IsBusy(); });
    m_session.Poll();
    EXPECT_NEAR(other.GetActualPosition()[0], 10.0, 1e-6) << "the command went to the new machine";
    EXPECT_NEAR(Position()[0], 0.0, 1e-6) << "the old machine stayed where the square ended";
    // The program is still loaded and starts on the new machine.
    ASSERT_TRUE(m_session.Start());
    m_clock.RunUntil([&] { return !other.IsBusy(); });
    m_session.Poll();
    EXPECT_GT(other.GetTicks(), 0);
    // TearDown looks after m_sim alone; other is local, so its thread must end before it and
    // otherState go.
    other.Shutdown();
}
