/*
 * Carries out one state command, chosen by its letter code. M codes switch mode bits or take over
 * a tool, G codes set modes, offsets or the modal G, and L 49 switches surface mapping; the other
 * handled codes write variables. Where a change affects the transformation or the offsets, the
 * mode bit is set first and the state is then told to update or publish, so that step works on the
 * new mode.
 */
#include "interpreter/ExecuteStateChange.h"

#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "parameters/SysVar.h"

#include <climits>
#include <cmath>

namespace {

constexpr int LogExec = 0x24;

// Converts towards zero, and gives 0 for NaN, infinity or a value outside int. The open bounds one
// beyond the range admit fractions that still truncate into it: 2147483647.5 becomes 2147483647,
// while 2147483648.0 gives 0.
int Truncate(double v)
{
    return std::isfinite(v) && v > INT_MIN - 1.0 && v < INT_MAX + 1.0 ? static_cast<int>(v) : 0;
}

void ExecuteM(MachineState& state, const StateCmd& cmd)
{
    // Tested first: the call costs more than the spindle's switch, twice a line in some programs.
    if (LogFilter::Pass(LogExec))
        LogMessage(LogExec, "Execute MCode %d", cmd.num);
    switch (cmd.num) {
    case 3:
        // The two direction bits exclude each other, so setting one clears the other; M5 clears
        // both.
        state.SetModeBit(MsbSpindleCw, true);
        state.SetModeBit(MsbSpindleCcw, false);
        break;
    case 4:
        state.SetModeBit(MsbSpindleCcw, true);
        state.SetModeBit(MsbSpindleCw, false);
        break;
    case 5:
        state.SetModeBit(MsbSpindleCw, false);
        state.SetModeBit(MsbSpindleCcw, false);
        break;
    case 6:
    case 66: {
        // The command carries no tool data: length, place and number are read from the state's
        // variables, which must be set before this command arrives.
        const double length = state.GetVar(SysVar::ToolLength);
        const int place = Truncate(state.GetVar(SysVar::ToolPlace));
        const int tool = Truncate(state.GetVar(SysVar::ToolNumber));
        state.SetCurrTool(tool, place, length);
        // Comes after SetCurrTool, so the offset is worked out for the new tool.
        state.UpdateToolOffset();
        break;
    }
    case 7:
        state.SetModeBit(MsbMistCoolant, true);
        break;
    case 8:
        state.SetModeBit(MsbFloodCoolant, true);
        break;
    // Mist and flood are switched on separately by M7 and M8 but go off together.
    case 9:
        state.SetModeBit(MsbMistCoolant, false);
        state.SetModeBit(MsbFloodCoolant, false);
        break;
    case 14:
        state.SetModeBit(MsbPenDown, true);
        break;
    case 15:
        state.SetModeBit(MsbPenDown, false);
        break;
    case 50:
        // M50, M51 and M53 serve for both directions: the command's flag says whether the bit is
        // set or cleared.
        ApplyStateBitChange(state, MsbFeedOvrDisabled, cmd);
        break;
    case 51:
        ApplyStateBitChange(state, MsbSpindleOvrDisabled, cmd);
        break;
    case 53:
        ApplyStateBitChange(state, MsbStopDeferred, cmd);
        break;
    default:
        break;
    }
}

void ExecuteG(MachineState& state, const StateCmd& cmd)
{
    // What ends up in the modal G variable: the number itself for 2 and 3, the sent argument for
    // -1, and -1 for a number without a case. Cases that return leave the variable alone.
    double arg = cmd.arg;
    switch (cmd.num) {
    case 2:
    case 3:
        arg = cmd.num;
        [[fallthrough]];
    case -1:
        // The name is copied under the state's lock: only for a log that is kept.
        if (LogFilter::Pass(LogExec))
            LogMessage(LogExec, "ExecuteStateChange target=%s %p G=%d a=%f", state.GetName().c_str(),
                       static_cast<void*>(&state), cmd.num, arg);
        break;
    // Switching commands change a mode, not the motion: like the level switch
    // they leave the modal G as it was.
    case 20:
        ApplyStateBitChange(state, MsbInchUnits, cmd);
        return;
    case 43:
        ApplyStateBitChange(state, MsbToolLengthComp, cmd);
        // Needs the compensation bit set just before.
        state.UpdateOffset();
        return;
    case 51:
        // The parser changed the node itself before it sent this.
        ApplyStateBitChange(state, MsbScaling, cmd);
        state.PublishTrans();
        return;
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
        // The flag marks a return to the offset of a G92, which keeps its shift.
        if (cmd.num > 53 && !cmd.flag)
            state.ClearG92Offset();
        // File offsets count from G53: 53 selects 0, 54 selects 1 and 59 selects 6. A G92 shift is
        // cleared before this, so the newly selected offset starts without it.
        state.SetCurrOffsetFromFile(cmd.num - 53);
        return;
    case 62:
        ApplyStateBitChange(state, MsbPathMode, cmd);
        return;
    case 68:
        ApplyStateBitChange(state, MsbRotation, cmd);
        state.PublishTrans();
        return;
    case 69:
        // Here the flag is not a mode bit but the level to switch to.
        state.SetCurrTransLevel(cmd.flag, false);
        return;
    case 91:
        ApplyStateBitChange(state, MsbIncremental, cmd);
        return;
    default:
        // G0 and G1 sent by their number land here too, and store -1.
        arg = -1.0;
        break;
    }
    state.SetLetterVar('G', arg);
}

void ExecuteL(MachineState& state, const StateCmd& cmd)
{
    if (cmd.num != 49)
        return;
    const int n = state.GetCurrTransNum();
    Transformation* trans = state.GetActiveTrans();
    // Mapping can be switched on for transformations 1 to 6 alone; with another number the request
    // switches it off.
    trans->SetMapping(n >= 1 && n <= 6 && cmd.flag);
    // The transformation's own answer, not the request, goes into the mode bit and the state, so
    // they agree even if the mapping was not taken up.
    const bool mapped = trans->IsSurfaceMapped();
    state.SetModeBit(MsbSurfaceMapping, mapped);
    state.SetSurfaceMapping(mapped);
    state.SetOffsetChanged();
    // Last, so what is published already includes the mapping.
    state.PublishTrans();
}

} // namespace

