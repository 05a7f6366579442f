// Executing a parsed line: statements, G commands, modal moves, M and L words.
#include <cmath>
#include <cstdio>

#include "coordinates/SurfaceMapping.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "foundation/MessageListStore.h"
#include "foundation/Print.h"
#include "foundation/TextMark.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MotionLimits.h"
#include "interpreter/TextCatalog.h"
#include "interpreter/TextControl.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"

namespace {

// Letter A is bit 0 and Z is bit 25, the same layout as m_wordMask, so masks built here can be
// tested against it directly. Only capital letters give a valid shift.
constexpr uint32_t Bit(char letter)
{
    return 1u << (letter - 'A');
}

// The words that can move an axis. I, J, K and R are left out, so a line with only those does not
// count as naming an axis.
constexpr uint32_t AxisWords =
    Bit('A') | Bit('B') | Bit('C') | Bit('U') | Bit('V') | Bit('W') | Bit('X') | Bit('Y') | Bit('Z');

} // namespace

// Runs the line held in m_wordMask, m_statementFlags, m_gNumber and m_targetPos. One branch at
// most is taken: statements first, then a G word, then axis words under the modal G, then M or L
// words. A non-modal G53 is closed after each of them, and the target becomes the start of the
// next line.
void GCodeParser::ExecuteLine()
{
    // The parser's own view: only this thread writes its position.
    m_own->ExchangeOwnCurrPos(m_targetPos, m_lineStartPos);
    // Lines of a tool the job leaves out are passed over up to the next tool change or program end.
    if (m_skipTool && !(WordGiven('M') && (m_mNumber == 6 || m_mNumber == 66 || m_mNumber == 30 || m_mNumber == 2)))
        return;
    // N only numbers the line. With its bit gone, a line of nothing but N has an empty mask, takes
    // no branch and leaves the modal G alone.
    ClearWordGiven('N');
    // UNTIL alone does not make the line a statement line, so its other words are still handled
    // below.
    if ((m_statementFlags & ~(1u << StmtUntil)) != 0) {
        ExecuteStatements();
    } else if (WordGiven('G')) {
        // Running the M word may change the parser's G number and target, so the line's own values
        // are kept and put back before the G command runs.
        const int g0 = m_gNumber;
        const int m0 = m_mNumber;
        bool deferred = false;
        if (WordGiven('M')) {
            const AxisVector target = m_targetPos;
            switch (m_mNumber) {
            case 3:
            case 4:
            // Example: G0 X10 M3 runs M3, then the move, then the finishing macro; G1 X10 M3 runs
            // both spindle parts before the cut.
            case 5:
                // After a rapid the spindle's finishing part waits for the move; otherwise it comes first.
                deferred = m_gNumber == 0;
                ExecuteM(m_mNumber);
                if (!deferred)
                    RunSpindleFinishMacro(m_mNumber);
                break;
            case 7:
            case 8:
            case 9:
                ExecuteM(m_mNumber);
                break;
            default:
                ThrowError(ErrorCode::MultipleMCommands);
            }
            m_gNumber = g0;
            m_targetPos = target;
            m_own->SetCurrPos(m_targetPos);
        }
        // G0 to G4 and the drill cycles are written to the letter variable G. Other G commands
        // leave that variable as it is, which the restore after G51 and G68 relies on.
        const bool cycle = IsDrillCycle(m_gNumber);
        const bool motion = cycle || m_gNumber <= 4;
        if (motion)
            SetLetterAndSend('G', m_gNumber);
        // The depth is taken before the cycle runs and kept in m_drillDepth, so that later lines
        // naming only X or Y can repeat it.
        if (cycle) {
            m_drillDepth = m_own->GetLetterVar('Z');
            SetLetterAndSend('z', m_drillDepth);
        }
        ExecuteGCode(m_gNumber);
        // The cycle ends with Z set to its depth again and the line's G number restored. The kept
        // depth is divided by the unit factor because SetAxisWord takes the value as written: with
        // a factor of 25.4, -50.8 is handed over as -2.
        if (cycle) {
            ClearWordGiven('Z');
            SetAxisWord('Z', m_drillDepth / m_unitFactor);
            m_gNumber = g0;
        }
        // Scaling and rotation switch the transformation: like the other switching commands they leave
        // the modal motion as it was.
        if (!motion && g0 != 51 && g0 != 68) {
            // No motion is modal after such a command. A following line with bare axis words then
            // raises AmbiguousModalG until a new G word is given.
            m_gNumber = -1;
            SetLetterAndSend('G', -1);
        } else if (!motion) {
            // m_gNumber holds 51 or 68 here, so the motion is read back from the letter variable:
            // after G1, a G68 line leaves a bare X10 still cutting as G1.
            m_gNumber = static_cast<int>(m_own->GetLetterVar('G'));
        }
        if (deferred)
            RunSpindleFinishMacro(m0);
    } else if ((m_wordMask & AxisWords) != 0) {
        if (m_gNumber < 0)
            ThrowError(ErrorCode::AmbiguousModalG);
        const int g0 = m_gNumber;
        // A modal cycle drills at each new position. After G81 Z-5, a line X10 drills to -5 again,
        // while X10 Z-8 replaces the kept depth for this line and the following ones.
        if (IsDrillCycle(g0)) {
            if (WordGiven('Z')) {
                m_drillDepth = m_own->GetLetterVar('Z');
                ClearWordGiven('Z');
                // The cycle's macro reads the depth from #66: a new depth must reach it.
                SetLetterAndSend('z', m_drillDepth);
            }
            SetAxisWord('Z', m_drillDepth / m_unitFactor);
        }
        ExecuteGCode(g0);
        if (IsDrillCycle(g0))
            m_gNumber = g0;
    } else if (m_wordMask != 0) {
        m_gNumber = -1;
        SetLetterAndSend('G', -1);
        if (WordGiven('M')) {
            // M2, M30 and M99 only record the stop reason here; the rest of this method still
            // runs.
            switch (m_mNumber) {
            case 2:
                m_stopReason = m_nestLevel > 0 ? StopSubprogramEnd : StopProgramEnd;
                break;
            case 30:
                m_stopReason = StopM30;
                break;
            case 99:
                if (m_nestLevel == 0)
                    ThrowError(ErrorCode::ReturnInMainProgram);
                m_stopReason = StopProgramEnd;
                break;
            case 3:
            case 4:
            case 5:
                ExecuteM(m_mNumber);
                RunSpindleFinishMacro(m_mNumber);
                break;
            // The subprogram is looked for in the current file under the label O and the number:
            // P1000 gives "O1000", as %.15g writes a whole number without decimals. The result of
            // the call is not used; a failed load is told by m_subPrgLoadFailed.
            case 98: {
                char label[48];
                std::snprintf(label, sizeof label, "O%.15g", m_own->GetLetterVar('P'));
                ExecuteSubPrg(GetFileName(), std::string(), label, false);
                if (m_subPrgLoadFailed)
                    ThrowError(ErrorCode::SubprogramNotFound);
                break;
            }
            default:
                ExecuteM(m_mNumber);
                // G79 needs its macro here: without one, ExecuteGCode falls through to
                // UnknownGCode.
                if (m_mNumber == 6 && TheGeneralSettings()->ToolChangeMode == 0 && TheGeneralSettings()->AlwaysG79)
                    ExecuteGCode(79);
                break;
            }
        } else if (WordGiven('L') && (!IsPreview() || m_lNumber == 51)) {
            switch (m_lNumber) {
            // L2 has its meaning on a G10 line, which takes the G branch; alone it does nothing.
            case 0:
            case 2:
                break;
            // The six arguments lie in consecutive variables from P0 on; the last two are cut to
            // whole numbers.
            case 47: {
                SurfaceMapping& map = TheSurfaceMapping();
                map.SetBoundaries(m_own->GetVar(SysVar::P0), m_own->GetVar(SysVar::P0 + 1),
                                  m_own->GetVar(SysVar::P0 + 2), m_own->GetVar(SysVar::P0 + 3),
                                  static_cast<int>(m_own->GetVar(SysVar::P0 + 4)),
                                  static_cast<int>(m_own->GetVar(SysVar::P0 + 5)));
                break;
            }
            case 48:
                TheSurfaceMapping().SetValue(static_cast<int>(m_own->GetLetterVar('I')),
                                             static_cast<int>(m_own->GetLetterVar('J')), m_own->GetLetterVar('Z'));
                break;
            case 50:
                TheToolTable().RemoveTool(static_cast<int>(m_own->GetVar(SysVar::ToolNumber)),
                                          static_cast<int>(m_own->GetVar(SysVar::ToolPlace)));
                break;
            case 51:
                // The tool is first tried at its current place, then with place -1; only when both
                // fail is it an error.
                if (!TrySetTool(m_own->GetCurrTool(), m_own->GetCurrToolPlace(), false, true) &&
                    !TrySetTool(m_own->GetCurrTool(), -1, false, true))
                    ThrowError(ErrorCode::ToolNotFound);
                break;
            case 52:
                StoreToolFromVariables();
                break;
            // K other than 0 asks for the map to be on, K0 for off. Both states are marked as
            // changed and the machine is synchronised before the result is judged, since the
            // command first has to pass down the chain.
            case 49: {
                StateCmd cmd('L', 49);
                cmd.flag = m_own->GetLetterVar('K') != 0.0;
                m_head->AddCmd(cmd);
                m_own->SetOffsetChanged();
                m_machine->SetOffsetChanged();
                SyncWithMachine();
                SurfaceMapping& map = TheSurfaceMapping();
                // A run without the parameter files (a headless tool's) has nothing to write into.
                if (!map.Save() && SpindleMappingFile.IsOpened())
                    ReportWriteFailure(SpindleMappingFile.GetName(),
                                       TextMark("The surface map holds until the program ends."));
                // A probed map asked for but not in force (its surface could not be built) would
                // let the program cut on without the correction: stop here, saying why.
                const int offset = m_own->GetCurrTransNum();
                // Checked only when the map was asked for, one of the offsets 1 to 6 is active and
                // the grid is valid.
                if (cmd.flag && offset >= 1 && offset <= 6 && !map.IsEnabled() && map.GetGrid().valid) {
                    Print(TextCatalog::Fill(TextCatalog::Translate("Surface map %s"), {map.GetLastError()}));
                    ThrowError(ErrorCode::SurfaceMapNotOn);
                }
                break;
            }
            case 53:
                StoreWorkOffset();
                break;
            default:
                // Surface-map points and tool-table edits belong to layers this build lacks.
                ThrowError(ErrorCode::UnknownLCode);
            }
        }
    }
    // This must come before m_lastPos is set, because returning to the earlier offset reads the
    // position back in other coordinates.
    EndNonModalG53();
    m_lastPos = m_targetPos;
}

