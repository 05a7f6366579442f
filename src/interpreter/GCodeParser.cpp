#include "interpreter/GCodeParser.h"

#include "foundation/CallBackHook.h"
#include "foundation/FormatString.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/Print.h"
#include "interpreter/ActualPositionSource.h"
#include "interpreter/BackEndAccess.h"
#include "interpreter/Expressions.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/MachineState.h"
#include "interpreter/RadiusComp.h"
#include "interpreter/TextCatalog.h"
#include "interpreter/TextControl.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolRecord.h"

namespace {

// The first and last line of the file in which the current top-level run started.
int mainFileFirst = 0;
int mainFileLast = -1;

bool IsUserMacroName(const std::string& name)
{
    return name.size() == 10 && name.compare(0, 4, "User") == 0 && name.compare(6, 4, ".txt") == 0;
}

// Diagnostic trace of the Z height at the end of a run, in the real machine's work coordinates.
void LogZ(const ActualPositionSource* source, const char* mark)
{
    AxisVector actual;
    if (source != nullptr)
        actual = source->GetActualPosition();
    const Transformation* t = MachineState::Real().GetActiveTrans();
    const AxisVector work = t != nullptr ? t->MachineToWork(actual) : actual;
    LogMessage(0x8004, "LogZ %s %f", mark, work[2]);
    LogMessage(0x1004, "LogZ ###OffsetZ=%1.3f", t != nullptr ? t->GetTotalOffset()[2] : 0.0);
}

} // namespace

GCodeParser::GCodeParser() : m_own(new MachineState(".parser"))
{
    GCodeParser::Reset();
}

GCodeParser::GCodeParser(const std::string& mdiText) : FileParser(mdiText), m_own(new MachineState(".parser"))
{
    GCodeParser::Reset();
    m_mdi = true;
}

GCodeParser::GCodeParser(GCodeParser* caller) : FileParser(caller), m_own(new MachineState(".parser"))
{
    GCodeParser::Reset();
    m_usedOffsets = 0;
    SetNestLevel(caller->m_nestLevel + 1);
    Bind(caller->m_signals, caller->m_actualPosition);
    Bind(caller->m_head, caller->m_own.get(), caller->m_messages);
    m_machine = caller->m_machine;
    m_hook = caller->m_hook;
    m_lineCounter = caller->m_lineCounter;
    m_previewLineLimit = caller->m_previewLineLimit;
    m_radiusComp = caller->m_radiusComp;
    m_promptExchange = caller->m_promptExchange;
    m_askDraft = caller->m_askDraft;
    m_targetPos = caller->m_targetPos;
    m_lastPos = caller->m_lastPos;
    m_toolDefaultS = caller->m_toolDefaultS;
    m_toolMaxS = caller->m_toolMaxS;
    m_lastS = caller->m_lastS;
    m_toolChangeMacro = caller->m_toolChangeMacro;
    m_homingMacro = caller->m_homingMacro;
    m_drumSeen = caller->m_drumSeen;
    m_scanRun = caller->m_scanRun;
    m_macroLookups = caller->m_macroLookups;
    m_own->SetLetterVar('G', -1.0);
}

GCodeParser::~GCodeParser()
{
    // The text may outlive this parser; it must not keep a hook the caller may free.
    if (m_nestLevel == 0 && GetText()->GetProgressHook() == m_hook)
        GetText()->SetProgressHook(nullptr);
    SetHead(nullptr);
    m_hook = nullptr;
}

double GCodeParser::ReadVariable()
{
    return ReadViewVariable(*this, *m_own, m_own->GetName());
}

void GCodeParser::Reset()
{
    FileParser::Reset();
    m_wordMask = 0;
    m_statementFlags = 0;
    m_groupMask = 0;
    m_gNumber = -1;
    m_resumeArc = false;
    m_resumeComp = false;
    m_mdi = false;
    m_penDownPending = false;
    m_incremental = false;
    m_skipTool = false;
    m_toolFOverride = false;
    m_toolSOverride = false;
    m_singleStep = false;
    m_unitFactor = 1.0;
    m_stopReason = 0;
    m_repeatLine = 0;
    m_repeatCount = 0;
    m_startLine = 0;
    m_endLine = 0;
    m_resumeFeed = 0.0;
    m_lastS = 0.0;
    m_toolDefaultS = 0.0;
    m_toolMaxS = 0.0;
    m_modeBitsAtStop = 0;
    m_inApproach = false;
    m_plane = 0;
    m_offsetIndex = 15;
    m_printMode = 0;
    m_nonModalG53 = false;
}

void GCodeParser::SetNestLevel(int n)
{
    Reset();
    if (n > MaxNestLevel)
        ThrowError(ErrorCode::NestingTooDeep);
    m_nestLevel = n;
}

