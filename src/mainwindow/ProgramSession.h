#pragma once

#include "foundation/BackgroundJob.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/OperatorPrompt.h"
#include "interpreter/PromptExchange.h"
#include "mainwindow/JobProgress.h"
#include "mainwindow/MdiQueue.h"
#include "mainwindow/ParserOwner.h"
#include "mainwindow/RunFromChoice.h"
#include "motion/ActiveBackEndPosition.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ParserProgramRunner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BackEnd;
class Clock;
class FrontEnd;
class MachineState;
class PrgExecState;
class PreviewRecorder;
class ProgramView;
class TextControl;
struct Preview;

// The loaded program of the main window and what the operator does with it:
// loading (on a worker, with the preview), the preview rebuild, start, stop,
// resume, run from a line, MDI lines and the end of a run. It owns the main
// parser; loads and rebuilds hold it through ParserOwner, so starts, MDI and
// run-from wait for them. GUI thread only; Poll() is the timer tick that
// finishes worker jobs and notices the end of a run.
class ProgramSession {
public:
    enum class HomingAnswer { HomeNow, NoHoming, Cancel };
    // Lines done and the line count of a conversion; throws once the load is aborted.
    using ConversionProgress = std::function<void(long done, long total)>;
    // Converts a program before it is read, on the load worker: returns the
    // file to read, throws with the reason when the conversion fails.
    using Conversion = std::function<std::string(const ConversionProgress&)>;
    // What the session asks of the operator and the machine; each may be empty.
    struct Prompts {
        // ReadyCheck status of the machine; demo when empty.
        std::function<int()> machineStatus;
        // "SafetyDoorMode" of the ready check, read at each check; none is 0.
        std::function<int()> safetyDoorMode;
        // No homing question (demo mode, "WarnHomeMode" 2), read at each
        // check, as both change while the window is open; none: no question.
        std::function<bool()> homingOptional;
        // The homing question for a machine not homed; none counts as Cancel.
        std::function<HomingAnswer()> askHoming;
        // The traffic light is red (a fault holds): nothing is asked then.
        std::function<bool()> faultLight;
        // Yes to start despite range errors of the preview.
        GCodeParser::QuestionFn previewRange;
        // The "Resume Program" dialog for the execution-state flags.
        std::function<RunFromChoice::Answer(int flags)> runFrom;
        // A program run ended without error (not an MDI command); passes the
        // program's file as it was loaded, not a converted copy the parser read.
        std::function<void(const std::string& program)> programCompleted;
        // An MDI line passed its checks and starts now (not a queued one).
        std::function<void()> directCommandStarting;
        // An MDI command or macro (with the lines queued behind it) has ended:
        // it may have moved the machine or changed offsets, tool or modes,
        // so the preview is built again.
        std::function<void()> directCommandEnded;
        // "Home now" started a homing run: the window's activity follows it,
        // so that a second press of a home key or the abort key breaks it.
        std::function<void()> homingStarted;
        // Shows a running program's prompt (modal); none counts as Cancel.
        std::function<OperatorPrompt::Reply(const OperatorPrompt&)> askOperator;
        // Asked on the GUI thread before a load starts: the conversion the load
        // runs first, or none to read the path as it stands.
        std::function<Conversion(const std::string& path)> preFilter;
        // The operator's rights (ActionRights::Permits): asked before a start
        // and before every MDI line; tells the operator of a refusal. None
        // permits everything.
        std::function<bool(int right)> permits;
        // Runs on the load worker once a program was read: a check of the
        // loaded text; what it returns is printed with the load.
        std::function<std::string(const std::string& path, const TextControl& text)> checkLoaded;
    };
    using RecorderFactory = std::function<std::unique_ptr<PreviewRecorder>()>;