// Closes a G53 that holds for one line, by the ModalG53 setting. With 1 the earlier offset returns
// here, at the end of the line. With 2 ExecuteGCode has already returned to it and cleared the
// flag if a G command ran. Otherwise only the flag is cleared and G53 stays in force.
void GCodeParser::EndNonModalG53()
{
    if (!m_nonModalG53)
        return;
    LogMessage(0x803, "ExecuteLine nonmodalG53");
    if (TheGeneralSettings()->ModalG53 == 1) {
        if (!m_g53CommandDone) {
            // Cleared before the error is raised, so that the flag does not carry over to a later
            // line.
            m_nonModalG53 = false;
            ThrowError(ErrorCode::NonModalG53WithoutMove);
        }
        LogMessage(0x803, "ExecuteLine Set prevOffset");
        SelectWorkOffset(m_prevOffsetG, true);
        ReadbackPos();
    }
    m_nonModalG53 = false;
}

// Runs one G command, given on the line or modal, with the words already stored in the letter
// variables and m_targetPos. A macro for a cycle or G79 replaces the built-in handling completely.
void GCodeParser::ExecuteGCode(int g)
{
    // Collects a bit for each work offset that G0 to G3 were run under; the mask keeps the shift
    // within 32 bits.
    if (g <= 3 && g >= 0)
        m_usedOffsets |= 1u << (m_offsetIndex & 31);
    // With G53 modal it may not share a line with a G command: refused
    // before that command moves anything, and the line's G53 undone, so that
    // nothing of a refused line stays in force.
    if (m_nonModalG53 && TheGeneralSettings()->ModalG53 == 0) {
        m_nonModalG53 = false;
        SelectWorkOffset(m_prevOffsetG, true);
        ReadbackPos();
        ThrowError(ErrorCode::ModalG53WithGCommand);
    }
    // Without a macro these codes end in the default case as unknown, except G84, which has a case
    // of its own.
    if ((g == 73 || g == 79 || (g >= 81 && g <= 89)) && RunCodeMacro('G', g))
        return;
    const bool axisWord = (m_wordMask & AxisWords) != 0;
    switch (g) {
    case 0:
        // For a tangential knife a rapid first runs M15 if the pen is down. Target and last
        // position are saved around it, so that the rapid still goes from and to the line's own
        // points. Tool change macros skip this.
        if (!ModeMachine().IsTangentialMode()) {
            CheckNoRadiusComp(false);
        } else if (!m_toolChangeMacro) {
            SetLetterAndSend('R', m_own->GetLetterVar('Z'));
            if (m_own->GetModeBit(MsbPenDown)) {
                const AxisVector target = m_targetPos, last = m_lastPos;
                ExecuteM(15);
                m_targetPos = target;
                m_lastPos = last;
            }
        }
        if (axisWord)
            AddLine(-1.0);
        break;
    case 1:
        // The first cut with the pen up needs the knife turned into the cutting direction. While a
        // pen-down is pending this block is skipped, so the deferral is not started twice.
        if (ModeMachine().IsTangentialMode() && !m_penDownPending && !m_toolChangeMacro &&
            !m_own->GetModeBit(MsbPenDown)) {
            SetLetterAndSend('Q', m_own->GetLetterVar('Z'));
            const double dx = m_targetPos[0] - m_lastPos[0], dy = m_targetPos[1] - m_lastPos[1];
            if (dx == 0.0 && dy == 0.0) {
                // A plunge with the pen up: the pen goes down before the next cut instead.
                if (WordGiven('F'))
                    SetLetterAndSend('P', m_own->GetLetterVar('F'));
                LogMessage(0x803, "ExecuteG deferred Pen down");
                m_penDownPending = true;
                // The Z move is dropped by putting the target back at the last height. Leaving by
                // break still lets the G53 handling below run.
                m_targetPos[2] = m_lastPos[2];
                break;
            }
            // The cut is checked before the knife turns for it.
            if (axisWord) {
                const int code = CheckSoftLimits(*m_own, true, m_lastPos, m_targetPos, !m_toolChangeMacro);
                if (code != 0)
                    RangeError(code);
            }
            // The direction comes from the XY part of the move: dx 10 and dy 10 turn the knife to
            // 45 degrees.
            double angle = 0.0, length = 0.0;
            Utils::ToPolar(dx, dy, &angle, &length);
            InsertCTurn(angle, true);
            m_own->SetModeBit(MsbPenDown, true);
        }
        // F is per minute and AddLine takes units per second: F600 becomes 10.
        if (axisWord)
            AddLine(m_own->GetLetterVar('F') / 60.0);
        break;
    case 2:
    case 3:
        // A full circle ends where it starts and may name only its centre, so I, J or K is enough
        // for an arc.
        if (axisWord || WordGiven('I') || WordGiven('J') || WordGiven('K'))
            AddArc(g == 2);
        break;
    case 4:
        ExecuteDwell();
        break;
    case 10:
        ExecuteG10();
        break;
    case 28:
        MoveToParkPos();
        break;
    case 51:
        SelectScaling(true);
        break;
    case 52:
    case 74:
        ReferenceRun(WordGiven('R'));
        break;
    case 63:
    case 65:
    case 66:
    case 84:
        CheckNoRadiusComp(false);
        break;
    case 68:
        SelectRotation(true);
        break;
    // Only waits for the machine; the modal cycle itself is ended by ExecuteLine, which resets the
    // G number.
    case 80:
        SyncWithMachine();
        break;
    case 92:
        ExecuteG92();
        break;
    default:
        // Includes the cycles without a macro file.
        ThrowError(ErrorCode::UnknownGCode);
    }
    // With ModalG53 at 2 the earlier offset returns right after the command; with 1 the mark set
    // here tells EndNonModalG53 that G53 had a command to serve.
    if (m_nonModalG53) {
        LogMessage(0x803, "ExecuteGCode nonmodalG53");
        if (TheGeneralSettings()->ModalG53 == 2) {
            LogMessage(0x803, "ExecuteGCode Set prevOffset");
            SelectWorkOffset(m_prevOffsetG, true);
            ReadbackPos();
            m_nonModalG53 = false;
        }
        m_g53CommandDone = true;
    }
}

