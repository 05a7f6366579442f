// M words, tool selection with the tool table, subprograms, macro files and the park move.
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "coordinates/Transformation.h"
#include "foundation/Folders.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/MacroFolders.h"
#include "foundation/NumberText.h"
#include "foundation/Print.h"
#include "foundation/TextMark.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/BackEndAccess.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/TextCatalog.h"
#include "interpreter/TextControl.h"
#include "interpreter/TextFileSource.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"

namespace {

// A file of a folder that is not there: only a text loaded before can answer for it.
class AbsentFile final : public TextFileSource {
public:
    bool Open(const std::string&) override { return false; }
    int64_t Size() override { return -1; }
    int64_t Read(char*, int64_t) override { return 0; }
    void Close() override {}
};

// MoveToParkPos asks of these letters whether a word was given for at least one of them; which
// axes were meant comes from GivenAxisChannels, so the order here does not matter to it.
constexpr char AxisLetters[9] = {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'};

// The cast drops the fraction towards zero: 6.9 gives 6 and -0.5 gives 0. The value must fit an
// int, since the language leaves the cast undefined beyond that range.
int TruncateMacroText(double v)
{
    return static_cast<int>(v);
}

// A failed write keeps the table in memory for this run and tells the operator.
void SaveToolTable()
{
    // The guard is held across Save and Write, so that no other holder of it can change the file's
    // content between the two steps.
    std::lock_guard<std::mutex> lock(ToolTableFile.Guard());
    TheToolTable().Save(ToolTableFile);
    if (!ToolTableFile.Write())
        ReportWriteFailure(ToolTableFile.GetName(), TextMark("The tool data hold until the program ends."));
}

// Replaces the first "%s" of a catalogue text; the text itself is never a printf format.
std::string Fill(const std::string& format, const std::string& arg)
{
    // With "undefined macro %s" and "M6.txt" the result is "undefined macro M6.txt". A text
    // without the mark gets the argument appended, so a translation that lost it still shows the
    // name.
    const size_t at = format.find("%s");
    if (at == std::string::npos)
        return format + arg;
    return format.substr(0, at) + arg + format.substr(at + 2);
}

std::string BaseName(const std::string& path)
{
    // "macros/M6.txt" gives "M6.txt"; a path that ends in a slash gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    // "jobs/part.nc" gives "jobs". A bare file name gives ".", so a search beside it looks in the
    // current folder.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

// ---------------------------------------------------------------- M words

void GCodeParser::ExecuteM(int m)
{
    // The work is split over two switches. The first checks the word and fills the command, the
    // macro arguments and the macro number; the second sends commands and runs macros. What the
    // first one puts into cmd is what the second one sends.
    StateCmd cmd('M', m);
    // ExecuteSubPrg hands these values to the macro as #0, #1 and so on, so values left from an
    // earlier word would reach the wrong macro.
    m_macroArgs.clear();
    const BackEndAccess* backEnd = m_headAccess;
    // The override is a percentage: 50 gives the factor 0.5. Without a back end the factor is 1.0.
    const double ovr = backEnd != nullptr ? backEnd->GetSpindleOverride() / 100.0 : 1.0;
    const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
    const GeneralSettings& gs = *settings;
    int macroNumber = m;

    switch (m) {
    case 0:
    case 1:
        break;
    case 3:
    case 4:
    case 5:
        // A spindle that does not yet turn in the asked direction counts as starting from speed 0.
        // With the clockwise bit set, M4 therefore passes 0 to its macro, while a repeated M3
        // passes the last S. The bits are read before ExecuteStateChange gets the command.
        if ((m == 3 && !m_own->GetModeBit(MsbSpindleCw)) || (m == 4 && !m_own->GetModeBit(MsbSpindleCcw)))
            m_lastS = 0.0;
        ExecuteStateChange(*m_own, cmd);
        // The macro sees the last speed as #0, the delay as #1 and the ramp as #2. A ramp of 2.0
        // at 50 percent override arrives as 1.0.
        m_macroArgs = {m_lastS, gs.SpindleDelay, gs.SpindleRamp * ovr};
        break;
    case 6:
    case 66:
        ExecuteToolChange(m, macroNumber);
        // In mode 2 ExecuteToolChange has already sent the M command itself, so going on would
        // send it again and run a macro.
        if (gs.ToolChangeMode == 2)
            return;
        break;
    case 7:
    case 8:
    case 9:
        ExecuteStateChange(*m_own, cmd);
        // The leading 0.0 keeps the delay in #1, the same place where the spindle macros find
        // theirs.
        m_macroArgs = {0.0, gs.CoolantDelay};
        break;
    case 46:
        m_own->SetModeBit(MsbThcRequested, true);
        GetThcParameters(cmd);
        break;
    case 47:
        m_own->SetModeBit(MsbThcRequested, false);
        break;
    case 50:
    case 51:
    case 53:
        // P has no default here: P0 makes the flag true and another value makes it false, so M50
        // P0 sets the "override disabled" bit and M50 P1 clears it.
        if (!WordGiven('P'))
            ThrowError(ErrorCode::MissingP);
        cmd.flag = m_own->GetLetterVar('P') == 0.0;
        break;
    case 2:
    case 10:
    case 11:
    case 14:
    case 15:
    case 30:
    case 41:
    case 42:
    case 43:
    case 44:
    case 60:
    case 61:
        break;
    default:
        // An unknown number ends here, before a command is sent or a macro is run. A new M number
        // therefore has to be added to this switch even if the default of the second one would
        // serve it.
        ThrowError(ErrorCode::UnknownMCode);
    }

    switch (m) {
    case 0:
    case 1:
        AskOperator(OperatorPrompt::Breakpoint(), cmd);
        break;
    case 15:
        LogMessage(0x803, "ExecuteM Pen up");
        m_own->SetModeBit(MsbPenDown, false);
        [[fallthrough]];
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
        // The command is queued ahead of the macro, so it precedes whatever the macro sends.
        m_head->AddCmd(cmd);
        RunCodeMacro('M', m);
        // Read after the macro, because a macro can change S: ExecuteSubPrg copies it back for the
        // M3 macro of a jet machine. The next M3, M4 or M5 starts from this value.
        m_lastS = m_own->GetLetterVar('S');
        if (m == 3 && gs.MachineType == MachineKinds::PlasmaCutter) {
            // The same command goes out a second time under the code 'm', behind everything the
            // macro queued.
            cmd.code = 'm';
            m_head->AddCmd(cmd);
        }
        break;
    case 6:
    case 66: {
        // The flag was set by TrySetTool inside ExecuteToolChange. The tool is thus already
        // selected in the interpreter, but neither the command nor the macro follows.
        if (m_skipTool)
            return;
        m_head->AddCmd(cmd);
        // While the machine runs the changer's macro the changer's state is
        // not known: the machine's state says so from the change's first move
        // until its last one, so that a stop on the way leaves it unknown.
        // The interpreter, ahead of the machine, keeps its own value.
        const bool changer = macroNumber == 6;
        // ExecuteToolChange turns 6 into 66 when the change mode is 0, and then neither of these
        // two messages is sent.
        auto sendChangerKnown = [this](double known) {
            StateCmd changerKnown('#', SysVar::ToolChangerKnown);
            changerKnown.arg = known;
            m_head->AddCmd(changerKnown);
        };
        if (changer)
            sendChangerKnown(0.0);
        RunCodeMacro('M', macroNumber);
        // The tool is read back from its variable, because the macro, or FinishToolChange after a
        // macro that failed, may have left another number than the one asked for. A number the
        // table does not know changes nothing here.
        TrySetTool(TruncateMacroText(m_own->GetVar(SysVar::ToolNumber)), -1, true, true);
        // The same M command stands before and after the macro, so the two enclose what the macro
        // sent.
        m_head->AddCmd(cmd);
        // Read after the macro, so a value the macro itself assigned is the one that reaches the
        // machine.
        if (changer)
            sendChangerKnown(m_own->GetVar(SysVar::ToolChangerKnown));
        break;
    }
    case 10:
    case 11:
    case 41:
    case 42:
    case 43:
    case 44:
    case 60:
    case 61:
        // The macro replaces the plain command; the command goes out only when RunCodeMacro
        // reports false.
        if (!RunCodeMacro('M', m))
            m_head->AddCmd(cmd);
        break;
    case 14:
        // M14 sends no M command of its own; it leaves this flag behind and, if an F word is
        // given, passes its value on as P.
        m_penDownPending = true;
        if (WordGiven('F'))
            SetLetterAndSend('P', m_own->GetLetterVar('F'));
        break;
    case 50:
    case 51:
    case 53:
        SetMachineSwitch(m, cmd.flag);
        break;
    default:
        // After the checks above this is reached by M2, M30, M46 and M47, which have no macro.
        m_head->AddCmd(cmd);
        break;
    }
}

void GCodeParser::ExecuteToolChange(int m, int& macroNumber)
{
    // The order matters: compensation is checked before anything changes, the old tool's time is
    // stored while the variables still describe that tool, and only then does TrySetTool overwrite
    // them.
    const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
    const GeneralSettings& gs = *settings;
    if (gs.ToolChangeMode == 0)
        macroNumber = 66;
    CheckNoRadiusComp(false);
    const int tool = TruncateMacroText(m_own->GetLetterVar('T'));
    const int previous = m_own->GetCurrTool();
    if (tool != previous)
        StoreToolUseTime();
    const bool ok = TrySetTool(tool, -1, true, true);
    // Mode 2 lets a number pass that the table does not have; the other modes stop the program.
    if (!ok && gs.ToolChangeMode != 2)
        ThrowError(ErrorCode::ToolNotFound);
    if (gs.ToolChangeMode == 2) {
        SetIndexVarAndSend('#', SysVar::PreviousTool, previous);
        m_head->AddCmd(StateCmd('M', m));
        return;
    }
    SetLetterAndSend('T', m_own->GetCurrTool());
}

void GCodeParser::GetThcParameters(StateCmd& cmd)
{
    // The command carries the voltage in arg, the lower height limit in argB and the upper one in
    // argC. Without a V word the voltage comes from the machine's state, not from the
    // interpreter's own.
    cmd.arg = WordGiven('V') ? m_own->GetLetterVar('V') : m_machine->GetVar(SysVar::ThcVoltage);
    const double zMin = m_machine->GetAxisMin(2), zMax = m_machine->GetAxisMax(2);
    cmd.argB = zMin;
    if (WordGiven('I')) {
        const double i = m_own->GetLetterVar('I');
        if (i > zMin && i < zMax)
            cmd.argB = i;
    }
    cmd.argC = zMax;
    if (WordGiven('J')) {
        const double j = m_own->GetLetterVar('J');
        // J is compared with the lower limit chosen above, not with the axis end. With Z from -100
        // to 0, I-40 sets the lower limit to -40; J-50 is then ignored and the upper limit stays
        // 0. Values outside the range are dropped without an error.
        if (j > cmd.argB && j < zMax)
            cmd.argC = j;
    }
}

void GCodeParser::SetMachineSwitch(int n, bool on)
{
    // Every number other than 50 and 51 falls to the last bit, so callers must pass 50, 51 or 53.
    // ExecuteSubPrg also uses this method to put the switches back after a macro.
    const int bit = n == 50 ? MsbFeedOvrDisabled : n == 51 ? MsbSpindleOvrDisabled : MsbStopDeferred;
    m_own->SetModeBit(bit, on);
    StateCmd cmd('M', n);
    cmd.flag = on;
    m_head->AddCmd(cmd);
}

// ---------------------------------------------------------------- tools

bool GCodeParser::TrySetTool(int tool, int place, bool loadUseTime, bool loadToolWords)
{
    LogMessage(0x8004, "TrySetTool() T=%d", tool);
    ToolRecord rec;
    // The lookup comes first, so a false return leaves letters, variables and the current tool as
    // they were.
    if (!TheToolTable().GetTool(rec, tool, place))
        return false;
    const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
    const GeneralSettings& gs = *settings;
    WaitForMachine();
    SetLetterAndSend('T', tool);
    const bool knife = gs.MachineType == MachineKinds::KnifeCutter && (rec.type == 13 || rec.type == 14);
    ModeMachine().SetTangentialMode(knife);
    if (loadToolWords) {
        // P receives the tool's place. For a tangential knife and on a plasma cutter P keeps its
        // value; M14 uses that letter for another purpose.
        if (!knife && gs.MachineType != MachineKinds::PlasmaCutter)
            SetLetterAndSend('P', rec.numP);
        // A D word wins over the table unless the settings ignore it. It changes only this local
        // record: with 8.0 in the table and D6, the diameter variable below becomes 6.0 and the
        // table keeps 8.0.
        if (WordGiven('D') && !gs.IgnoreD)
            rec.dia1 = m_own->GetLetterVar('D');
        else
            SetLetterAndSend('D', rec.dia1);
        // An L word is always an L-code and never sets the L letter, so the table's length stands.
        SetLetterAndSend('L', rec.len1);
    }
    m_own->SetCurrTool(tool, rec.numP, rec.len1);
    const std::pair<int, double> vars[] = {
        {SysVar::ToolNumber, tool},
        {SysVar::ToolPlace, rec.numP},
        {SysVar::ToolType, rec.type},
        {SysVar::ToolDiameter, rec.dia1},
        {SysVar::ToolDiameter2, rec.dia2},
        {SysVar::ToolLength, rec.len1},
        {SysVar::ToolLength2, rec.len2},
        {SysVar::ToolMaxRpm, rec.maxRpm},
        {SysVar::ToolMaxLife, rec.maxLife},
        {SysVar::ToolDefaultS, rec.defaultS},
        {SysVar::ToolDefaultF, rec.defaultF},
        {SysVar::ToolPressure, rec.pressure},
        {SysVar::ToolOffset, rec.offset.x},
        {SysVar::ToolOffset + 1, rec.offset.y},
        {SysVar::ToolOffset + 2, rec.offset.z},
    };
    for (const auto& v : vars)
        SetIndexVarAndSend('#', v.first, v.second);
    // FinishToolChange passes false here, so the use time counted so far is not replaced by the
    // table's value.
    if (loadUseTime) {
        SetIndexVarAndSend('#', SysVar::ToolUseTime, rec.useTime);
        MachineState::SetToolUseTime(rec.useTime);
    }
    // Simulation and preview pass through here too, but they must not write the stored variables.
    if (m_head->GetMachineType() == MachineType::RealMachine)
        m_own->SaveChangedVariables();
    m_own->SetToolOffset(rec.offset, rec.altZaxis);
    const int offsetNumber = m_own->GetCurrTransNum();
    // The tool offset applies with work offsets 1 to 6, which ExecuteSubPrg selects as G54 to G59.
    // With another number, such as 0, it is recorded but switched off.
    m_own->EnableToolOffset(offsetNumber >= 1 && offsetNumber <= 6);
    if (m_messages != nullptr)
        m_messages->Post(ToolOffsetChanged{tool, ToolRecord::GetOrientationVector(rec.toolOrient)});
    m_toolMaxS = rec.maxRpm;
    m_head->SetMaxRpm(rec.maxRpm);
    if (tool != 0)
        TheToolTable().SetToolUsed(tool);
    // The job flag of the tool table marks a tool whose lines are skipped.
    m_skipTool = m_head->GetMachineType() != MachineType::Preview && TheToolTable().IsToolEnabled(tool);

    // The general replacement wins over the tool's own default. The flag stays true if either was
    // sent and is taken back if neither applies; S below follows the same pattern.
    m_toolFOverride = true;
    if (gs.DoReplaceF)
        SetLetterAndSend('F', gs.ReplaceFby);
    else if (rec.overrideF)
        SetLetterAndSend('F', rec.defaultF);
    else
        m_toolFOverride = false;
    m_toolDefaultS = rec.defaultS;
    m_toolSOverride = true;
    if (gs.DoReplaceS)
        SetLetterAndSend('S', gs.ReplaceSby);
    else if (rec.overrideS)
        SetLetterAndSend('S', rec.defaultS);
    else
        m_toolSOverride = false;
    DebugToolVars();
    return true;
}

void GCodeParser::StoreToolUseTime()
{
    const double used = m_own->GetVar(SysVar::ToolUseTime), life = m_own->GetVar(SysVar::ToolMaxLife);
    // A tool with a life of 0 has no use time kept in the table.
    if (life == 0.0)
        return;
    ToolRecord rec;
    if (m_own->GetCurrTool() == 0 || !TheToolTable().GetTool(rec, m_own->GetCurrTool(), m_own->GetCurrToolPlace()))
        return;
    // Without this test the tool file would be written even when nothing has changed.
    if (rec.useTime == used)
        return;
    LogMessage(0x13, "ToolLife=%0.2fmin used=%0.2fmin", rec.maxLife, used);
    rec.useTime = used;
    // The table in memory gets the new time in a preview as well; just the file is spared.
    TheToolTable().AddTool(rec);
    // A preview never writes the operator's files.
    if (!IsPreview()) {
        SaveToolTable();
    }
}

void GCodeParser::StoreToolFromVariables()
{
    // This goes the opposite way to TrySetTool: the variables are the source, and the record, the
    // letters and the current tool follow them.
    const int tool = TruncateMacroText(m_own->GetVar(SysVar::ToolNumber)),
              place = TruncateMacroText(m_own->GetVar(SysVar::ToolPlace));
    ToolRecord rec;
    // Starting from the existing record keeps the fields that have no variable here, such as the
    // orientation and the F and S override flags. A tool the table lacks starts from a default
    // record.
    if (!TheToolTable().GetTool(rec, tool, place))
        rec = ToolRecord();
    rec.numT = tool;
    rec.numP = place;
    rec.type = TruncateMacroText(m_own->GetVar(SysVar::ToolType));
    rec.dia1 = m_own->GetVar(SysVar::ToolDiameter);
    rec.dia2 = m_own->GetVar(SysVar::ToolDiameter2);
    rec.len1 = m_own->GetVar(SysVar::ToolLength);
    rec.len2 = m_own->GetVar(SysVar::ToolLength2);
    rec.maxRpm = m_own->GetVar(SysVar::ToolMaxRpm);
    rec.maxLife = m_own->GetVar(SysVar::ToolMaxLife);
    rec.useTime = m_own->GetVar(SysVar::ToolUseTime);
    rec.defaultS = m_own->GetVar(SysVar::ToolDefaultS);
    rec.defaultF = m_own->GetVar(SysVar::ToolDefaultF);
    rec.pressure = m_own->GetVar(SysVar::ToolPressure);
    rec.offset = XyzVector(m_own->GetVar(SysVar::ToolOffset), m_own->GetVar(SysVar::ToolOffset + 1),
                           m_own->GetVar(SysVar::ToolOffset + 2));
    SetLetterAndSend('P', place);
    SetLetterAndSend('D', rec.dia1);
    SetLetterAndSend('L', rec.len1);
    m_own->SetCurrTool(tool, place, rec.len1);
    TheToolTable().AddTool(rec);
    SaveToolTable();
    m_head->AddCmd(StateCmd('M', 6));
}

void GCodeParser::FinishToolChange(int tool)
{
    TrySetTool(tool, -1, false, true);
    m_head->AddCmd(StateCmd('M', 6));
    // The result of TrySetTool is not looked at, so the variables are set here even for a number
    // it refused. Current and previous tool then agree: after a return to tool 3 both hold 3.
    SetIndexVarAndSend('#', SysVar::ToolNumber, tool);
    SetIndexVarAndSend('#', SysVar::PreviousTool, tool);
}

void GCodeParser::DebugToolVars()
{
    // The names and values are read only for the log.
    if (!LogFilter::Pass(0x22))
        return;
    LogMessage(0x22, "DebugToolVars view=%s #920=%d #950=%d T=%d", m_own->GetName().c_str(),
               TruncateMacroText(m_own->GetVar(SysVar::ToolNumber)),
               TruncateMacroText(m_own->GetVar(SysVar::PreviousTool)), TruncateMacroText(m_own->GetLetterVar('T')));
    if (m_machine != nullptr)
        LogMessage(0x22, "DebugToolVars target=%s #920=%d #950=%d T=%d", m_machine->GetName().c_str(),
                   TruncateMacroText(m_machine->GetVar(SysVar::ToolNumber)),
                   TruncateMacroText(m_machine->GetVar(SysVar::PreviousTool)),
                   TruncateMacroText(m_machine->GetLetterVar('T')));
}

// ---------------------------------------------------------------- park position

void GCodeParser::MoveToParkPos()
{
    CheckNoRadiusComp(false);
    LogMessage(0x1003, "MoveToParkPos");
    const Transformation* t = m_own->GetActiveTrans();
    // The park position is kept in machine coordinates while targets are in work coordinates, so
    // it is converted through the active transformation if there is one.
    const AxisVector park =
        t != nullptr ? t->MachineToWork(TheAxisParameters()->ParkPos) : TheAxisParameters()->ParkPos;
    bool anyAxis = false;
    for (const char letter : AxisLetters)
        anyAxis = anyAxis || WordGiven(letter);
    const uint32_t named = GivenAxisChannels();
    AxisVector q = m_targetPos;
    for (int i = 0; i < 9; ++i) {
        // If the block names axes, only those move; otherwise the axes move that are not excluded.
        // Bit i stands for axis i, so a mask of binary 101 takes axes 0 and 2.
        const bool take = anyAxis ? (named >> i & 1u) != 0 : !TheAxisParameters()->Axis[i].ExcludeG28;
        if (take)
            q[i] = park[i];
    }
    // Z rises first when the park height is above the current height, and comes last otherwise.
    if (q[2] > m_targetPos[2]) {
        m_targetPos[2] = q[2];
        AddLine(-1.0);
        // The end of the first line becomes the start of the second. From Z5 to a park height of
        // 50, the first line rises to Z50 and the second moves the other axes at that height. With
        // a park height of 2, the others move at Z5 before Z goes down.
        m_lastPos = m_targetPos;
        m_targetPos = q;
    } else {
        const double z = m_targetPos[2];
        m_targetPos = q;
        m_targetPos[2] = z;
        AddLine(-1.0);
        m_lastPos = m_targetPos;
        m_targetPos[2] = q[2];
    }
    AddLine(-1.0);
    SyncWithMachine();
}

// ---------------------------------------------------------------- subprograms and macro files

bool GCodeParser::RunMacroIfPresent(const std::string& name)
{
    MacroLookups& lookups = *m_macroLookups;
    if (!lookups.folderKnown) {
        lookups.folder = Utils::GetMacroFolder();
        lookups.folderKnown = true;
    }
    // Elements of the map stay where they are while nested calls add more.
    const auto [at, added] = lookups.entries.try_emplace(name);
    MacroLookups::Entry& entry = at->second;
    if (added) {
        // Without a macro folder nothing is looked for on disk until its parent changes.
        bool missing = Utils::FolderStillMissing(lookups.folder);
        std::string found;
        if (!missing) {
            found = Utils::FindFileNoCase(lookups.folder, name + ".txt", &missing);
            if (missing)
                Utils::NoteFolderMissing(lookups.folder);
        }
        // The search ignores case, so the spelling found on disk is kept for building the path.
        entry.name = found.empty() ? name + ".txt" : BaseName(found);
        entry.absent = found.empty();
    }
    // An absent macro still goes through ExecuteSubPrg, which gives the warning and the handling
    // of a tool change without a macro. The entry's texts keep the path and the warning from being
    // built again.
    return ExecuteSubPrg(lookups.folder, entry.name, "$mode", true, entry.absent, &entry.texts);
}

void GCodeParser::RunSpindleFinishMacro(int n)
{
    // Only the real machine runs a finishing part: no file to look for elsewhere.
    if (m_head->GetMachineType() != MachineType::RealMachine) {
        // Cleared so that a load failure of an earlier macro is not taken for one of this call.
        m_subPrgLoadFailed = false;
        return;
    }
    // Sixteen bytes hold the M, ten digits, ".txt" and the closing zero, enough for every
    // non-negative 32-bit number.
    char name[16];
    std::snprintf(name, sizeof name, "M%d.txt", n);
    const std::string folder = Utils::GetMacroFolder();
    const std::string found = Utils::FindFileNoCase(folder, name);
    ExecuteSubPrg(folder, found.empty() ? std::string(name) : BaseName(found), "$finish", true);
}

void GCodeParser::ExecuteCall()
{
    std::string folder = Utils::GetMacroFolder();
    std::string found = Utils::FindFileNoCase(folder, m_file);
    if (found.empty()) {
        // The macro folder comes first, so a file there hides one of the same name beside the
        // running program. If neither has it, the load below fails with the program's folder in
        // the path.
        folder = FolderOf(GetFileName());
        found = Utils::FindFileNoCase(folder, m_file);
    }
    const std::string name = found.empty() ? m_file : BaseName(found);
    ExecuteSubPrg(folder, name, m_label, false);
    // A subprogram that ended the program hands its stop reason up; only a file that did not load is an error.
    if (m_subPrgLoadFailed)
        ThrowError(ErrorCode::SubprogramNotFound);
}

bool GCodeParser::StopMayLiftTool() const
{
    // Only a tool the table records as a torch, knife or the like stays
    // down. With no tool selected, or one the table does not know, nothing
    // says the spindle holds anything but a cutter, and a cutter left in the
    // work is what the lift is there to prevent.
    const int tool = TruncateMacroText(m_own->GetVar(SysVar::ToolNumber));
    ToolRecord rec;
    // The tool at its place, or else the tool by its number at any place.
    if (tool == 0 || (!TheToolTable().GetTool(rec, tool, TruncateMacroText(m_own->GetVar(SysVar::ToolPlace))) &&
                      !TheToolTable().GetTool(rec, tool, -1)))
        return true;
    return rec.type == 0 || !ToolRecord::IsSpecialType(rec.type);
}

// Loads the file's text into the parser's own text, runs it from there in a nested parser and
// merges that parser's state back. Then the caller's work offset, modes and G number are restored
// and a stop or error is passed on. The result is true only if the macro ran to a normal end or to
// StopExit; a missing file gives false and sets m_subPrgLoadFailed.
bool GCodeParser::ExecuteSubPrg(const std::string& folder, const std::string& name, const std::string& label, bool warn,
                                bool absent, SubPrgTexts* texts)
{
    m_subPrgLoadFailed = false;
    const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
    const GeneralSettings& gs = *settings;
    SubPrgTexts own;
    if (texts == nullptr)
        texts = &own;
    // The path is built once and kept in the caller's texts if it gave some. "macros" and "M6.txt"
    // become "macros/M6.txt"; an empty name leaves the folder itself.
    if (texts->path.empty())
        texts->path =
            name.empty() ? folder : (folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name);
    const std::string& path = texts->path;
    // Compared as views: the length is compared first, without a call.
    const std::string_view file = name;
    const bool toolChange = file == "M6.txt" || file == "M66.txt";
    if (toolChange)
        LogMessage(0x8004, "ExecuteSubPrg ToolChange enter");
    const bool jetM3 = (file == "M3.txt" || file == "PrgResume.txt") &&
                       (gs.MachineType == MachineKinds::PlasmaCutter || gs.MachineType == MachineKinds::WaterjetCutter);
    const bool realMachine = m_head->GetMachineType() == MachineType::RealMachine;
    std::string runLabel = label;
    // "$mode" and "$finish" are placeholders resolved by the kind of machine: "$mode" becomes "%"
    // on the real machine and "Simulation" elsewhere. Other labels are used as they stand.
    if (label == "$mode") {
        runLabel = realMachine ? "%" : "Simulation";
    } else if (label == "$finish") {
        if (!realMachine)
            return false;
        runLabel = "Finish";
    }

    // This snapshot is taken before the macro runs; the modes are compared with it afterwards and
    // put back where they differ.
    const uint32_t bits = m_own->GetModeBits();
    SetIndexVarAndSend('#', SysVar::ModeBits, bits);
    const double saved909 = m_own->GetVar(SysVar::WorkOffsetNumber);
    const double savedF = m_own->GetLetterVar('F');
    // A stop ends a tool change's moves at once like any other: the changer
    // stands where it stopped and the program does not go on.
    LogMessage(0x8003, "ExecuteSubPrg: %s label=%s", path.c_str(), runLabel.c_str());
    LogMessage(0x8004, "ExecuteSubPrg enter #909=%d trans=%d #939=%d", TruncateMacroText(saved909),
               m_own->GetCurrTransNum(), static_cast<int>(bits));
    WaitForMachine();
    DebugToolVars();

    // A missing file needs no nested parser: its state would only be a copy of this one, merged back.
    std::unique_ptr<GCodeParser> nested;
    // Done before the load, so the nesting limit also applies to a macro whose file is missing.
    if (m_nestLevel >= MaxNestLevel)
        nested.reset(new GCodeParser(this)); // refuses the nesting
    // Caller and macro share one text, so the caller's line must be remembered here and restored
    // with GotoLine after the run.
    const int oldLine = GetLineNumber();
    AbsentFile none;
    const int first = absent ? GetText()->LoadFile(path, none) : GetText()->LoadFile(path);
    if (first != 0 && !nested)
        nested.reset(new GCodeParser(this));
    if (nested)
        nested->m_own->SetName(m_own->GetName() + "/" + name);
    const int savedG = m_gNumber;
    bool result = false, failed = false;
    int32_t code = 0;
    if (first != 0) {
        LogMessage(0x24, "newPos=%d oldPos=%d", first, oldLine);
        nested->GotoLine(first);
        for (size_t i = 0; i < m_macroArgs.size(); ++i)
            nested->SetIndexVarAndSend('#', static_cast<int>(i), m_macroArgs[i]);
        if (!m_macroArgs.empty())
            WaitForMachine();
        const int reason = nested->ExecuteProgram(runLabel);
        if (reason != StopError && nested->NoErrorRecorded()) {
            result = true;
            // A reason beyond the plain program end is handed up in m_stopReason, so the caller
            // stops as well. Of these, only StopExit still counts as success.
            if (reason > StopProgramEnd) {
                m_stopReason = reason;
                result = reason == StopExit;
            }
        } else {
            code = nested->GetErrorCode();
            // The machine's own faults keep their code and text through any macro.
            if (!Error_t::IsMachineFault(code)) {
                std::string text;
                const bool hasText = GetText()->GetLine(nested->m_errorLine + first - 1, text);
                Print(Fill(TextCatalog::Translate("Error in subprogram/macro: %s"), name));
                Print(nested->GetMessageText());
                if (hasText)
                    Print(text);
                code = CodeNumber(ErrorCode::MainProgram);
            }
            failed = true;
        }
        GotoLine(oldLine);
    } else {
        m_subPrgLoadFailed = true;
        if (warn) {
            if (texts->warning.empty())
                texts->warning = Fill(TextCatalog::Translate("Warning: undefined macro %s"), path);
            Print(texts->warning);
        }
    }
    LogMessage(0x24, "ExecSubPrg 2 %s", name.c_str());
    DebugToolVars();
    // A true result means the nested parser exists. Its F and S are taken here because it is
    // released further down.
    if (jetM3 && result) {
        LogMessage(0x8003, "ExecuteSubPrg isJetM3 F=%f S=%f", nested->m_own->GetLetterVar('F'),
                   nested->m_own->GetLetterVar('S'));
        m_own->SetLetterVar('F', nested->m_own->GetLetterVar('F'));
        m_own->SetLetterVar('S', nested->m_own->GetLetterVar('S'));
    }
    if (toolChange)
        LogMessage(0x8004, "ExecuteSubPrg ToolChange exit");
    if (file == "G74.txt" && m_homingMacro) {
        // The homing macro leaves its mask in #0, which has to be read before the nested state is
        // merged and released.
        if (BackEndAccess* backEnd = m_headAccess)
            backEnd->SetHomedMask(TruncateMacroText((nested ? nested->m_own : m_own)->GetVar(0)));
    }
    if (nested) {
        MergeNested(*nested);
        nested.reset();
    } else {
        m_own->ReselectAsCopiedBack();
    }

    // A change that did not succeed goes back to the previous tool, for example from T5 to 3. If
    // the changer's state is not known, tool 0 is selected instead.
    if (toolChange && !result)
        FinishToolChange(m_own->GetVar(SysVar::ToolChangerKnown) == 0.0
                             ? 0
                             : TruncateMacroText(m_own->GetVar(SysVar::PreviousTool)));
    LogMessage(0x8004, "ExecuteSubPrg exit #909=%d trans=%d #939=%d",
               TruncateMacroText(m_own->GetVar(SysVar::WorkOffsetNumber)), m_own->GetCurrTransNum(),
               static_cast<int>(m_own->GetModeBits()));
    int offset = TruncateMacroText(m_own->GetVar(SysVar::WorkOffsetNumber));
    // If the macro did not succeed and left no work offset, the caller's comes back: saved 2 and
    // now 0 selects 53 + 2, which is G55. After a successful macro its own choice stands.
    if (!result && saved909 != 0.0 && offset == 0)
        offset = TruncateMacroText(saved909);
    if (offset != m_own->GetCurrTransNum() && offset >= 0 && offset <= 6)
        SelectWorkOffset(53 + offset);

    auto bit = [bits](int n) { return (bits >> n & 1u) != 0; };
    if (m_own->GetModeBit(MsbToolLengthComp) != bit(MsbToolLengthComp))
        SetToolLengthComp(bit(MsbToolLengthComp));
    if (m_own->GetModeBit(MsbInchUnits) != bit(MsbInchUnits))
        SetUnits(bit(MsbInchUnits));
    if (m_own->GetModeBit(MsbIncremental) != bit(MsbIncremental))
        SetIncremental(bit(MsbIncremental));
    const int switches[3][2] = {{50, MsbFeedOvrDisabled}, {51, MsbSpindleOvrDisabled}, {53, MsbStopDeferred}};
    for (const auto& s : switches)
        if (m_own->GetModeBit(s[1]) != bit(s[1]))
            SetMachineSwitch(s[0], bit(s[1]));
    m_gNumber = savedG;
    SetLetterAndSend('G', savedG);
    // Only a tool change gives the caller its feed back; another macro may leave a new F behind.
    if (toolChange)
        SetLetterAndSend('F', savedF);
    FullForwardSync();
    // A stop or an error ended the changer's macro midway: the changer may
    // stand between two states, which the operator verifies before the next
    // automatic change. Sent once the machine has taken the stop, which
    // drops what was queued before it.
    if (failed && file == "M6.txt") {
        SetIndexVarAndSend('#', SysVar::ToolChangerKnown, 0.0);
        WaitForMachine();
    }
    m_gNumber = savedG;
    m_macroArgs.clear();
    LogMessage(0x24, "ExecSubPrg 3 %s", name.c_str());
    DebugToolVars();
    // Thrown only now, so that line, modes, offset and tool are in order before the error leaves
    // this method.
    if (failed)
        ThrowError(Error_t(code));

    if (const BackEndAccess* backEnd = m_headAccess) {
        if ((backEnd->GetState() & BackEndAccess::DeferredBreak) != 0) {
            LogMessage(0x13, "ExecSubPrg DefBrk %s", name.c_str());
            // A stop held back is taken as soon as the macro ends, whatever M53
            // says; only the stop's own handling is not broken off by it.
            const RunMode mode = m_head->GetRunMode();
            if (mode != RunMode::StopMacro && mode != RunMode::MachineStopCaught) {
                // The throw below skips the rest of ExecuteM, so the completed change is recorded
                // here. A change that failed was already settled above.
                if (toolChange && result)
                    FinishToolChange(TruncateMacroText(m_own->GetVar(SysVar::ToolNumber)));
                LogMessage(0x13, "ExecuteSubPrg() deferred Break");
                ThrowError(ErrorCode::UserBreak);
            }
        }
    }
    return result;
}