void GCodeParser::Bind(FrontEnd* head, MachineState* machineState, UiMessageQueue* messages)
{
    SetHead(head);
    m_messages = messages;
    if (machineState != nullptr)
        m_own.reset(new MachineState(*machineState, ".parser"));
    else
        m_own.reset(new MachineState(".parser"));
    m_own->BindActualPosition(m_actualPosition);
    m_machine = machineState;
    m_hook = nullptr;
    // A nested parser shares its caller's text and leaves the caller's hook there.
    if (m_nestLevel == 0)
        GetText()->SetProgressHook(nullptr);
    // The tool data of this parser (overrides, skip flag, limits) comes from the tool
    // table, so a new binding picks the selected tool up again: when the run starts,
    // on the thread that drives the machine, not on the one that binds (a preview's
    // worker, the window).
    m_toolPending = m_head != nullptr;
}

void GCodeParser::SetHead(FrontEnd* head)
{
    m_head = head;
    m_headAccess = dynamic_cast<BackEndAccess*>(head);
    m_headPosition = dynamic_cast<const ActualPositionSource*>(head);
}

void GCodeParser::Bind(const ConditionSignals* signals, const ActualPositionSource* position)
{
    m_signals = signals;
    m_actualPosition = position;
    m_own->BindActualPosition(position);
}

void GCodeParser::SetProgressHook(CallBackHook* hook)
{
    m_hook = hook;
    GetText()->SetProgressHook(hook);
}

void GCodeParser::LoadMainFile(const std::string& path)
{
    Reset();
    m_nestLevel = 0;
    NewMainFile(path);
}

void GCodeParser::MergeNested(GCodeParser& nested)
{
    if (nested.m_own)
        m_own->Merge(*nested.m_own);
    nested.m_own.reset(new MachineState(".parser"));
    nested.m_machine = nullptr;
    nested.SetHead(nullptr);
    nested.m_hook = nullptr;
    if (!m_radiusComp)
        m_radiusComp = nested.m_radiusComp;
    nested.m_radiusComp.reset();
    m_targetPos = nested.m_targetPos;
    m_lastPos = nested.m_lastPos;
    m_lastS = nested.m_lastS;
    m_toolDefaultS = nested.m_toolDefaultS;
    m_toolMaxS = nested.m_toolMaxS;
    m_usedOffsets |= nested.m_usedOffsets;
    m_penDownPending = m_penDownPending || nested.m_penDownPending;
}

bool GCodeParser::IsPreview() const
{
    return m_head == nullptr || m_head->GetMachineType() == MachineType::Preview;
}

bool GCodeParser::PersistsOffsets() const
{
    // A preview and a run-from scan only follow the program; the stored offsets belong to the machine.
    return m_head != nullptr && m_head->GetMachineType() != MachineType::Preview && !m_scanRun;
}

double GCodeParser::GetLetter(char letter) const
{
    return m_own->GetLetterVar(letter);
}

// ---------------------------------------------------------------- run

