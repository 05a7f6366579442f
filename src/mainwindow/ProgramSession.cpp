#include "mainwindow/ProgramSession.h"

#include "coordinates/OffsetsUsedReport.h"
#include "foundation/Clock.h"
#include "foundation/ErrorCode.h"
#include "foundation/FormatString.h"
#include "foundation/LogMessage.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/FastForward.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/StateCmd.h"
#include "interpreter/TextCatalog.h"
#include "interpreter/TextControl.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramView.h"
#include "mainwindow/ReadyCheck.h"
#include "mainwindow/RunEndDecision.h"
#include "mainwindow/RunTimeText.h"
#include "mainwindow/StartParameters.h"
#include "motion/BackEnd.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/Parameters.h"
#include "parameters/ToolTable.h"
#include "toolpath/DetailLevel.h"
#include "toolpath/PreviewRecorder.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <system_error>

namespace {

constexpr int HomedModeBit = 9;
// The machine's own homing has run: it reports this input.
constexpr int AutoHomingDoneInput = 81;
// "Homing completed", for the machine's outside.
constexpr int HomedOutput = 27;

int LineCountOf(const TextControl* text)
{
    int first = 0, last = 0;
    if (text == nullptr || !text->GetFileRange(1, first, last))
        return 0;
    return last - first + 1;
}

// A directory opens as a stream on Linux, so ask for a regular file too.
bool IsReadable(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// Why a worker job ended by an exception, empty when it ran to its end.
std::string JobFailure(const std::shared_future<void>& done)
{
    try {
        done.get();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const Error_t& e) {
        return ErrorTable().Text(e);
    }
    return {};
}

// Runs the load check on a thread of its own; at once when no thread can
// be had.
template <typename Check>
std::future<std::string> CheckBeside(const Check& check, const std::string& file, const TextControl& text)
{
    try {
        return std::async(std::launch::async, [check, file, &text] { return check(file, text); });
    } catch (const std::system_error&) {
        std::promise<std::string> now;
        now.set_value(check(file, text));
        return now.get_future();
    }
}

} // namespace

ProgramSession::ProgramSession(BackEnd& machine, FrontEnd& head, MachineState& state, PrgExecState& exec,
                               UiMessageQueue& queue, ProgramView& view, RecorderFactory newRecorder, Clock& clock)
    : m_machine(&machine), m_head(&head), m_state(&state), m_exec(exec), m_queue(queue), m_view(view),
      m_newRecorder(std::move(newRecorder)), m_clock(clock), m_parser(std::make_unique<GCodeParser>()),
      m_runner(m_parser.get(), &queue), m_signals(&machine), m_position(&machine), m_job(queue)
{
    m_parser->SetPromptExchange(&m_promptExchange);
    BindToMachine();
}

ProgramSession::~ProgramSession()
{
    m_job.Wait();
}

bool ProgramSession::Rebind(BackEnd& machine, FrontEnd& head, MachineState& state, std::function<bool(int)> nets)
{
    if (!CanRebind())
        return false;
    m_machine = &machine;
    m_head = &head;
    m_state = &state;
    m_signals = ActiveBackEndSignals(&machine, std::move(nets));
    m_position = ActiveBackEndPosition(&machine);
    BindToMachine();
    return true;
}

bool ProgramSession::CanRebind() const
{
    // The parser is bound to the machine while a job or a run holds it.
    return !m_owner.IsBusy() && !m_runActive && !m_mdiActive && !m_job.IsRunning();
}

void ProgramSession::BindToMachine()
{
    BindToMachine(*m_parser);
}

void ProgramSession::BindToMachine(GCodeParser& parser)
{
    parser.Bind(&m_signals, &m_position);
    parser.Bind(m_head, m_state, &m_queue);
}

bool ProgramSession::Load(const std::string& path)
{
    if (path.empty())
        return false;
    if (m_owner.RefusesLoad()) {
        LogMessage(0x13, "LoadNcFile: %s refused, another load runs", path.c_str());
        m_view.Print(ParserOwner::RefusalText(m_owner.Owner()));
        return false;
    }
    if (!m_owner.RequestLoad(path))
        return false;
    if (m_machine->IsBusy()) {
        m_view.Print(TextCatalog::Translate("Please stop the machine, first."));
        return false;
    }
    if (!IsReadable(path)) {
        LogMessage(0x13, "LoadNcFile: cannot read %s", path.c_str());
        m_view.Print(TextCatalog::Fill(TextCatalog::Translate("Cannot read the file %s"), {path}));
        return false;
    }
    // The preview's short-move filter follows the program's size unless set by hand.
    if (GuiParameters& gui = TheGuiParameters(); gui.autoOpt)
        gui.optDist = DetailLevel::ForFile(path);
    // The question is asked here; the conversion runs on the worker. Title,
    // status and recent files keep the path; the parser reads the converted copy.
    Conversion convert = m_prompts.preFilter ? m_prompts.preFilter(path) : Conversion{};
    // The tools left out of the last job, and its overrides, do not carry over.
    TheToolTable().ClearJobFlags();
    StartJob(ParserOwner::Job::Load, path, std::move(convert));
    return true;
}

bool ProgramSession::Close()
{
    if (m_owner.IsBusy()) {
        m_view.Print(ParserOwner::RefusalText(m_owner.Owner()));
        return false;
    }
    m_exec.Reset();
    m_view.ShowText(nullptr);
    m_view.SetListMode(0);
    m_view.ShowProgress(0, 0, 0);
    m_view.ClearMessages();
    m_view.ShowProgramName({});
    m_runFromLine = 0;
    m_checkFailure.reset();
    m_rangeMark.reset();
    m_lineCount = 0;
    m_estimate = 0;
    m_parser->LoadMainFile({});
    m_programPath.clear();
    m_parser->SetLineRange(0, 0);
    m_view.ResetTrail();
    // An empty recording leaves an empty preview.
    if (std::unique_ptr<PreviewRecorder> recorder = m_newRecorder()) {
        recorder->StartProgram({});
        recorder->EndProgram();
        m_view.ShowPreview(recorder->TakePreview());
    }
    return true;
}

void ProgramSession::RebuildToolpath()
{
    // The owner first: a running job may be writing the file name.
    if (!m_owner.RequestRebuild() || m_parser->GetFileName().empty())
        return;
    StartJob(ParserOwner::Job::Rebuild, {}, {});
}

void ProgramSession::StartJob(ParserOwner::Job job, const std::string& path, Conversion convert)
{
    m_owner.Begin(job);
    const bool load = job == ParserOwner::Job::Load;
    m_progress.Begin(load ? 0 : m_lineCount);
    m_outcome = Outcome{};
    m_outcome.lineCount = m_lineCount;
    // Made here: the recorder takes the view's settings on the GUI thread.
    std::shared_ptr<PreviewRecorder> recorder = m_newRecorder();
    // A new recorder knows no tool: the moves before the program's first
    // T word are made with the one in the spindle.
    recorder->ToolChange(m_state->GetCurrTool());
    // The preview's state works on its own copy of the work nodes, taken now
    // that a new zero is in them: the window and the machine read the
    // machine's nodes while the preview runs.
    auto previewState = std::make_shared<MachineState>(*m_state, ".temp", MachineState::Nodes::Own);
    // A load fills a parser of its own, so the current program stays whole
    // until the new one is complete; a rebuild works on the current parser.
    GCodeParser* current = load ? nullptr : m_parser.get();
    m_job.Start(
        [this, path, convert = std::move(convert), current, recorder, previewState] {
            GCodeParser* parser = current;
            if (parser == nullptr) {
                std::string file = path;
                if (convert) {
                    file = convert([this](long done, long total) {
                        m_progress.SetTotal(static_cast<int>(total));
                        m_progress.CheckBreak(static_cast<int>(done));
                    });
                    // The text load reports percent until it knows its lines.
                    m_progress.SetTotal(0);
                }
                m_outcome.loaded = std::make_unique<GCodeParser>();
                parser = m_outcome.loaded.get();
                parser->SetProgressHook(&m_progress);
                parser->LoadMainFile(file);
                parser->SetLineRange(0, 0);
                m_outcome.lineCount = LineCountOf(parser->GetText());
                m_progress.SetTotal(m_outcome.lineCount);
                // The check reads every line of the text: beside the
                // recording, which reads the same text and only appends
                // to it. Its future waits for it when the recording fails.
                std::future<std::string> check;
                if (m_prompts.checkLoaded && parser->GetText() != nullptr)
                    check = CheckBeside(m_prompts.checkLoaded, file, *parser->GetText());
                RecordPreview(*parser, *recorder, *previewState, m_outcome);
                if (check.valid())
                    m_outcome.loadNotice = check.get();
                return;
            }
            RecordPreview(*parser, *recorder, *previewState, m_outcome);
        },
        [this, load, path](const std::shared_future<void>& done) {
            const std::string failure = JobFailure(done);
            if (load)
                FinishLoad(path, failure);
            else
                FinishRebuild(failure);
        });
}

void ProgramSession::RecordPreview(GCodeParser& parser, PreviewRecorder& recorder, MachineState& temp, Outcome& out)
{
    recorder.SetMachineState(&temp);
    recorder.SetLineCount(out.lineCount);
    // The preview reads no machine signals and never moves the machine.
    parser.Bind(static_cast<const ConditionSignals*>(nullptr), nullptr);
    parser.Bind(&recorder, &temp);
    // After Bind, which drops the hook: not the machine of the last run,
    // which may still report its stop.
    parser.SetProgressHook(&m_progress);
    parser.SetSingleStep(false);
    parser.Restart();
    parser.ClearUsedOffsets();
    parser.ExecuteProgram("%");
    out.ok = parser.NoErrorRecorded();
    out.rangeOnly = !out.ok && parser.OnlyRangeErrors();
    if (!out.ok) {
        parser.GetErrorPos(out.errorLine, out.errorColumn, out.errorLength);
        out.errorCode = parser.GetErrorCode();
        out.message = parser.GetMessageText();
    }
    // The count of limit violations stays for the question at the start.
    if (out.ok || out.rangeOnly)
        parser.Restart();
    out.usedOffsets = parser.GetUsedOffsets();
    out.totalTime = recorder.GetTotalTime();
    out.preview = recorder.TakePreview();
    parser.SetProgressHook(nullptr);
    BindToMachine(parser);
}

void ProgramSession::FinishLoad(const std::string& path, const std::string& failure)
{
    m_view.HideJobProgress();
    Outcome out = std::move(m_outcome);
    m_outcome = Outcome{};
    // An Abort holds until this tick takes the job's end, also one that came
    // after the job's last report.
    const bool aborted = m_progress.AbortRequested();
    if (aborted || !failure.empty() || !out.loaded) {
        // The program loaded before stays, with its list, preview and state.
        LogMessage(0x13, "LoadNcFile: %s not loaded: %s", path.c_str(), aborted ? "aborted" : failure.c_str());
        m_view.Print(aborted ? TextCatalog::Fill(TextCatalog::Translate("Loading %s aborted"), {path})
                             : TextCatalog::Fill(TextCatalog::Translate("Cannot load %s: %s"), {path, failure}));
        RunFollowUp();
        return;
    }
    // The list takes the new text before the old parser and its text go.
    std::unique_ptr<GCodeParser> previous = std::move(m_parser);
    m_parser = std::move(out.loaded);
    m_parser->SetPromptExchange(&m_promptExchange);
    m_runner.SetMainParser(m_parser.get());
    m_programPath = path;
    m_lineCount = out.lineCount;
    m_runFromLine = 0;
    m_view.ClearMessages();
    m_view.ShowProgramName(path);
    m_view.SetListMode(0);
    m_view.ShowText(m_parser->GetText());
    m_view.SelectLine(1);
    if (!out.loadNotice.empty())
        m_view.Print(out.loadNotice);
    previous.reset();
    LogMessage(0x13, "LoadNcFile: %s loaded, %d lines", path.c_str(), m_lineCount);
    ShowOutcome(out, true);
}

void ProgramSession::FinishRebuild(const std::string& failure)
{
    m_view.HideJobProgress();
    Outcome out = std::move(m_outcome);
    m_outcome = Outcome{};
    if (!failure.empty()) {
        m_view.Print(failure);
        m_exec.Reset();
        m_view.ShowProgress(StandingLine(), m_lineCount, m_estimate);
        RunFollowUp();
        return;
    }
    ShowOutcome(out, false);
}

void ProgramSession::ShowOutcome(Outcome& out, bool loaded)
{
    if (out.preview && out.preview->cut)
        m_view.Print(TextCatalog::Fill(TextCatalog::Translate("The preview leaves out part of the program's %s lines: "
                                                              "the GUI settings limit it to %s lines."),
                                       {std::to_string(m_lineCount), std::to_string(out.preview->cutLimit)}));
    // The trail first: the view may draw the new preview at once.
    m_view.ResetTrail();
    if (out.preview)
        m_view.ShowPreview(std::move(out.preview));
    const bool wasRefused = m_checkFailure.has_value();
    const bool wasRangeMarked = m_rangeMark.has_value();
    m_checkFailure.reset();
    m_rangeMark.reset();
    if (out.ok || out.rangeOnly) {
        // The last failure's text goes from the status bar; a range still
        // left is shown again below.
        if (wasRefused || wasRangeMarked)
            m_view.ClearError();
        // The recording ran to its end, so its time is the whole program's.
        m_estimate = static_cast<long long>(std::trunc(out.totalTime));
        // The operator checks the work offsets the program will use before
        // starting it; a rebuild (after a dialog or an MDI line) tells them
        // again only when they changed.
        std::string offsets = OffsetsUsedReport::Format(static_cast<int>(out.usedOffsets), m_state->GetCurrTransNum(),
                                                        &TextCatalog::Translate);
        if (loaded || offsets != m_offsetsReport)
            m_view.Print(offsets);
        m_offsetsReport = std::move(offsets);
        if (loaded) {
            m_exec.SetLoaded();
        } else if (wasRefused || wasRangeMarked) {
            // The rebuilt preview passes where the last one failed (a new
            // zero put the program back in the limits, say): the failed
            // line's mark goes, and the program starts from its first line
            // unless the operator picked one meanwhile.
            if (m_exec.GetFlags() == 0) {
                ResetCursor();
            } else {
                m_view.SetListMode(0);
                // The list went to the marked line only to show it; it goes
                // back to the line the next start takes.
                if (wasRangeMarked)
                    m_view.SelectLine(m_runFromLine > 0 ? m_runFromLine : 1);
            }
        }
        if (out.rangeOnly) {
            // The first violation is shown; the program may still start once
            // the operator confirms (CheckPreviewRange), as the run stops at
            // any move outside the limits itself.
            m_rangeMark = Mark{out.errorLine, out.errorColumn, out.errorLength};
            ShowListIdle();
            m_view.SelectLine(out.errorLine);
            m_view.ShowError(out.message);
        }
    } else {
        // An aborted preview leaves the program unchecked: no start until it
        // is rebuilt, and no time for it (not the program's before).
        ShowProgramError(out.errorCode, out.errorLine, out.errorColumn, out.errorLength, out.message);
        m_exec.Reset();
        m_estimate = 0;
        m_checkFailure = out.message.empty() ? Error_t(out.errorCode).GetText() : out.message;
    }
    m_view.ShowProgress(StandingLine(), m_lineCount, m_estimate);
    RunFollowUp();
}

int ProgramSession::StandingLine() const
{
    // A stopped program stands at its stop line or the line chosen since.
    return (m_exec.GetFlags() & PrgExecState::Stopped) != 0 ? m_runFromLine : 0;
}

void ProgramSession::RunFollowUp()
{
    ParserOwner::FollowUp next = m_owner.End();
    if (next.load)
        Load(*next.load);
    else if (next.rebuild)
        RebuildToolpath();
}

bool ProgramSession::CheckReady(bool allowMaintenance, bool allowDoorOpen)
{
    const int status = m_prompts.machineStatus ? m_prompts.machineStatus() : ReadyCheck::Demo;
    const int doorMode = m_prompts.safetyDoorMode ? m_prompts.safetyDoorMode() : 0;
    if (ReadyCheck::IsReady(status, allowMaintenance, allowDoorOpen, doorMode))
        return true;
    m_view.Print(NotReadyText(status));
    return false;
}

std::string ProgramSession::NotReadyText(int status) const
{
    // The machine names its reason; a status it has no error for keeps its number.
    const int code = status == ReadyCheck::Demo ? 0 : m_machine->GetSafetyError();
    if (code != 0)
        return ErrorTable().Text(Error_t(code));
    return FormatString(TextCatalog::Translate("The machine is not ready (status %d).").c_str(), status);
}

bool ProgramSession::CheckHoming()
{
    if (m_state->GetModeBit(HomedModeBit) || !m_prompts.homingOptional || m_prompts.homingOptional())
        return true;
    if (m_machine->GetInput(AutoHomingDoneInput)) {
        m_machine->QueueSetOutput(HomedOutput, true);
        return true;
    }
    // "Home now" must not start a homing run while a fault holds.
    if (m_prompts.faultLight && m_prompts.faultLight()) {
        const int status = m_prompts.machineStatus ? m_prompts.machineStatus() : ReadyCheck::Demo;
        m_view.Print(NotReadyText(status));
        return false;
    }
    const HomingAnswer answer = m_prompts.askHoming ? m_prompts.askHoming() : HomingAnswer::Cancel;
    bool success = false;
    switch (answer) {
    case HomingAnswer::HomeNow:
        // The answer homes every axis: the same right as "Home all".
        if (m_prompts.permits && !m_prompts.permits(ActionRights::Homing))
            break;
        // The homing run starts; what asked waits for the operator to try
        // again, whenever the run ends.
        m_machine->Home(-1);
        if (m_prompts.homingStarted)
            m_prompts.homingStarted();
        break;
    case HomingAnswer::NoHoming:
        // Counts as homed until the state loses the bit.
        m_state->SetModeBit(HomedModeBit, true);
        m_machine->QueueSetOutput(HomedOutput, true);
        success = true;
        break;
    case HomingAnswer::Cancel:
        break;
    }
    LogMessage(18, "CheckHoming answer=%d success=%d", static_cast<int>(answer), success);
    return success;
}

bool ProgramSession::Start()
{
    LogMessage(19, "UserAction: StartButton");
    if (m_owner.IsBusy()) {
        m_view.Print(ParserOwner::RefusalText(m_owner.Owner()));
        m_view.ReleaseStart();
        return false;
    }
    if (m_machine->IsBusy() || m_runActive || m_mdiActive)
        return false;
    if (m_checkFailure) {
        // A run from a line is as bound to the program's check as a start.
        m_view.ShowError(*m_checkFailure);
        m_view.ReleaseStart();
        return false;
    }
    if (m_parser->GetFileName().empty() || !PrgExecState::StartButtonEnabledOf(m_exec.GetFlags()) ||
        !Permits(ActionRights::ExecuteProgram)) {
        m_view.ReleaseStart();
        return false;
    }
    m_view.SetListMode(1);
    if (!CheckHoming() || !CheckReady(false, false) ||
        !m_parser->CheckPreviewRange(m_prompts.previewRange
                                         ? m_prompts.previewRange
                                         : [](const std::string&, const std::string&) { return false; })) {
        // Not started: the operator still sees where the toolpath leaves the limits.
        ShowListIdle();
        m_view.ReleaseStart();
        return false;
    }
    if (m_exec.NeedsRunFrom()) {
        const RunFromChoice::Answer answer =
            m_prompts.runFrom ? m_prompts.runFrom(m_exec.GetPromptFlags()) : RunFromChoice::Answer{};
        const RunFromChoice::Plan plan = RunFromChoice::Of(answer.code);
        switch (plan.action) {
        case RunFromChoice::Action::Cancel:
            m_view.SetListMode(0);
            m_view.ReleaseStart();
            return false;
        case RunFromChoice::Action::CursorBack: {
            const int line = m_exec.GetLine();
            LogMessage(19, "ResetCursor: runFrom=%d currLine=%d", m_runFromLine, m_parser->GetLineNumber());
            m_view.SetListMode(0);
            m_view.SelectLine(line);
            m_view.ReleaseStart();
            m_exec.SetStopped(line);
            return false;
        }
        case RunFromChoice::Action::Prepare:
            // The run begins once the scan up to the line has ended.
            return StartFastForward(answer.feed, plan.immediate, answer.rapidXY);
        case RunFromChoice::Action::Start:
            break;
        }
    } else {
        StartParameters::Input in =
            StartParameters::PlainStart(m_parser->GetStopPosition(), m_state->GetModeBits(), m_state->GetSafeZ(),
                                        StartParameters::WorkZ(*m_state, m_machine->GetActualPosition()));
        const bool approachAgain = (m_exec.GetFlags() & PrgExecState::Stopped) != 0 && m_parser->StoppedInApproach();
        if (approachAgain) {
            // The approach a stop broke off goes again as it was asked for,
            // and the line still runs at its own feed after it.
            in.rapidXY = m_approachRapidXY;
        } else {
            m_resumeFeed = 0.0;
            m_approachRapidXY = false;
        }
        StartParameters::Write(*m_state, in);
        m_parser->SetResumeFeed(m_resumeFeed);
    }
    BeginRun();
    return true;
}

void ProgramSession::BeginRun()
{
    // A resume continues the run that stopped: its time counts on, its stop message goes.
    const bool resumes = (m_exec.GetFlags() & PrgExecState::Stopped) != 0;
    m_exec.SetRunning();
    m_shownLine = 0;
    BindToMachine();
    m_startMicros = m_clock.NowMicros() - (resumes ? m_ranMicros : 0);
    m_view.ClearError();
    m_parser->SetLineRange(m_runFromLine, 0);
    // The back-end breaks the run through the hook.
    m_parser->SetProgressHook(m_machine);
    m_parser->SetSingleStep(m_singleStep);
    m_runActive = true;
    m_completion.clear();
    m_machine->RunProgram();
}

bool ProgramSession::StartFastForward(double feed, bool immediate, bool rapidXY)
{
    LogMessage(2051, "PrepareRunFrom line=%d", m_runFromLine);
    m_owner.Begin(ParserOwner::Job::FastForward);
    m_fastForward = FastForwardPlan{feed, immediate, rapidXY, m_state->GetModeBits(), m_machine->GetActualPosition()};
    m_parser->Restart();
    m_parser->ClearUsedOffsets();
    if (m_runFromLine <= 1) {
        // Nothing to scan: the run starts where the machine stands.
        const bool refused = SafeZRefused(*m_state, m_fastForward.start, std::nullopt);
        if (refused) {
            m_view.SetListMode(0);
            m_view.ReleaseStart();
        }
        CompleteRunFrom(!refused, m_fastForward.start);
        return !refused;
    }
    // The scan collects the modal state on a copy of the machine's state;
    // the machine state takes it over on the GUI thread once the scan is complete.
    m_scan = std::make_unique<MachineState>(*m_state, ".scan");
    auto recorder = std::make_shared<FastForward>();
    recorder->SetMachineState(m_scan.get());
    // A machine position: as a move's target it would be read as work
    // coordinates and land the start at the work offset.
    recorder->StartAt(m_fastForward.start);
    m_progress.Begin(m_lineCount, JobProgress::ScanDialogLines);
    m_outcome = Outcome{};
    GCodeParser* parser = m_parser.get();
    MachineState* scan = m_scan.get();
    const int lastLine = m_runFromLine - 1;
    m_job.Start(
        [this, parser, scan, recorder, lastLine] {
            parser->Bind(static_cast<const ConditionSignals*>(nullptr), nullptr);
            parser->Bind(recorder.get(), scan);
            parser->SetProgressHook(&m_progress);
            parser->SetLineRange(0, lastLine);
            parser->ExecuteProgram("%");
            parser->SetProgressHook(nullptr);
            m_outcome.ok = parser->NoErrorRecorded();
            if (!m_outcome.ok) {
                parser->GetErrorPos(m_outcome.errorLine, m_outcome.errorColumn, m_outcome.errorLength);
                m_outcome.errorCode = parser->GetErrorCode();
                m_outcome.message = parser->GetMessageText();
            }
            recorder->GetEndPosition(m_outcome.end);
            if (double z = 0.0; recorder->GetHighestZ(z))
                m_outcome.highestZ = z;
        },
        [this](const std::shared_future<void>& done) { FinishFastForward(JobFailure(done)); });
    return true;
}

void ProgramSession::FinishFastForward(const std::string& failure)
{
    m_view.HideJobProgress();
    Outcome out = std::move(m_outcome);
    m_outcome = Outcome{};
    bool ok = failure.empty() && out.ok;
    const bool broken = !failure.empty() || (!out.ok && out.errorCode == CodeNumber(ErrorCode::UserBreak));
    // An Abort that came after the scan's last report, before this tick took
    // its end, holds as well: the machine must not start after it.
    const bool aborted = m_progress.AbortRequested() && (ok || broken);
    // The operator's Abort, or a safe Z level the approach would go down to:
    // nothing ran, so the program stays as it was.
    if (aborted || (ok && SafeZRefused(*m_scan, out.end, out.highestZ))) {
        if (aborted)
            m_view.Print(
                TextCatalog::Fill(TextCatalog::Translate("Run from line %s aborted"), {std::to_string(m_runFromLine)}));
        ok = false;
        m_view.SetListMode(0);
        m_view.ReleaseStart();
    } else if (ok) {
        m_state->Merge(*m_scan);
        m_state->CopyVars(*m_scan, 0, Parameters::MinGlobal);
        m_exec.SetReady();
    } else {
        if (failure.empty()) {
            ShowProgramError(out.errorCode, out.errorLine, out.errorColumn, out.errorLength, out.message);
        } else {
            m_view.Print(failure);
            m_view.SetListMode(0);
        }
        m_exec.Reset();
        m_view.ReleaseStart();
    }
    m_scan.reset();
    LogMessage(2051, "PrepareRunFrom G=%f", m_state->GetLetterVar('G'));
    LogMessage(2051, "PrepareRunFrom pos: X%f Y%f Z%f", out.end[0], out.end[1], out.end[2]);
    CompleteRunFrom(ok && !aborted, out.end);
}

bool ProgramSession::SafeZRefused(const MachineState& atLine, const AxisVector& lineStart,
                                  const std::optional<double>& reachedZ)
{
    // Starting at once uses no safe Z level.
    if (m_fastForward.immediate)
        return false;
    double reached = -std::numeric_limits<double>::infinity();
    if (reachedZ) {
        AxisVector at = lineStart;
        at[2] = *reachedZ;
        reached = StartParameters::WorkZ(atLine, at);
    }
    // The configured level is the one the operator just confirmed.
    const std::string refusal =
        StartParameters::SafeZRefusal(atLine.GetSafeZ(),
                                      StartParameters::LowestSafeZ(StartParameters::WorkZ(atLine, m_fastForward.start),
                                                                   StartParameters::WorkZ(atLine, lineStart), reached),
                                      TheGeneralSettings()->DisplayInch);
    if (refusal.empty())
        return false;
    m_view.ShowError(refusal);
    return true;
}

void ProgramSession::CompleteRunFrom(bool ok, const AxisVector& end)
{
    m_resumeFeed = m_state->GetLetterVar('F');
    if (ok)
        m_state->SetLetterVar('F', m_fastForward.feed);
    BindToMachine();
    m_parser->SetResumeFeed(m_resumeFeed);
    const uint32_t modeAtLine = m_state->GetModeBits();
    if (ok && !m_fastForward.immediate) {
        // Spindle and coolant stay as they are until the resume macro
        // switches them as at the line, with the tool above it: a state that
        // said so already would start the spindle with the speed below, where
        // the machine stands.
        constexpr uint32_t switched =
            (1u << MsbSpindleCw) | (1u << MsbSpindleCcw) | (1u << MsbMistCoolant) | (1u << MsbFloodCoolant);
        m_state->SetModeBits((modeAtLine & ~switched) | (m_fastForward.modeBefore & switched));
    }
    StateCmd spindle('S', 0);
    spindle.arg = m_state->GetLetterVar('S');
    m_head->AddCmd(spindle);
    if (ok) {
        const Transformation* t = m_state->GetActiveTrans();
        StartParameters::Input in;
        in.position = t != nullptr ? t->MachineToWork(end) : end;
        in.modeBefore = m_fastForward.modeBefore;
        in.modeAtLine = modeAtLine;
        in.immediate = m_fastForward.immediate;
        in.rapidXY = m_fastForward.rapidXY;
        m_approachRapidXY = in.rapidXY;
        in.safeZ = m_state->GetSafeZ();
        in.toolZ = StartParameters::WorkZ(*m_state, m_fastForward.start);
        StartParameters::Write(*m_state, in);
    }
    RunFollowUp();
    if (!ok)
        return;
    if (m_owner.IsBusy()) {
        // A load or rebuild asked for meanwhile goes first; the operator starts again.
        m_view.Print(ParserOwner::RefusalText(m_owner.Owner()));
        m_view.SetListMode(0);
        m_view.ReleaseStart();
        return;
    }
    BeginRun();
}

void ProgramSession::Stop()
{
    LogMessage(19, "UserAction: StopButton");
    ++m_stopsAsked;
    ClearMdi();
    if (MachineWorks())
        m_machine->Stop();
}

bool ProgramSession::MachineWorks() const
{
    // A program waiting for the operator is not busy, yet it is stopped too.
    return m_machine->IsBusy() || (m_machine->GetState() & BackEnd::StatePaused) != 0;
}

bool ProgramSession::HasWorkToStop() const
{
    return MachineWorks() || m_runActive || m_mdiActive || !m_mdiQueue.IsEmpty();
}

void ProgramSession::Rewind()
{
    LogMessage(19, "UserAction: Rewind");
    if (m_machine->IsBusy() || m_owner.IsBusy())
        return;
    ResetCursor();
}

void ProgramSession::ShowListIdle()
{
    if (!m_rangeMark) {
        m_view.SetListMode(0);
        return;
    }
    m_view.SetListMode(2);
    m_view.MarkErrorLine(m_rangeMark->line, m_rangeMark->column, m_rangeMark->length);
}

void ProgramSession::ResetCursor()
{
    m_parser->Restart();
    m_view.ResetTrail();
    m_view.SetListMode(0);
    m_view.SelectLine(1);
    m_exec.SetReadyAtStart();
    m_runFromLine = 0;
    m_parser->SetLineRange(0, 0);
    m_view.ShowProgress(0, m_lineCount, m_estimate);
}

void ProgramSession::SelectLine(int line)
{
    if (m_exec.IsRunning() || m_runActive || line < 1)
        return;
    if (line == m_runFromLine)
        return;
    m_view.SelectLine(line);
    LogMessage(19, "UserAction: CodeListLine=%d", line);
    if (m_checkFailure) {
        // Start stays refused, whichever line: the operator reads why again.
        m_view.ShowError(*m_checkFailure);
        return;
    }
    m_runFromLine = line;
    m_view.ShowProgress(line, m_lineCount, m_estimate);
    m_exec.SetRunFromSelected();
}

bool ProgramSession::ExecuteMdi(const std::string& line, int right)
{
    if (!Permits(right))
        return false;
    if (m_mdiActive) {
        m_mdiQueue.Push(line);
        return true;
    }
    if (m_owner.IsBusy()) {
        m_view.Print(ParserOwner::RefusalText(m_owner.Owner()));
        return false;
    }
    if (m_runActive || m_machine->IsBusy())
        return false;
    if (line.compare(0, 3, "G74") != 0 && !CheckHoming())
        return false;
    if (!CheckReady(false, false))
        return false;
    if (m_prompts.directCommandStarting)
        m_prompts.directCommandStarting();
    m_mdiActive = true;
    m_exec.BeginDirectCommand();
    m_startMicros = m_clock.NowMicros();
    m_mdiStartPos = m_machine->GetActualPosition();
    StartMacro(line);
    return true;
}

void ProgramSession::StartMacro(const std::string& line)
{
    if (MdiQueue::IsDropped(line, m_state->GetVar(940)))
        return;
    BindToMachine();
    m_machine->RunMdi(line);
}

void ProgramSession::AbortMdi()
{
    ClearMdi();
    if (m_mdiActive && m_machine->IsBusy())
        m_machine->Break();
}

void ProgramSession::MarkMovedSinceMdiStart()
{
    // Moved means by more than half of the finest axis step.
    double finest = 0.0;
    for (const AxisParams& axis : TheAxisParameters()->Axis)
        finest = std::max(finest, axis.Resolution);
    const double limit = finest > 0.0 ? 0.5 / finest : 1e-6;
    const AxisVector now = m_machine->GetActualPosition();
    for (int i = 0; i < AxisVector::Size; ++i)
        if (std::abs(now[i] - m_mdiStartPos[i]) > limit) {
            // The next start asks how to go back to the program.
            m_exec.MarkMoved();
            return;
        }
}

void ProgramSession::ClearMdi()
{
    if (!m_mdiQueue.IsEmpty())
        LogMessage(19, "MDI queue dropped (%zu lines)", m_mdiQueue.Size());
    m_mdiQueue.Clear();
}

void ProgramSession::Poll()
{
    // The prompt's modal loop keeps the timer going; this tick waits for it.
    if (m_asking)
        return;
    // Taken before the job's end, which may wait in the queue already: an
    // Abort pressed while the job ended still counts.
    if (m_owner.IsBusy() && m_view.JobProgressAborted())
        m_progress.RequestAbort();
    m_queue.Drain([this](UiMessage& message) {
        if (auto* finished = std::get_if<JobFinished>(&message))
            finished->Complete();
        else if (auto* changed = std::get_if<LineChanged>(&message); changed && m_runActive && changed->line > 0) {
            m_view.SelectLine(changed->line);
            m_shownLine = changed->line;
        }
    });
    if (m_owner.IsBusy() && m_progress.WantsDialog() && !m_progress.AbortRequested() &&
        !m_view.ShowJobProgress(TextCatalog::Translate("Building toolpath..."), m_progress.Position(),
                                m_progress.Total()))
        m_progress.RequestAbort();
    if ((m_runActive || m_mdiActive) && !m_machine->IsBusy())
        RunEnded();
}

void ProgramSession::RunEnded()
{
    RunEndDecision::Input in;
    in.backEndState = m_machine->GetState();
    in.stopReason = m_runner.GetStopReason();
    in.mdiActive = m_mdiActive;
    in.mdiQueued = !m_mdiQueue.IsEmpty();
    in.cursor = m_machine->GetCursor();
    in.parserLine = m_parser->GetLineNumber();
    const RunEndDecision d = RunEndDecision::Decide(in);
    if (d.what == RunEndDecision::Case::OperatorQuestion) {
        AnswerPrompt();
        return;
    }
    if (d.what == RunEndDecision::Case::NextMdiLine) {
        if (auto next = m_mdiQueue.TakeNext([this] { return CheckReady(false, false); })) {
            StartMacro(*next);
            return;
        }
    }
    const bool wasProgram = m_runActive;
    const bool wasDirectCommand = m_mdiActive && !wasProgram;
    if (wasProgram)
        m_ranMicros = m_clock.NowMicros() - m_startMicros;
    m_runActive = false;
    m_mdiActive = false;
    if (wasDirectCommand && m_prompts.directCommandEnded)
        m_prompts.directCommandEnded();
    m_view.SetListMode(0);
    const int32_t code = m_runner.GetErrorCode();
    if (code != 0) {
        if (wasProgram) {
            int line = 0, column = 0, length = 0;
            m_parser->GetErrorPos(line, column, length);
            // The interpreter may have read ahead of the motion: a break
            // resumes at the line the machine was executing; a break in the
            // approach at the line it was going to.
            if (code == CodeNumber(ErrorCode::UserBreak) && m_parser->StoppedInApproach())
                line = m_runFromLine;
            else if (code == CodeNumber(ErrorCode::UserBreak) && in.cursor > 0)
                line = in.cursor;
            ShowProgramError(code, line, column, length, m_runner.GetMessageText());
        } else {
            m_view.ShowError(m_runner.GetMessageText());
            m_exec.EndDirectCommand();
            MarkMovedSinceMdiStart();
        }
        return;
    }
    if (d.what == RunEndDecision::Case::NextMdiLine) {
        // The queue was refused: the command is over.
        m_exec.EndDirectCommand();
        MarkMovedSinceMdiStart();
        return;
    }
    if (d.what == RunEndDecision::Case::Rewound) {
        ResetCursor();
    } else {
        d.ApplyTo(m_exec);
        if (d.what == RunEndDecision::Case::MdiEnded)
            MarkMovedSinceMdiStart();
        if (d.runFromLine)
            m_runFromLine = d.line;
        if (d.line > 0)
            m_view.SelectLine(d.line);
    }
    if (d.printCompletion && wasProgram) {
        // When it ended by the clock on the wall, and how long it took: a long
        // job's end is read hours later.
        const long long seconds = std::llround(static_cast<double>(m_clock.NowMicros() - m_startMicros) / 1e6);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        char wall[16] = "";
        if (localtime_r(&now, &local) != nullptr)
            std::strftime(wall, sizeof wall, "%H:%M:%S", &local);
        m_completion = FormatString(TextCatalog::Translate("Completed at: %s  Elapsed time: %s  Line: %d").c_str(),
                                    wall, RunTimeText(seconds).c_str(), d.lastRun);
        m_view.Print(m_completion);
        LogMessage(0x13, "%s", m_completion.c_str());
    }
    const bool ranThrough = d.what == RunEndDecision::Case::Completed || d.what == RunEndDecision::Case::Rewound;
    if (wasProgram && ranThrough && m_prompts.programCompleted)
        m_prompts.programCompleted(m_programPath);
}

void ProgramSession::AnswerPrompt()
{
    const std::optional<OperatorPrompt> prompt = m_promptExchange.Pending();
    LogMessage(0x13, "ShowAskDialog num=%d", prompt ? prompt->GetExpected() : 0);
    OperatorPrompt::Reply reply;
    if (prompt && m_prompts.askOperator) {
        m_asking = true;
        reply = m_prompts.askOperator(*prompt);
        m_asking = false;
    }
    LogMessage(0x13, "ShowAskDialog choice=%d", static_cast<int>(reply.choice));
    // A pause nobody asks about cannot be answered: it ends the run.
    if (prompt && OperatorPrompt::Continues(reply)) {
        m_promptExchange.Answer(reply);
        m_machine->Resume();
    } else {
        m_machine->Stop();
    }
}

void ProgramSession::ShowProgramError(int32_t code, int line, int column, int length, const std::string& message)
{
    if (code == CodeNumber(ErrorCode::UserBreak) || code == CodeNumber(ErrorCode::ArcSignalLost)) {
        m_exec.SetStopped(line);
        m_view.SetListMode(0);
        m_view.SelectLine(line);
        // The interpreter's own position may lie ahead of the motion: the
        // operator reads the line the run stopped at, once.
        m_view.ShowError(FormatString("%s line %d", Error_t(code).GetText().c_str(), line));
        m_runFromLine = line;
        m_view.ShowProgress(line, m_lineCount, m_estimate);
        return;
    }
    m_exec.Reset();
    m_view.SetListMode(2);
    m_view.MarkErrorLine(line, column, length);
    m_view.SelectLine(line);
    m_view.ShowError(message);
}