void ApplyStateBitChange(MachineState& state, int bit, const StateCmd& cmd)
{
    state.SetModeBit(bit, cmd.flag);
}

void ExecuteStateChange(MachineState& state, const StateCmd& cmd)
{
    // Codes are case-sensitive: 'M' is an M code, while 'm' falls to the default branch and sets a
    // variable.
    switch (cmd.code) {
    case 'M':
        ExecuteM(state, cmd);
        break;
    case 'G':
        ExecuteG(state, cmd);
        break;
    case 'S':
        state.SetLetterVar('S', cmd.arg);
        break;
    case 'T':
        state.SetLetterVar('T', cmd.arg);
        if (LogFilter::Pass(LogExec))
            LogMessage(LogExec, "ExecuteStateChange target=%s T=%f", state.GetName().c_str(), cmd.arg);
        break;
    case '#':
        state.SetLetterIndexVar('#', cmd.num, cmd.arg);
        if (cmd.num > SysVar::MachineStateFirst && cmd.num <= SysVar::MachineStateLast && LogFilter::Pass(LogExec))
            LogMessage(LogExec, "ExecuteStateChange target=%s #=%d val=%f", state.GetName().c_str(), cmd.num, cmd.arg);
        break;
    case 'L':
        ExecuteL(state, cmd);
        break;
    case 'P':
        // A negative number stands for P without an index; from 0 upwards it selects an indexed P
        // variable.
        if (cmd.num >= 0)
            state.SetLetterIndexVar('P', cmd.num, cmd.arg);
        else
            state.SetLetterVar('P', cmd.arg);
        break;
    default:
        // Other letters and the plasma spindle-on 'm' set their letter
        // variable; codes without one (such as 'b') change nothing here.
        if ((cmd.code >= 'A' && cmd.code <= 'Z') || cmd.code == 'm')
            state.SetLetterVar(cmd.code, cmd.arg);
        break;
    }
}