// Sets a work offset with G10 L2 Pn. P1 to P6 choose the offset and P0 the active one; under G53
// with P0 there is none to change and nothing happens.
void GCodeParser::ExecuteG10()
{
    if (!WordGiven('L') || m_lNumber != 2)
        ThrowError(ErrorCode::UnknownLCode);
    if (!WordGiven('P'))
        ThrowError(ErrorCode::MissingP);
    int n = static_cast<int>(m_own->GetLetterVar('P'));
    if (n < 0 || n > 6)
        ThrowError(ErrorCode::MissingP);
    if (n == 0)
        n = m_own->GetCurrTransNum();
    if (n == 0)
        return;
    const Transformation* t = m_own->GetActiveTrans();
    const AxisVector machine = t != nullptr ? t->WorkToMachine(m_targetPos) : m_targetPos;
    const bool current = n == m_own->GetCurrTransNum();
    AxisVector offset = TheAxisParameters()->WorkOffset[n - 1];
    // For the active offset the values in force are the base instead of the stored ones. They
    // include the tool length in Z, which is taken off: a total of -80 with a 20 long tool gives
    // -100.
    if (current) {
        offset = t != nullptr ? t->GetTotalOffset() : AxisVector();
        if (m_own->GetModeBit(MsbToolLengthComp))
            offset[2] -= m_own->GetToolLength();
    }
    const uint32_t named = GivenAxisChannels();
    // Only named axes change. An incremental X5 turns an offset of 50 into 55; an absolute word
    // makes the machine coordinate of the programmed point the new offset.
    for (int c = 0; c < AxisVector::Size; ++c) {
        if ((named >> c & 1u) == 0)
            continue;
        if (m_incremental)
            offset[c] += m_increments[c];
        else
            offset[c] = machine[c];
    }
    if (PersistsOffsets()) {
        TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[n - 1] = offset; });
        if (current) {
            m_own->UpdateOffset();
            // Offsets 1 to 6 are selected as G54 to G59, hence the 53.
            SelectWorkOffset(n + 53);
        }
        m_own->PutCurrOffsetToFile();
    } else if (current) {
        // A preview or a run-from scan follows the new offset without touching the stored ones.
        AxisVector applied = offset;
        // The tool length taken off above goes back in for the offset in force, while the offset
        // variables below get the value without it.
        if (m_own->GetModeBit(MsbToolLengthComp))
            applied[2] += m_own->GetToolLength();
        m_own->SetCurrOffsetVec(applied);
        for (int i = 0; i < 9; ++i)
            m_own->SetVar(SysVar::WorkOffset + i, offset[i]);
        ReadbackPos();
    }
    m_own->SetOffsetChanged();
    m_machine->SetOffsetChanged();
}