int GCodeParser::ExecuteProgram(const std::string& label)
{
    // One run reads one set of settings, whatever is applied meanwhile.
    const SettingsPin pin(TheSettingsStore());
    if (m_toolPending && m_head != nullptr && m_machine != nullptr) {
        m_toolPending = false;
        TrySetTool(static_cast<int>(m_own->GetVar(SysVar::ToolNumber)),
                   static_cast<int>(m_own->GetVar(SysVar::ToolPlace)), false, false);
    }
    m_skipTool = false;
    m_toolFOverride = false;
    m_toolSOverride = false;
    const bool endSet = m_endLine > 0;
    const bool startSet = m_startLine > 0;
    const std::string mainName = GetFileName();
    const bool userMacro = m_mdi && IsUserMacroName(mainName);
    const bool topLevel = m_nestLevel == 0;
    bool started = false;
    // Each run looks at the macro folder afresh.
    if (topLevel)
        *m_macroLookups = MacroLookups();

    LogMessage(0x1003, "ExecuteProgram enter mdi=%d nest=%d", m_mdi ? 1 : 0, m_nestLevel);
    ClearError();
    if (m_head == nullptr || m_machine == nullptr) {
        m_stopReason = StopError;
        m_messageText = "no motion chain bound";
        return m_stopReason;
    }

    int lastExecuted = 0;
    bool stepped = true;
    int computedEnd = 0;
    if (topLevel)
        *m_lineCounter = 0;
    try {
        if (startSet) {
            GotoLine(m_startLine);
            stepped = GetLineNumber() != 0;
            lastExecuted = GetLineNumber() - 1;
        } else if (!m_mdi) {
            const bool finish = label == "Finish";
            // A main program is searched from its top, also when the parser ran before.
            if (topLevel)
                GotoLine(1);
            if (!FindLabel(label, finish))
                return StopProgramEnd;
            lastExecuted = GetLineNumber();
            const Mark startMark = GetMark();
            stepped = NextLine();
            // A start mark on the program's last line leaves nothing to run:
            // the program is refused as one without a start mark is.
            if (!stepped && topLevel && label == "%")
                ThrowErrorAt(startMark, ErrorCode::MissingPercent);
        } else {
            GotoLine(1);
            stepped = GetLineNumber() != 0;
            lastExecuted = GetLineNumber() - 1;
        }
        int first = 1, last = 0;
        GetText()->GetFileRange(stepped ? GetLineNumber() : lastExecuted, first, last);
        computedEnd = last + 1;
        m_scanRun = topLevel ? (endSet && !userMacro) : m_scanRun;

        if (topLevel) {
            m_rangeErrors = 0;
            m_firstRangeFlags = 0;
            m_rangeErrorThisLine = false;
            m_rangeErrorPrevLine = false;
            m_errorCaught = false;
            m_feedLimitReported = false;
            m_speedLimitReported = false;
            m_toolChangeMacro = false;
            m_homingMacro = false;
            m_drumSeen = false;
            m_compOnMark = Mark();
            // A loop left open by an earlier run that stopped inside it must not block this one.
            m_repeatLine = 0;
            m_repeatCount = 0;
            // An IF block left open by an aborted run must not match this run's ELSE or ENDIF.
            m_ifStack.clear();
            GetText()->GetFileRange(stepped ? GetLineNumber() : lastExecuted, mainFileFirst, mainFileLast);
            m_stopReason = 0;

            m_head->SetRunMode(RunMode::Program);
            m_head->StartProgram(mainName);
            started = true;
            m_inApproach = false;

            m_own->SetCurrTransLevel(m_mdi, !startSet);
            StateCmd level('G', 69);
            level.flag = m_mdi;
            m_head->AddCmd(level);

            SyncWithMachine();
            if (!PersistsOffsets())
                m_machineG92 = m_machine->GetG92Shift();
            if (!m_resumeArc)
                FullForwardSync();

            if ((!m_mdi || userMacro) && !(m_singleStep && startSet)) {
                m_head->SetRunMode(RunMode::StartMacro);
                if (startSet && !userMacro) {
                    const int g = static_cast<int>(m_machine->GetLetterVar('G'));
                    LogMessage(0x41, "Execute runFrom G=%f", m_machine->GetLetterVar('G'));
                    if (m_machine->GetLetterVar('F') < 0.0)
                        SetLetterAndSend('F', TheGeneralSettings()->DefaultFeed);
                    const bool arc = m_resumeArc;
                    const double x = m_lastPos[0], y = m_lastPos[1], z = m_lastPos[2];
                    m_macroArgs.assign(1, static_cast<double>(m_modeBitsAtStop));
                    m_approachStart = m_machine->GetStartPoint();
                    m_approachStartKind = m_machine->GetStartKind();
                    m_inApproach = true;
                    RunMacroIfPresent("PrgResume");
                    m_inApproach = false;
                    LogMessage(0x41, "Execute Resume G=%f", m_machine->GetLetterVar('G'));
                    m_lastPos[2] = m_machine->GetCurrPos()[2];
                    if (m_resumeComp && m_radiusComp) {
                        m_radiusComp->SetLine(m_head->GetLine());
                        m_radiusComp->Start(*this, 3, &m_head, 0.0, false);
                        const XyzVector p = m_machine->GetStartPoint();
                        m_targetPos[0] = p.x;
                        m_targetPos[1] = p.y;
                    }
                    m_resumeArc = arc;
                    if (arc) {
                        m_lastPos = AxisVector();
                        m_lastPos[0] = x;
                        m_lastPos[1] = y;
                        m_lastPos[2] = z;
                    }
                    LogMessage(0x41, "runFrom lastPos = (%f,%f,%f)", m_lastPos[0], m_lastPos[1], m_lastPos[2]);
                    if (m_resumeFeed != 0.0)
                        SetLetterAndSend('F', m_resumeFeed);
                    m_gNumber = g;
                } else {
                    RunMacroIfPresent("PrgStart");
                }
                m_head->SetRunMode(RunMode::Program);
                // A stop the back-end held back is taken before the first line.
                if (const BackEndAccess* backEnd = m_headAccess) {
                    if ((backEnd->GetState() & BackEndAccess::DeferredBreak) != 0)
                        ThrowError(ErrorCode::UserBreak);
                }
            }
        }
        m_resumeComp = false;

        while (m_stopReason == 0 && stepped && lastExecuted < (m_endLine > 0 ? m_endLine : computedEnd)) {
            if (LogFilter::Pass(0x804)) {
                const char* text = GetText()->GetCurrentText();
                LogMessage(0x11, "Parser line %d: %s", GetLineNumber(), text != nullptr ? text : "");
                LogMessage(0x806, "currTrans=%d", m_own->GetCurrTransNum());
            }
            ParseLine();
            const int line = GetLineNumber();
            if (line >= mainFileFirst && line <= mainFileLast)
                m_head->SetLine(line);
            ExecuteLine();
            m_resumeArc = false;
            // Executed lines, not line numbers: a loop that jumps back never
            // reaches the next multiple of 1000 and would never be polled.
            const int64_t executed = ++*m_lineCounter;
            if (m_hook != nullptr && executed % 1000 == 0)
                m_hook->CheckBreak(line);
            if (executed > m_previewLineLimit && IsPreview())
                ThrowError(ErrorCode::PreviewLineLimitReached);
            lastExecuted = line;
            stepped = NextLine();
            if (m_rangeErrorPrevLine && !m_rangeErrorThisLine)
                m_head->SetErrorMark(false);
            m_rangeErrorPrevLine = m_rangeErrorThisLine;
            m_rangeErrorThisLine = false;
            if (m_singleStep && m_stopReason == 0 && stepped && !LineIsEmpty())
                m_stopReason = StopSingleStep;
        }

        // Compensation still on at the end is refused before the wait, which it would refuse itself.
        // The reader has left the text by now: the error goes to the line that switched it on, or
        // else to the last line run.
        const bool compOn = m_radiusComp && m_radiusComp->IsActive();
        if (topLevel) {
            if (compOn || m_own->GetModeBit(MsbRadiusCompLeft) || m_own->GetModeBit(MsbRadiusCompRight)) {
                if (endSet)
                    ThrowError(ErrorCode::ResumeInsideRadiusComp);
                const bool inMain = m_compOnMark.line >= mainFileFirst && m_compOnMark.line <= mainFileLast;
                ThrowErrorAt(inMain ? m_compOnMark : Mark{lastExecuted, 0, 0}, ErrorCode::RadiusCompActive);
            }
            WaitForMachine();
        } else if (compOn && m_radiusComp->IsInsertedAt(&m_head)) {
            // Switched on in this subprogram: the caller's chain would never see it end.
            ThrowErrorAt(m_compOnMark, ErrorCode::RadiusCompActive);
        }
        if (m_stopReason != StopM30 && !stepped && lastExecuted > 0)
            GotoLine(lastExecuted);
    } catch (const Error_t& e) {
        CatchError(e);
    }

    if (m_rangeErrors != 0)
        m_stopReason = StopError;

    // A run that never began (no start label, say) has no end to handle. An
    // error there still lets the run end below: the machine winds down and
    // leaves the end macro's mode.
    if (topLevel && started) {
        const ErrorState before = SaveErrorState();
        try {
            EndHandling(endSet && !userMacro, userMacro);
        } catch (const Error_t& e) {
            LogMessage(LogAlways | LogError, "end handling ended by error %d", e.GetCode());
            EndRunWithError(e, before);
        }
    }
    if (topLevel && m_radiusComp && !m_resumeComp && !m_radiusComp->IsActive())
        m_radiusComp.reset();

    if (m_head->GetMachineType() == MachineType::RealMachine) {
        if (topLevel) {
            MachineState::SaveOffsetsToFile();
            // The next selection of this tool reads its use time back from the table.
            StoreToolUseTime();
        }
        m_own->SaveChangedVariables();
    }
    if (topLevel && !IsPreview())
        CloseLogfile();
    // An ASKMULTI still waiting for its values dies with the run.
    if (topLevel)
        m_askDraft->reset();
    LogMessage(0x1003, "ExecuteProgram exit mdi=%d nest=%d", m_mdi ? 1 : 0, m_nestLevel);
    if (started) {
        const ErrorState before = SaveErrorState();
        m_head->EndProgram();
        m_head->SetRunMode(RunMode::Program);
        // A machine stop the wind-down met was raised to this run: it is the run's error.
        if (topLevel && (m_errorCode != before.code || m_noErrorYet != before.none))
            EndRunWithError(Error_t(m_errorCode), before);
    }
    LogZ(m_actualPosition, "### Stop 6");
    m_condition.Clear();
    return m_stopReason;
}