    // machine and head are the active back-end and its chain stage (one object
    // for the simulation); state is its machine state. Messages of the
    // machine (line changes) and of the worker jobs go through queue.
    ProgramSession(BackEnd& machine, FrontEnd& head, MachineState& state, PrgExecState& exec, UiMessageQueue& queue,
                   ProgramView& view, RecorderFactory newRecorder, Clock& clock);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    void SetPrompts(Prompts prompts) { m_prompts = std::move(prompts); }
    // Moves the program to another machine (the window changed its back-end);
    // nets reads its logic array. Refused (false) while a job, a run or an
    // MDI command holds the parser.
    bool Rebind(BackEnd& machine, FrontEnd& head, MachineState& state, std::function<bool(int)> nets = {});
    bool CanRebind() const;
    // What the back-end runs for its run command.
    ProgramRunner& Runner() { return m_runner; }
    // The error of the last run or MDI command (the user break included); 0 when it ended cleanly.
    int32_t LastErrorCode() const { return m_runner.GetErrorCode(); }
    GCodeParser& Parser() { return *m_parser; }
    const ParserOwner& Owner() const { return m_owner; }
    // The file the loaded program was loaded from; the parser may read a
    // pre-filter's converted copy of it. Empty when none is loaded.
    const std::string& ProgramPath() const { return m_programPath; }

    // Loads a program (through the pre-filter) and rebuilds its preview on a
    // worker; it replaces the current program once both are done. An empty path is
    // ignored, an unreadable file is refused with a message (the current
    // program stays), a load asked for during another load is refused with
    // a message, one asked for during a rebuild or run-from scan runs after
    // it. False when nothing was started now.
    bool Load(const std::string& path);
    // Drops the program: empty list, title, messages and preview, nothing to
    // start. Refused (with the reason printed) while a job holds the parser.
    bool Close();
    // Rebuilds the preview of the loaded program on a worker; requests during
    // a job merge into one pass after it.
    void RebuildToolpath();

    // The start toggle while no program runs: start, resume or run from a
    // line. A run from a line begins once its scan (a worker job) has ended.
    bool Start();
    void Stop();
    // How many stops the operator gave since the start.
    int StopsAsked() const { return m_stopsAsked; }
    // Whether Stop has something to end: the machine moves or a program
    // waits for the operator, a program run or an MDI line is under way.
    bool HasWorkToStop() const;
    // Back to the first line (nothing while the machine runs).
    void Rewind();
    // The operator picked a line of the list (ignored while running).
    void SelectLine(int line);
    void SetSingleStep(bool on) { m_singleStep = on; }
    // Runs an MDI line now, or queues it behind the one that runs, once the
    // user holds right: the MDI window's, a macro's, the homing's.
    bool ExecuteMdi(const std::string& line, int right);
    // Aborts an MDI command or macro; drops queued lines.
    void AbortMdi();
    // Hands a line to the machine without any check (start-up and shutdown macros).
    void StartMacro(const std::string& line);

    // Timer tick: finishes worker jobs, follows the cursor, handles a run's end.
    void Poll();
    // Waits for a running worker job (its completion still comes through Poll).
    void WaitForJob() { m_job.Wait(); }
    bool IsJobRunning() const { return m_job.IsRunning(); }
    // Asks the running load, rebuild or run-from scan to stop at its next report.
    void AbortJob() { m_progress.RequestAbort(); }
    const JobProgress& Progress() const { return m_progress; }
    JobProgress& Progress() { return m_progress; }

    bool IsRunning() const { return m_runActive; }
    // A running program's prompt is on the screen.
    bool IsAsking() const { return m_asking; }
    bool IsMdiActive() const { return m_mdiActive; }
    int GetRunFromLine() const { return m_runFromLine; }
    int GetLineCount() const { return m_lineCount; }
    // The line the list shows of the running program (0 before the first).
    int GetShownLine() const { return m_shownLine; }
    long long GetEstimatedSeconds() const { return m_estimate; }
    int64_t GetStartMicros() const { return m_startMicros; }
    const std::string& GetCompletionText() const { return m_completion; }
    std::size_t QueuedMdiLines() const { return m_mdiQueue.Size(); }
    // The machine status allows a move; prints the reason when not.
    bool CheckReady(bool allowMaintenance, bool allowDoorOpen);
    // Homed, homing optional, or the operator's answer to the homing question.
    bool CheckHoming();
    std::string NotReadyText(int status) const;

private:
    bool Permits(int right) const { return !m_prompts.permits || m_prompts.permits(right); }
    struct Outcome {
        bool ok = true;
        bool rangeOnly = false; // not ok only for limit violations: the start asks
        int errorLine = 0, errorColumn = 0, errorLength = 0;
        int32_t errorCode = 0;
        std::string message;
        std::unique_ptr<Preview> preview;
        double totalTime = 0.0;
        int lineCount = 0;
        uint32_t usedOffsets = 0;
        std::string loadNotice;              // the load check's report
        std::unique_ptr<GCodeParser> loaded; // a load's new program
        AxisVector end;                      // where a run-from scan ended
        std::optional<double> highestZ;      // the highest Z it went to (machine coordinates)
    };
    // How a run from a line begins, chosen before its scan.
    struct FastForwardPlan {
        double feed = 0.0;
        bool immediate = false;
        bool rapidXY = false;
        uint32_t modeBefore = 0;
        AxisVector start;
    };

