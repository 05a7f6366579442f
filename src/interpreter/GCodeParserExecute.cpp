// Executing a parsed line: statements, G commands, modal moves, M and L words.
#include <cmath>

#include "foundation/LogMessage.h"
#include "foundation/MessageListStore.h"
#include "foundation/Print.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MotionLimits.h"
#include "interpreter/TextControl.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"

namespace {

constexpr uint32_t Bit(char letter)
{
    return 1u << (letter - 'A');
}

constexpr uint32_t AxisWords = Bit('A') | Bit('B') | Bit('C') | Bit('U') | Bit('V') | Bit('W') | Bit('X') |
                               Bit('Y') | Bit('Z');

}  // namespace

void GCodeParser::ExecuteLine()
{
    m_own->SetCurrPos(m_targetPos);
    ClearWordGiven('N');
    if ((m_statementFlags & ~(1u << StmtUntil)) != 0) {
        ExecuteStatements();
    } else if (WordGiven('G')) {
        const int g0 = m_gNumber;
        if (WordGiven('M')) {
            const AxisVector target = m_targetPos;
            switch (m_mNumber) {
            case 3: case 4: case 5: case 7: case 8: case 9:
                ExecuteM(m_mNumber);
                break;
            default:
                ThrowError(-1017);
            }
            m_gNumber = g0;
            m_targetPos = target;
            m_own->SetCurrPos(m_targetPos);
        }
        const bool cycle = IsDrillCycle(m_gNumber);
        const bool motion = cycle || m_gNumber <= 4;
        if (motion)
            SetLetterAndSend('G', m_gNumber);
        if (cycle) {
            m_drillDepth = m_own->GetLetterVar('Z');
            SetLetterAndSend('z', m_drillDepth);
        }
        ExecuteGCode(m_gNumber);
        if (cycle) {
            ClearWordGiven('Z');
            SetAxisWord('Z', m_drillDepth / m_unitFactor);
            m_gNumber = g0;
        }
        // Scaling and rotation switch the transformation: like the other switching commands they leave
        // the modal motion as it was.
        if (!motion && g0 != 51 && g0 != 68) {
            m_gNumber = -1;
            SetLetterAndSend('G', -1);
        } else if (!motion) {
            m_gNumber = static_cast<int>(m_own->GetLetterVar('G'));
        }
    } else if ((m_wordMask & AxisWords) != 0) {
        if (m_gNumber < 0)
            ThrowError(-1036);
        const int g0 = m_gNumber;
        if (IsDrillCycle(g0)) {
            if (WordGiven('Z')) {
                m_drillDepth = m_own->GetLetterVar('Z');
                ClearWordGiven('Z');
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
            switch (m_mNumber) {
            case 2:
                m_stopReason = m_nestLevel > 0 ? StopSubprogramEnd : StopProgramEnd;
                break;
            case 30:
                m_stopReason = StopM30;
                break;
            case 99:
                if (m_nestLevel == 0)
                    ThrowError(-1061);
                m_stopReason = StopProgramEnd;
                break;
            default:
                ExecuteM(m_mNumber);
                break;
            }
        } else if (WordGiven('L') && (!IsPreview() || m_lNumber == 51)) {
            switch (m_lNumber) {
            case 0:
            case 2:
                break;
            case 49: {
                StateCmd cmd('L', 49);
                cmd.flag = m_own->GetLetterVar('K') != 0.0;
                m_head->AddCmd(cmd);
                m_own->SetOffsetChanged();
                m_machine->SetOffsetChanged();
                SyncWithMachine();
                break;
            }
            case 53:
                StoreWorkOffset();
                break;
            default:
                // Surface-map points and tool-table edits belong to layers this build lacks.
                ThrowError(-1029);
            }
        }
    }
    EndNonModalG53();
    m_lastPos = m_targetPos;
}

void GCodeParser::EndNonModalG53()
{
    if (!m_nonModalG53)
        return;
    LogMessage(0x803, "ExecuteLine nonmodalG53");
    if (TheGeneralSettings.ModalG53 == 1) {
        if (!m_g53CommandDone) {
            m_nonModalG53 = false;
            ThrowError(-1073);
        }
        LogMessage(0x803, "ExecuteLine Set prevOffset");
        SelectWorkOffset(m_prevOffsetG);
        ReadbackPos();
    }
    m_nonModalG53 = false;
}

void GCodeParser::ExecuteGCode(int g)
{
    if (g <= 3 && g >= 0)
        m_usedOffsets |= 1u << (m_offsetIndex & 31);
    if ((g == 73 || g == 79 || (g >= 81 && g <= 89)) && RunCodeMacro('G', g))
        return;
    const bool axisWord = (m_wordMask & AxisWords) != 0;
    switch (g) {
    case 0:
        if (!MachineState::IsTangentialMode())
            CheckNoRadiusComp(false);
        if (axisWord)
            AddLine(-1.0);
        break;
    case 1:
        if (axisWord)
            AddLine(m_own->GetLetterVar('F') / 60.0);
        break;
    case 2:
    case 3:
        if (axisWord || WordGiven('I') || WordGiven('J') || WordGiven('K'))
            AddArc(g == 2);
        break;
    case 4:
        ExecuteDwell();
        break;
    case 10:
        ExecuteG10();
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
    case 80:
        SyncWithMachine();
        break;
    case 92:
        ExecuteG92();
        break;
    default:
        // Includes G28 (park position) and cycles without a macro file.
        ThrowError(-1000);
    }
    if (m_nonModalG53) {
        LogMessage(0x803, "ExecuteGCode nonmodalG53");
        if (TheGeneralSettings.ModalG53 == 2) {
            LogMessage(0x803, "ExecuteGCode Set prevOffset");
            SelectWorkOffset(m_prevOffsetG);
            ReadbackPos();
            m_nonModalG53 = false;
        } else if (TheGeneralSettings.ModalG53 == 0) {
            ThrowError(-1074);
        }
        m_g53CommandDone = true;
    }
}

void GCodeParser::AddLine(double feed)
{
    const bool rapid = feed == -1.0;
    if (!rapid && feed < 0.01)
        ThrowError(-1041);
    if (WordGiven('I') || WordGiven('J') || WordGiven('K'))
        ThrowError(-1037);
    const Condition* until = StatementGiven(StmtUntil) ? &m_condition : nullptr;
    const bool explicitC = WordGiven('C') || (rapid && WordGiven('G') && m_gNumber == 28);
    const int code = CheckSoftLimits(*m_own, true, m_lastPos, m_targetPos, !m_toolChangeMacro);
    if (code != 0)
        RangeError(code);
    LogMessage(0x806, "AddLine to X%1.3f Y%1.3f Z%1.3f C%1.3f rapid=%d", m_targetPos[0], m_targetPos[1],
               m_targetPos[2], m_targetPos[5], rapid ? 1 : 0);
    m_head->AddLine(m_targetPos, feed, rapid, until, explicitC);
    if (until != nullptr) {
        SyncWithMachine();
        if (GetErrorCode() == -102)
            ClearError();
    }
}

void GCodeParser::AddArc(bool clockwise)
{
    if (WordGiven('A') || WordGiven('B') || WordGiven('C'))
        ThrowError(-1038);
    if (WordGiven('U') || WordGiven('V') || WordGiven('W'))
        ThrowError(-1039);
    const double feed = m_own->GetLetterVar('F') / 60.0;
    if (feed < 0.01)
        ThrowError(-1041);
    if (m_resumeArc) {
        for (int i = 0; i < 3; ++i)
            if (!WordGiven(static_cast<char>('X' + i)))
                m_targetPos[i] = m_lastPos[i];
        LogMessage(0x41, "AddArc resumeArc end=(%f,%f,%f)", m_targetPos[0], m_targetPos[1], m_targetPos[2]);
        LogMessage(0x41, "AddArc resumeArc start=(%f,%f,%f)", m_lastPos[0], m_lastPos[1], m_lastPos[2]);
    }
    const XyzVector s(m_lastPos[0], m_lastPos[1], m_lastPos[2]);
    const XyzVector e(m_targetPos[0], m_targetPos[1], m_targetPos[2]);
    XyzVector cen;
    const bool i = WordGiven('I'), j = WordGiven('J'), k = WordGiven('K');
    const double vi = m_own->GetLetterVar('I'), vj = m_own->GetLetterVar('J'), vk = m_own->GetLetterVar('K');
    int n = -1;
    bool radiusArc = false;
    if (i && j && k) {
        ThrowError(-1040);
    } else if (i && j) {
        n = 2, cen.x = vi, cen.y = vj;
    } else if (i && k) {
        n = 1, cen.x = vi, cen.z = vk;
    } else if (j && k) {
        n = 0, cen.y = vj, cen.z = vk;
    } else if (i || j || k) {
        // One word alone: the plane decides which other value completes the centre.
        if (i && m_plane == 0)
            n = 2, cen.x = vi, cen.y = vj;
        else if (i && m_plane == 1)
            n = 1, cen.x = vi, cen.z = vk;
        else if (j && m_plane == 0)
            n = 2, cen.y = vj, cen.x = vi;
        else if (j && m_plane == 2)
            n = 0, cen.y = vj, cen.z = vk;
        else if (k && m_plane == 1)
            n = 1, cen.z = vk, cen.x = vi;
        else if (k && m_plane == 2)
            n = 0, cen.z = vk, cen.y = vj;
        else
            ThrowError(-1040);
    } else if (WordGiven('R')) {
        radiusArc = true;
        const double r = m_own->GetLetterVar('R');
        bool ok = false;
        if (m_plane == 0) {
            n = 2;
            ok = ArcCenterFromRadius(s.x, s.y, e.x, e.y, r, clockwise, cen.x, cen.y);
        } else if (m_plane == 1) {
            n = 1;
            ok = ArcCenterFromRadius(s.z, s.x, e.z, e.x, r, clockwise, cen.z, cen.x);
        } else {
            n = 0;
            ok = ArcCenterFromRadius(s.y, s.z, e.y, e.z, r, clockwise, cen.y, cen.z);
        }
        if (!ok)
            ThrowError(-1063);
    } else {
        ThrowError(-1040);
    }
    if (radiusArc || TheGeneralSettings.CenterAbs) {
        cen[n] = m_lastPos[n];
    } else {
        cen.x += s.x;
        cen.y += s.y;
        cen.z += s.z;
    }
    const int u = (n + 1) % 3, v = (n + 2) % 3;
    if (!CheckRadiusOk(s[u], s[v], cen[u], cen[v], e[u], e[v]))
        ThrowError(-1022);
    double radius, startAngle, endAngle, sweep, tsu, tsv, teu, tev;
    ArcAngles(s[u], s[v], cen[u], cen[v], e[u], e[v], clockwise, radius, startAngle, endAngle, sweep, tsu, tsv, teu,
              tev);
    const int code = CheckArcSoftLimits(*m_own, s, cen, e, clockwise, n, radius, startAngle, endAngle, sweep);
    if (code != 0 && !((code & 1024) != 0 && m_toolChangeMacro))
        RangeError(code);
    LogMessage(0x806, "AddArc to X%1.3f Y%1.3f Z%1.3f", m_targetPos[0], m_targetPos[1], m_targetPos[2]);
    if (!m_own->GetModeBit(MsbRadiusCompLeft) && !m_own->GetModeBit(MsbRadiusCompRight))
        m_head->SetCornerArc(s, clockwise ? 2 : 3, 0);
    m_head->AddArc(m_targetPos, cen, feed, n, clockwise);
}

void GCodeParser::ExecuteM(int m)
{
    StateCmd cmd('M', m);
    switch (m) {
    case 3: case 4: case 5: case 7: case 8: case 9: case 14: case 15:
        break;
    case 50: case 51: case 53:
        // P0 disables the override (M53: defers stops); without P0 the switch returns to normal.
        cmd.flag = WordGiven('P') && m_own->GetLetterVar('P') == 0.0;
        break;
    default:
        // Tool changes, prompts and the other machine functions belong to layers this build lacks.
        ThrowError(-1001);
    }
    ExecuteStateChange(*m_own, cmd);
    m_head->AddCmd(cmd);
}

void GCodeParser::ExecuteG10()
{
    if (!WordGiven('L') || m_lNumber != 2)
        ThrowError(-1029);
    if (!WordGiven('P'))
        ThrowError(-1076);
    int n = static_cast<int>(m_own->GetLetterVar('P'));
    if (n < 0 || n > 6)
        ThrowError(-1076);
    if (n == 0)
        n = m_own->GetCurrTransNum();
    if (n == 0)
        return;
    const Transformation* t = m_own->GetActiveTrans();
    const AxisVector machine = t != nullptr ? t->WorkToMachine(m_targetPos) : m_targetPos;
    const bool current = n == m_own->GetCurrTransNum();
    AxisVector offset = TheAxisParameters.WorkOffset[n - 1];
    if (current) {
        offset = t != nullptr ? t->GetTotalOffset() : AxisVector();
        if (m_own->GetModeBit(MsbToolLengthComp))
            offset[2] -= m_own->GetToolLength();
    }
    static const char axes[9] = {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'};
    for (int i = 0; i < 9; ++i) {
        if (!WordGiven(axes[i]))
            continue;
        if (m_incremental)
            offset[i] += m_increments[i];
        else
            offset[i] = machine[i];
    }
    if (PersistsOffsets()) {
        TheAxisParameters.WorkOffset[n - 1] = offset;
        if (current) {
            m_own->UpdateOffset();
            SelectWorkOffset(n + 53);
        }
        m_own->PutCurrOffsetToFile();
    } else if (current) {
        // A preview or a run-from scan follows the new offset without touching the stored ones.
        AxisVector applied = offset;
        if (m_own->GetModeBit(MsbToolLengthComp))
            applied[2] += m_own->GetToolLength();
        m_own->SetCurrOffsetVec(applied);
        for (int i = 0; i < 9; ++i)
            m_own->SetVar(900 + i, offset[i]);
        ReadbackPos();
    }
    m_own->SetOffsetChanged();
    m_machine->SetOffsetChanged();
}

void GCodeParser::ExecuteG92()
{
    if (MachineState::GetActive().GetCurrTransNum() == 0 || m_own->GetCurrTransNum() == 0)
        return;
    const AxisVector a = m_targetPos;
    ReadbackPos();
    const AxisVector b = m_targetPos;
    const Transformation* t = m_own->GetActiveTrans();
    const AxisVector p = (t != nullptr ? t->GetTotalOffset() : AxisVector()) + b - a;
    m_own->SetCurrOffsetVec(t != nullptr ? t->WorkToMachine(p) : p);
    if (PersistsOffsets()) {
        TheAxisParameters.WorkOffset[AxisParameters::G92Offset] = p;
        m_own->StoreStateVars();
    }
    ReadbackPos();
}

// ---------------------------------------------------------------- statements

void GCodeParser::ExecuteStatements()
{
    const uint32_t others = m_statementFlags & ~(1u << StmtUntil);
    auto alone = [&](int code) { return m_wordMask == 0 && (others & ~(1u << code)) == 0; };
    if (StatementGiven(StmtOutput)) {
        if (!alone(StmtOutput))
            ThrowError(-1048);
        SendOutputCommand(m_mNumber, m_outputState);
    } else if (StatementGiven(StmtIf)) {
        if (!alone(StmtIf))
            ThrowError(-1033);
        ExecuteIf();
    } else if (StatementGiven(StmtElse)) {
        if (!alone(StmtElse))
            ThrowError(-1033);
        if (m_ifStack.empty() || m_ifStack.back() != 2)
            ThrowError(-1049);
        m_ifStack.back() = 3;
        SkipBlock(StmtEndif);
    } else if (StatementGiven(StmtEndif)) {
        if (!alone(StmtEndif))
            ThrowError(-1033);
        if (m_ifStack.empty())
            ThrowError(-1050);
        m_ifStack.pop_back();
    } else if (StatementGiven(StmtCall)) {
        if ((others & ~(1u << StmtCall)) != 0 || WordGiven('G') || WordGiven('M'))
            ThrowError(-1034);
        ThrowError(-1005);  // subprogram calls need the subprogram layer
    } else if (StatementGiven(StmtSkip)) {
        if (!alone(StmtSkip))
            ThrowError(-1035);
        FindLabel(m_label, false);
    } else if (StatementGiven(StmtRewind)) {
        if (!alone(StmtRewind))
            ThrowError(-1035);
        Restart();
    } else if (StatementGiven(StmtExit)) {
        m_stopReason = StopExit;
    } else if (StatementGiven(StmtCls)) {
        AddToMessageListStore("\f");
    } else if (StatementGiven(StmtPrint)) {
        if (!alone(StmtPrint))
            ThrowError(-1059);
        if (!IsPreview()) {
            if (m_printMode == 1)
                ThrowError(-1064);  // no log file is ever open here
            Print(m_printText);
        }
        m_printText.clear();
    } else if (StatementGiven(StmtRepeat)) {
        if (!alone(StmtRepeat))
            ThrowError(-1053);
        ExecuteRepeat();
    } else if (StatementGiven(StmtNext)) {
        if (!alone(StmtNext))
            ThrowError(-1053);
        ExecuteNext();
    } else if ((others & (0x1Fu << StmtAskBool)) != 0) {
        ThrowError(-1005);  // operator prompts need the prompt layer
    } else if (StatementGiven(StmtLogfile)) {
        if (!alone(StmtLogfile))
            ThrowError(-1077);
        ThrowError(-1005);
    }
}

void GCodeParser::ExecuteIf()
{
    SyncWithMachine();
    if (m_condition.Evaluate(*m_machine)) {
        m_ifStack.push_back(2);
    } else {
        m_ifStack.push_back(3);
        SkipBlock(StmtElse);
    }
}

void GCodeParser::SkipBlock(int target)
{
    const int start = GetLineNumber();
    int depth = 0;
    while (NextLine()) {
        int letter = 0, index = -1;
        double value = 0.0;
        if (!ReadWord(letter, index, value))
            continue;
        if (letter == 'N' && !ReadWord(letter, index, value))
            continue;
        SkipBlanksAndComments();
        if (letter == StmtEndif || (depth == 0 && letter == target)) {
            if (!AtEndOfLine())
                ThrowError(-1033);
            if (depth > 0) {
                --depth;
                continue;
            }
            if (letter == StmtEndif && !m_ifStack.empty())
                m_ifStack.pop_back();
            return;
        }
        if (letter == StmtIf)
            ++depth;
    }
    GotoLine(start);
    ThrowError(-1051);
}

void GCodeParser::ExecuteRepeat()
{
    if (m_repeatLine != 0)
        ThrowError(-1054);
    if (m_repeatCount > 0) {
        m_repeatLine = GetLineNumber();
        return;
    }
    m_repeatCount = 0;
    const int start = GetLineNumber();
    while (NextLine()) {
        int letter = 0, index = -1;
        double value = 0.0;
        if (!ReadWord(letter, index, value))
            continue;
        if (letter == 'N' && !ReadWord(letter, index, value))
            continue;
        SkipBlanksAndComments();
        if (letter == StmtNext) {
            if (!AtEndOfLine())
                ThrowError(-1053);
            return;
        }
    }
    GotoLine(start);
    ThrowError(-1056);
}

void GCodeParser::ExecuteNext()
{
    if (m_repeatLine == 0)
        ThrowError(-1055);
    if (--m_repeatCount > 0)
        GotoLine(m_repeatLine);
    else
        m_repeatLine = 0;
}