void GCodeParser::EndHandling(bool interrupted, bool userMacro)
{
    LogZ(m_actualPosition, "### NestLevel==0");
    const int r = static_cast<int>(m_machine->GetLetterVar('G'));
    LogMessage(0x22, "Execute stop resumeG=%d", r);
    LogMessage(0x22, "Execute completed 1 lastPos=(%f,%f,%f)", m_lastPos[0], m_lastPos[1], m_lastPos[2]);
    if (!m_mdi || userMacro) {
        if (interrupted || m_stopReason == StopSingleStep) {
            m_stopPosition = m_own->GetCurrPos();
            m_machine->SetStartPoint(XyzVector(m_stopPosition[0], m_stopPosition[1], m_stopPosition[2]),
                                     m_machine->GetStartKind());
            m_modeBitsAtStop = m_machine->GetModeBits();
        } else {
            LogZ(m_actualPosition, "### Stop 1");
            SyncWithMachine();
            m_head->StopProgram();
            // A stop while the resume macro approached the line leaves where
            // and how the line was to go on: the next resume approaches again
            // instead of running the line from wherever the approach stood.
            const bool approaching = m_inApproach;
            if (approaching)
                LogMessage(0x22, "stopped in the approach: resume stays at (%f,%f,%f)", m_stopPosition[0],
                           m_stopPosition[1], m_stopPosition[2]);
            else
                m_stopPosition = m_own->GetCurrPos();
            const XyzVector resumePoint = approaching ? m_approachStart : m_own->GetStartPoint();
            const int resumeKind = approaching ? m_approachStartKind : m_own->GetStartKind();
            const uint32_t modeBitsNow = m_machine->GetModeBits();
            if (!approaching)
                m_modeBitsAtStop = modeBitsNow;
            LogMessage(0x24, "Execute completed 2 lastPos=(%f,%f,%f)", m_lastPos[0], m_lastPos[1], m_lastPos[2]);
            const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
            const GeneralSettings& gs = *settings;
            double a = 0.0;
            if (gs.RetractZ && StopMayLiftTool())
                a += 1.0;
            if (gs.SpindleOff)
                a += 2.0;
            if (gs.CoolantOff)
                a += 4.0;
            const std::vector<double> args = {a, static_cast<double>(modeBitsNow), m_machine->GetSafeZ()};
            LogZ(m_actualPosition, "### Stop 2");
            const bool stopped = m_stopReason == StopError;
            RunEndMacro(stopped ? RunMode::StopMacro : RunMode::EndMacro, args);
            // A stop while the end macro moved ended it at once; what follows
            // is the stop's own safe end, as after a stop in the program.
            if (!stopped && m_stopReason == StopError && m_errorCode == CodeNumber(ErrorCode::UserBreak)) {
                LogMessage(0x22, "end macro stopped: stop macro follows");
                // The stop macro starts where the machine stands, not where
                // the stopped move was going.
                SyncWithMachine();
                m_head->StopProgram();
                RunEndMacro(RunMode::StopMacro, args);
            }
            LogZ(m_actualPosition, "### Stop 3");
            LogMessage(0x24, "Execute completed 3 lastPos=(%f,%f,%f)", m_lastPos[0], m_lastPos[1], m_lastPos[2]);
            m_machine->SetStartPoint(resumePoint, resumeKind);
        }
        if (!PersistsOffsets()) {
            // A preview or scan writes nothing into the shared work nodes, which
            // hold the machine's offsets (a G92 from the MDI too), and its own
            // G92 ends with it: the states get the machine's back.
            m_own->RestoreG92Shift(m_machineG92);
            WaitForMachine();
            m_machine->RestoreG92Shift(m_machineG92);
            m_machine->AdoptGlobalLevel();
            m_own->AdoptGlobalLevel();
        } else {
            m_own->SetCurrTransLevel(true, false);
            StateCmd level('G', 69);
            level.flag = true;
            m_head->AddCmd(level);
        }
        SyncWithMachine();
    }
    // Feed and speed overrides and deferred stops never outlive a run.
    const int switches[3][2] = {{50, MsbFeedOvrDisabled}, {51, MsbSpindleOvrDisabled}, {53, MsbStopDeferred}};
    for (const auto& s : switches) {
        m_own->SetModeBit(s[1], false);
        StateCmd cmd('M', s[0]);
        cmd.flag = false;
        m_head->AddCmd(cmd);
    }
    LogZ(m_actualPosition, "### Stop 4");
    SyncWithMachine();
    SetLetterAndSend('G', r);
    LogZ(m_actualPosition, "### Stop 5");
    LogMessage(0x24, "Execute completed 4 lastPos=(%f,%f,%f)", m_lastPos[0], m_lastPos[1], m_lastPos[2]);
    m_gNumber = r;
    m_toolChangeMacro = false;
}