// Example: the line starts at X30 under an offset of 100 and says G92 X0. Without scaling or
// rotation the offset becomes 100 + (130 - 100) = 130, so the unmoved machine now reads X0.
void GCodeParser::ExecuteG92()
{
    // The point where the line began (B) takes the programmed coordinates (A) without moving the
    // machine: only the axes named on the line change.
    const AxisVector a = m_targetPos;
    AxisVector b = a;
    const uint32_t named = GivenAxisChannels();
    // For axes not named, both points are equal and add nothing to the difference.
    for (int c = 0; c < AxisVector::Size; ++c)
        if ((named >> c & 1u) != 0)
            b[c] = m_lineStartPos[c];
    if (m_machine->GetCurrTransNum() == 0 || m_own->GetCurrTransNum() == 0) {
        // G53 has no offset to shift: the current point keeps its coordinates.
        m_targetPos = b;
        m_own->SetCurrPos(b);
        return;
    }
    const Transformation* t = m_own->GetActiveTrans();
    const AxisVector offset = t->GetTotalOffset() + (t->WorkToMachine(b) - t->WorkToMachine(a));
    // The machine state converts the moves already sent with the old offset.
    WaitForMachine();
    // The machine's offset is changed only if it is a separate state on the same work offset as
    // the parser.
    if (m_machine != m_own.get() && m_machine->GetCurrTransNum() == m_own->GetCurrTransNum())
        m_machine->SetG92Offset(offset);
    m_own->SetG92Offset(offset);
    m_own->SetCurrPos(a);
    // The shift has its own slot among the stored offsets and is written only by a run that keeps
    // offsets.
    if (PersistsOffsets()) {
        TheSettingsStore().EditAxisParameters(
            [&](AxisParameters& axes) { axes.WorkOffset[AxisParameters::G92Offset] = offset; });
        m_own->StoreStateVars();
    }
    ReadbackPos();
}