    // Tells the operator and returns true when the approach to the line
    // would go down to the safe Z level (states at the line, where it starts).
    // reachedZ: the highest Z (machine coordinates) the program went to before the line, if known.
    bool SafeZRefused(const MachineState& atLine, const AxisVector& lineStart, const std::optional<double>& reachedZ);

    // path: what the operator loads; file: what is read (a converted copy).
    void StartJob(ParserOwner::Job job, const std::string& path, Conversion convert);
    // On the worker; temp is the preview's state, with its own work nodes.
    void RecordPreview(GCodeParser& parser, PreviewRecorder& recorder, MachineState& temp, Outcome& out);
    void FinishLoad(const std::string& path, const std::string& failure);
    void FinishRebuild(const std::string& failure);
    // The line the status shows while no run goes on: 0, or where a stopped
    // program stands.
    int StandingLine() const;
    void ShowOutcome(Outcome& out, bool loaded);
    void RunFollowUp();
    void BindToMachine();
    void BindToMachine(GCodeParser& parser);
    bool StartFastForward(double feed, bool immediate, bool rapidXY);
    void FinishFastForward(const std::string& failure);
    void CompleteRunFrom(bool ok, const AxisVector& end);
    void BeginRun();
    void ResetCursor();
    void ShowProgramError(int32_t code, int line, int column, int length, const std::string& message);
    void RunEnded();
    void AnswerPrompt();
    void ClearMdi();
    bool MachineWorks() const;
    // An MDI command that moved the machine marks a stopped program as moved.
    void MarkMovedSinceMdiStart();

    BackEnd* m_machine;
    FrontEnd* m_head;
    MachineState* m_state;
    PrgExecState& m_exec;
    UiMessageQueue& m_queue;
    ProgramView& m_view;
    RecorderFactory m_newRecorder;
    Clock& m_clock;
    Prompts m_prompts;

    // Replaced whole by a finished load; a load that fails or is aborted leaves it.
    std::unique_ptr<GCodeParser> m_parser;
    std::string m_programPath;
    PromptExchange m_promptExchange;
    ParserProgramRunner m_runner;
    ActiveBackEndSignals m_signals;
    ActiveBackEndPosition m_position;
    ParserOwner m_owner;
    MdiQueue m_mdiQueue;
    JobProgress m_progress;
    FastForwardPlan m_fastForward;
    std::unique_ptr<MachineState> m_scan; // the run-from scan's state while it runs
    Outcome m_outcome;                    // written by the worker, read after its JobFinished
    BackgroundJob m_job;

    int m_runFromLine = 0;
    int m_shownLine = 0;
    // The loaded program's check failed: no start from any line until it is
    // loaded or rebuilt without error; the text the operator was shown.
    std::optional<std::string> m_checkFailure;
    // The last preview left the limits only: its first violation, marked in
    // the list until a preview passes.
    struct Mark {
        int line = 0, column = 0, length = 0;
    };
    std::optional<Mark> m_rangeMark;
    // The list out of run mode, with the limit violation marked again if there is one.
    void ShowListIdle();
    int m_lineCount = 0;
    long long m_estimate = 0;
    double m_resumeFeed = 0.0;
    bool m_approachRapidXY = false; // the last run from a line moved across at rapid
    // The work offsets report last told for the loaded program.
    std::string m_offsetsReport;
    bool m_singleStep = false;
    bool m_runActive = false;
    int m_stopsAsked = 0;
    bool m_mdiActive = false;
    bool m_asking = false;
    int64_t m_startMicros = 0;
    // How long the program ran up to its last end: a resume after a stop goes on counting from there.
    int64_t m_ranMicros = 0;
    AxisVector m_mdiStartPos; // where the running MDI command began
    std::string m_completion;
};