void GCodeParser::RunEndMacro(RunMode mode, const std::vector<double>& args)
{
    m_macroArgs = args;
    m_head->SetRunMode(mode);
    const ErrorState before = SaveErrorState();
    try {
        RunMacroIfPresent(mode == RunMode::StopMacro ? "PrgStop" : "PrgEnd");
    } catch (const Error_t& e) {
        if (Error_t::IsMachineFault(e.GetCode())) {
            // Not the macro's own fault: the operator's stop, a stop of the
            // machine or a lost link ends the run as an error the operator reads.
            LogMessage(e.Is(ErrorCode::UserBreak) ? 0x22 : LogAlways | LogError, "end macro ended by machine error %d",
                       e.GetCode());
            EndRunWithError(e, before);
        } else {
            // The macro's own error was printed with its name and line;
            // the run keeps the outcome it had.
            LogMessage(0x22, "end macro error %d ignored", e.GetCode());
            RestoreErrorState(before);
        }
    }
}

GCodeParser::ErrorState GCodeParser::SaveErrorState() const
{
    return ErrorState{m_errorCode, m_errorLine, m_errorStart, m_errorEnd, m_noErrorYet, m_lineValid};
}

void GCodeParser::RestoreErrorState(const ErrorState& state)
{
    m_errorCode = state.code;
    m_errorLine = state.line;
    m_errorStart = state.start;
    m_errorEnd = state.end;
    m_noErrorYet = state.none;
    m_lineValid = state.lineValid;
}

void GCodeParser::EndRunWithError(const Error_t& e, const ErrorState& before)
{
    // After an earlier error (the back-end's raise may have overwritten its
    // code) that error stays the run's; this one is told beside it. The link
    // lost while the operator's stop was carried out is the run's error: the
    // machine then needs homing.
    const bool stopFailed = before.code == CodeNumber(ErrorCode::UserBreak) && e.Is(ErrorCode::NetworkError);
    if (m_stopReason == StopError && !stopFailed) {
        RestoreErrorState(before);
        if (e.GetCode() != before.code)
            Print(e.GetText());
        return;
    }
    try {
        CatchError(e);
    } catch (const Error_t& again) {
        LogMessage(0x22, "Execute catch raised %d", again.GetCode());
    }
}

std::string GCodeParser::FormatErrorMessage(const Error_t& error) const
{
    return FormatString("%s line %d column %d", error.GetText().c_str(), m_errorLine, m_errorStart);
}

void GCodeParser::CatchError(const Error_t& e)
{
    const int c = e.GetCode();
    m_errorCaught = true;
    if (m_radiusComp && m_machine->GetStartKind() != 0)
        m_resumeComp = e.Is(ErrorCode::UserBreak);
    if (m_radiusComp && m_radiusComp->IsActive())
        m_radiusComp->Start(*this, 0, nullptr, 0.0, true);
    LogMessage(0x22, "Execute catch, error=%d", c);
    // An error thrown by a chain stage did not pass the reader: place it on the line being run.
    const bool unplaced = NoErrorRecorded();
    if (unplaced) {
        int first = 1, last = 0;
        GetText()->GetFileRange(GetLineNumber(), first, last);
        m_errorLine = GetLineNumber() > 0 ? GetLineNumber() - first + 1 : 0;
        m_errorStart = m_tokenStart;
    }
    if (Error_t::IsMachineStop(c)) {
        LogMessage(0x22, "Execute Wait G=%f", m_machine->GetLetterVar('G'));
        try {
            WaitForMachine();
        } catch (const Error_t& again) {
            LogMessage(0x22, "Execute Wait raised %d", again.GetCode());
        }
        m_head->SetRunMode(RunMode::MachineStopCaught);
        const int executed = m_machine->GetCurrLine();
        if (executed > 0) {
            int first = 1, last = 0;
            GetText()->GetFileRange(executed, first, last);
            m_errorLine = executed - first + 1;
        }
    }
    LogMessage(0x24, "Execute catch, row=%d", m_errorLine);
    SetErrorCode(c);
    m_messageText = FormatErrorMessage(e);
    m_stopReason = StopError;
}

void GCodeParser::RecordErrorMessage(const Error_t& error)
{
    SetErrorCode(error.GetCode());
    int first = 1, last = 0;
    GetText()->GetFileRange(GetLineNumber(), first, last);
    m_errorLine = GetLineNumber() - first + 1;
    m_errorStart = m_tokenStart;
    m_messageText = FormatErrorMessage(error);
}

void GCodeParser::RangeError(int limitCode)
{
    const Error_t e((limitCode & 1024) != 0 ? ErrorCode::KeepOutCollision : ErrorCode::NumberOutOfRange);
    const bool lineCounted = m_rangeErrorThisLine;
    m_rangeErrorThisLine = true;
    if (!IsPreview() || TheGeneralSettings()->StopOnError)
        ThrowError(e);
    // A target already reported while the line was read is one violation, not two.
    if (lineCounted)
        return;
    if (m_rangeErrors++ == 0) {
        RecordErrorMessage(e);
        m_firstRangeFlags = limitCode;
    }
    if (!m_rangeErrorPrevLine)
        m_head->SetErrorMark(true);
}

std::string GCodeParser::PreviewRangeDetail() const
{
    if (m_rangeErrors == 0)
        return std::string();
    if ((m_firstRangeFlags & 1024) != 0)
        return TextCatalog::Translate("The toolpath collides with the ATC keepout area.\n");
    const std::string side =
        (m_firstRangeFlags & 256) != 0 ? TextCatalog::Translate("upper(1)") : TextCatalog::Translate("lower(1)");
    return TextCatalog::Fill(TextCatalog::Translate("The toolpath was outside the %s limit of axis %s.\n"),
                             {side, TheAxisMapping()->GetChannelName(m_firstRangeFlags & 0xFF)});
}

bool GCodeParser::CheckPreviewRange(const QuestionFn& ask) const
{
    if (m_rangeErrors == 0)
        return true;
    const std::string text = TextCatalog::Fill(
        TextCatalog::Translate("During the last preview one or more errors occurred.\n%sIt is recommended to adjust "
                               "the workpiece offset\nso that the toolpath fits within the limits.\nDo you wish to "
                               "continue regardless of the error?"),
        {PreviewRangeDetail()});
    return ask && ask(text, TextCatalog::Translate("Range Error"));
}

// ---------------------------------------------------------------- synchronisation

void GCodeParser::WaitForMachine()
{
    LogMessage(0x22, "WaitForMachine() start");
    m_head->WaitForMachine();
    LogMessage(0x22, "WaitForMachine() end");
}

void GCodeParser::SyncWithMachine()
{
    WaitForMachine();
    MergeMachineState();
    ReadbackPos();
}

void GCodeParser::MergeMachineState()
{
    AxisVector machinePos;
    m_head->GetPosition(machinePos);
    const Transformation* t = m_machine->GetActiveTrans();
    m_machine->SetCurrPos(t != nullptr ? t->MachineToWork(machinePos) : machinePos);
    m_own->Merge(*m_machine);
    m_own->CopyVars(*m_machine, SysVar::LetterA, Parameters::MinGlobal);
    m_incremental = m_own->GetModeBit(MsbIncremental);
    m_unitFactor = m_own->GetModeBit(MsbInchUnits) ? 25.4 : 1.0;
}

void GCodeParser::FullForwardSync()
{
    WaitForMachine();
    if (const ActualPositionSource* backEnd = m_headPosition) {
        const AxisVector actual = backEnd->GetActualPosition();
        const Transformation* t = m_machine->GetActiveTrans();
        const AxisVector work = t != nullptr ? t->MachineToWork(actual) : actual;
        m_machine->SetCurrPos(work);
        m_own->SetCurrPos(work);
    }
    if (m_machine->GetModeBit(MsbArcOk))
        m_own->SetVar(SysVar::ThcVoltage, m_machine->GetVar(SysVar::ThcVoltage));
    m_machine->CopyVars(*m_own, 0, Parameters::MinGlobal);
    m_machine->PublishLetterV();
    LogMessage(0x22, "FullForwardSync()");
    m_machine->SetModeBits(m_own->GetModeBits());
    ReadbackPos();
}

void GCodeParser::ReadbackPos()
{
    m_targetPos = m_own->GetCurrPos();
    ReadAxisMapping([&](const AxisMapping& mapping) {
        for (int c = 0; c < 9; ++c) {
            if (!mapping.IsChannelUsed(c))
                continue;
            const int n = mapping.GetNameOfChannel(c);
            const char letter = n > 0 && n < AxisMapping::NumNames ? AxisNames[n][0] : '\0';
            if (letter >= 'A' && letter <= 'Z')
                m_own->SetLetterVar(letter, m_targetPos[c] / m_unitFactor);
        }
        return 0;
    });
    m_gNumber = static_cast<int>(m_own->GetLetterVar('G'));
    m_resumeArc = m_gNumber == 2 || m_gNumber == 3;
    if (m_resumeArc) {
        const XyzVector p = m_own->GetStartPoint();
        m_lastPos = AxisVector();
        m_lastPos[0] = p.x;
        m_lastPos[1] = p.y;
        m_lastPos[2] = p.z;
        LogMessage(0x41, "ReadbackPos ResumeArc lastPos=(%f,%f,%f)", p.x, p.y, p.z);
    } else {
        m_lastPos = m_targetPos;
        LogMessage(0x41, "ReadbackPos = (%f,%f,%f) G=%d", m_lastPos[0], m_lastPos[1], m_lastPos[2], m_gNumber);
    }
    m_drillDepth = m_own->GetLetterVar('z');
}

// ---------------------------------------------------------------- commands

void GCodeParser::SendModeCommand(int bit, bool on, int number)
{
    m_own->SetModeBit(bit, on);
    StateCmd cmd('G', number);
    cmd.flag = on;
    m_head->AddCmd(cmd);
}

void GCodeParser::SetToolLengthComp(bool on)
{
    WaitForMachine();
    SendModeCommand(MsbToolLengthComp, on, 43);
    m_own->UpdateOffset();
    ReadbackPos();
}

void GCodeParser::SetIncremental(bool on)
{
    m_incremental = on;
    SendModeCommand(MsbIncremental, on, 91);
}

void GCodeParser::SelectWorkOffset(int gNumber, bool keepG92)
{
    // Only G53 to G59 name a stored offset; #909 can hold anything.
    if (gNumber < 53 || gNumber > 59)
        ThrowError(ErrorCode::NumberOutOfRange);
    // Selecting G54 to G59 replaces a G92 shift; G53 carries no offset to replace.
    if (gNumber > 53 && !keepG92)
        m_own->ClearG92Offset();
    m_own->SetCurrOffsetFromFile(gNumber - 53);
    StateCmd cmd('G', gNumber);
    cmd.flag = keepG92;
    m_head->AddCmd(cmd);
    SyncWithMachine();
}

void GCodeParser::SendOutputCommand(int output, bool on)
{
    StateCmd cmd('O', output);
    cmd.flag = on;
    m_head->AddCmd(cmd);
}

void GCodeParser::ExecuteDwell()
{
    StateCmd cmd('G', 4);
    if (WordGiven('P')) {
        cmd.arg = m_own->GetLetterVar('P');
        cmd.flag = true;
    } else {
        cmd.arg = m_own->GetLetterVar('H');
        cmd.flag = WordGiven('H');
    }
    const bool until = StatementGiven(StmtUntil);
    if (until) {
        cmd.condition = &m_condition;
        cmd.signals = m_signals;
    }
    m_head->AddCmd(cmd);
    if (until)
        WaitForMachine();
}

uint32_t GCodeParser::GivenAxisChannels() const
{
    // A letter names an axis; the mapping says which channel carries it.
    const auto mapping = TheAxisMapping();
    uint32_t mask = 0;
    for (const char letter : {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'}) {
        const int c = mapping->GetChannelOfLetter(letter);
        if (c >= 0 && WordGiven(letter))
            mask |= 1u << c;
    }
    return mask;
}

void GCodeParser::ReferenceRun(bool rGiven)
{
    int mask = static_cast<int>(GivenAxisChannels());
    if (mask == 0)
        mask = -1;
    if (!m_homingMacro && TheAxisParameters()->HomingOrder == 6) {
        m_macroArgs.assign(1, static_cast<double>(mask));
        if (RunCodeMacro('G', 74))
            return;
    }
    StateCmd cmd('G', 74);
    cmd.arg = mask;
    cmd.flag = rGiven;
    m_head->AddCmd(cmd);
    SyncWithMachine();
    FullForwardSync();
}

void GCodeParser::StoreWorkOffset()
{
    AxisVector v;
    for (int i = 0; i < 9; ++i)
        v[i] = m_own->GetVar(SysVar::WorkOffset + i);
    const int n = static_cast<int>(m_own->GetVar(SysVar::WorkOffsetNumber));
    if (n < 0 || n > 6)
        ThrowError(ErrorCode::NumberOutOfRange);
    m_own->SetCurrTransNum(n);
    if (n > 0 && m_own->GetModeBit(MsbToolLengthComp))
        v[2] += m_own->GetToolLength();
    if (n > 0)
        m_own->SetCurrOffsetGlobal(v);
    // A preview or a run-from scan keeps the new offset in its own state; only a machine run stores it.
    if (PersistsOffsets()) {
        if (n > 0)
            m_own->PutCurrOffsetToFile();
        SelectWorkOffset(n + 53);
    }
}

bool GCodeParser::RunCodeMacro(char letter, int number)
{
    const std::string name = letter + std::to_string(number);
    const bool toolChange = m_toolChangeMacro, homing = m_homingMacro;
    m_toolChangeMacro = (letter == 'G' && number == 79) || (letter == 'M' && (number == 6 || number == 66));
    m_homingMacro = letter == 'G' && (number == 74 || number == 52);
    bool result = false;
    try {
        result = RunMacroIfPresent(name);
    } catch (...) {
        m_toolChangeMacro = toolChange;
        m_homingMacro = homing;
        throw;
    }
    m_toolChangeMacro = toolChange;
    m_homingMacro = homing;
    return result;
}
