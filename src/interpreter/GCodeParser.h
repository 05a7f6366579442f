#pragma once

#include "interpreter/ErrorTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"
#include "interpreter/Condition.h"
#include "interpreter/FileParser.h"
#include "interpreter/G92Shift.h"
#include "interpreter/ModalGroup.h"
#include "interpreter/OperatorPrompt.h"
#include "interpreter/RunMode.h"
#include "interpreter/StateCmd.h"

class ActualPositionSource;
class BackEndAccess;
class CallBackHook;
class ConditionSignals;
class UiMessageQueue;
class RadiusComp;
class FrontEnd;
class MachineState;
class PromptExchange;
struct SettingsSnapshot;

// Stop reasons: the result of a run.
enum StopReason : int {
    StopEndOfRange = 0,
    StopProgramEnd = 1,    // M2 in a main program, M99 or RETURN
    StopSubprogramEnd = 2, // M2 in a subprogram
    StopError = 3,         // an error, or a preview with limit violations
    StopM30 = 4,
    StopExit = 5,
    StopSingleStep = 6,
};

// Statement codes returned by ReadWord in the place of a word letter.
enum StatementCode : int {
    StmtCall = 1,
    StmtIf = 2,
    StmtElse = 3,
    StmtEndif = 4,
    StmtUntil = 5,
    StmtRepeat = 6,
    StmtNext = 7,
    StmtQuiet = 8,
    StmtPrint = 9,
    StmtSkip = 10,
    StmtRewind = 11,
    StmtAssign = 12,
    StmtOutput = 14,
    StmtAskBool = 15,
    StmtAskInt = 16,
    StmtAskFlt = 17,
    StmtAskMulti = 18,
    StmtAskVal = 19,
    StmtLogfile = 20,
    StmtExit = 21,
    StmtCls = 22,
};

// The G-code interpreter: runs a program text line by line into the motion
// chain head, keeping its own copy of the modal machine state ahead of the
// machine's.
class GCodeParser : public FileParser {
public:
    static constexpr int MaxNestLevel = 10;

    // The main parser over an empty text.
    GCodeParser();
    // A parser over one MDI text.
    explicit GCodeParser(const std::string& mdiText);
    // The nested parser of a subprogram call; shares the caller's text and chain.
    explicit GCodeParser(GCodeParser* caller);
    ~GCodeParser() override;

    double ReadVariable() override;
    bool HasVariables() const override { return true; }
    void Reset() override;

    void SetNestLevel(int n);
    int GetNestLevel() const { return m_nestLevel; }
    // Binds the chain head; the own state becomes a copy of machineState.
    // messages (may be null) receives what the GUI is told, e.g. tool changes;
    // nested parsers post into their caller's.
    void Bind(FrontEnd* head, MachineState* machineState, UiMessageQueue* messages = nullptr);
    // Binds the machine the program runs on: the signals its conditions read and
    // its actual position for the diagnostic trace. Either may be null (signals
    // read off, no position is traced); nested parsers take their caller's.
    void Bind(const ConditionSignals* signals, const ActualPositionSource* position);
    // Where a machine run's operator prompts go (not owned; null: the machine
    // only pauses and the program's variables stay as they are). Nested
    // parsers take their caller's.
    void SetPromptExchange(PromptExchange* exchange) { m_promptExchange = exchange; }
    PromptExchange* GetPromptExchange() const { return m_promptExchange; }
    const ConditionSignals* GetConditionSignals() const { return m_signals; }
    const ActualPositionSource* GetActualPositionSource() const { return m_actualPosition; }
    void LoadMainFile(const std::string& path);
    void MergeNested(GCodeParser& nested);

    // Settings made before a run.
    void SetLineRange(int start, int end)
    {
        m_startLine = start;
        m_endLine = end;
    }
    void SetSingleStep(bool on) { m_singleStep = on; }
    void SetResumeFeed(double feed) { m_resumeFeed = feed; }
    // Polled every 1000 executed lines and while a main program loads; not owned.
    void SetProgressHook(CallBackHook* hook);
    // A preview stops with ErrorCode::PreviewLineLimitReached after this many executed lines
    // (subprogram lines included), so a program that loops forever cannot hang
    // the caller. A machine run has no such bound; the operator stops it.
    static constexpr int64_t DefaultPreviewLineLimit = 100'000'000;
    void SetPreviewLineLimit(int64_t lines) { m_previewLineLimit = lines; }
    // Lines executed by the current or last top-level run, subprograms included.
    int64_t GetExecutedLines() const { return *m_lineCounter; }
    void ClearUsedOffsets()
    {
        m_usedOffsets = 0;
        m_offsetIndex = 15;
    }

    // Runs from the line after label ("%" for a main program) to the end of the
    // line range; never lets an error of the program lines escape.
    int ExecuteProgram(const std::string& label);
    // The reaction of a move to a limit code: stops a machine run, counts in a preview.
    void RangeError(int limitCode);
    // Empty when the last preview had no range error, else the detail of its first one.
    std::string PreviewRangeDetail() const;
    // Asks the operator (text, caption; true for Yes) whether to start despite the preview's range errors.
    using QuestionFn = std::function<bool(const std::string& text, const std::string& caption)>;
    bool CheckPreviewRange(const QuestionFn& ask) const;

    int GetStopReason() const { return m_stopReason; }
    std::string GetMessageText() const { return m_messageText; }
    AxisVector GetStopPosition() const { return m_stopPosition; }
    // The last run stopped while the resume macro approached its first line:
    // the stop position is still where that line goes on.
    bool StoppedInApproach() const { return m_inApproach; }
    uint32_t GetUsedOffsets() const { return m_usedOffsets; }
    MachineState* GetState() const { return m_own.get(); }
    // The cutter radius compensation stage, made at the first G41/G42; null before.
    RadiusComp* GetRadiusComp() const { return m_radiusComp.get(); }
    MachineState* GetMachineState() const { return m_machine; }
    // The bound machine, whose tool sets the tangential mode; the own state while none is bound.
    MachineState& ModeMachine() const { return m_machine != nullptr ? *m_machine : *m_own; }
    FrontEnd* GetChainHead() const { return m_head; }
    UiMessageQueue* GetMessageQueue() const { return m_messages; }
    int GetRangeErrorCount() const { return m_rangeErrors; }
    // The last top-level run recorded limit violations and nothing stopped it: a preview that
    // ran to its end with only those.
    bool OnlyRangeErrors() const { return m_rangeErrors > 0 && !m_errorCaught; }
    int GetFirstRangeFlags() const { return m_firstRangeFlags; }
    int GetGNumber() const { return m_gNumber; }
    int GetPlane() const { return m_plane; }
    double GetUnitFactor() const { return m_unitFactor; }
    bool IsIncremental() const { return m_incremental; }
    int GetOffsetIndex() const { return m_offsetIndex; }
    AxisVector GetTargetPos() const { return m_targetPos; }
    AxisVector GetLastPos() const { return m_lastPos; }
    uint32_t GetModeBitsAtStop() const { return m_modeBitsAtStop; }
    const std::vector<double>& GetMacroArgs() const { return m_macroArgs; }

    // --- Line parsing ---
    // The next word of the current line: a letter 'A' to 'Z' or a StatementCode.
    bool ReadWord(int& letter, int& index, double& value);
    // Whether the current line holds no word other than N; the reader returns to the line start.
    bool LineIsEmpty();
    void ParseLine();
    void ExecuteLine();
    void ExecuteGCode(int g);
    // One programmed straight move to the target; feed in units per second, -1 for a rapid.
    void AddLine(double feed);
    // One programmed arc (G2 clockwise, G3 counter-clockwise) to the target.
    void AddArc(bool clockwise);
    // Turns the knife's C axis to the direction angle (degrees, programme XY); true when a turn was sent.
    bool InsertCTurn(double angle, bool force);
    // Lowers the pen of the tangential knife now.
    void ExecuteM14();

    void SetLetterAndSend(char letter, double value);
    void SetIndexVarAndSend(char letter, int index, double value);
    void SetWordUnlimited(char letter, double value);
    void CheckWordRange(char letter, double& value, double min, double max);
    void SetAxisWord(char letter, double value);
    void UseModalGroup(ModalGroup group);
    void CheckNoRadiusComp(bool resume);

    // --- Synchronisation with the machine ---
    void WaitForMachine();
    void SyncWithMachine();
    void MergeMachineState();
    void FullForwardSync();
    void ReadbackPos();

    // --- Commands changing a modal setting in both states ---
    void SendModeCommand(int bit, bool on, int number);
    void SetToolLengthComp(bool on);
    void SetIncremental(bool on);
    // keepG92: a return to the offset of a G92 (after a non-modal G53), which keeps its shift.
    void SelectWorkOffset(int gNumber, bool keepG92 = false);
    void SendOutputCommand(int output, bool on);
    void ExecuteDwell();
    void ReferenceRun(bool rGiven);
    void StoreWorkOffset();
    bool RunCodeMacro(char letter, int number);
    static bool IsDrillCycle(int g) { return g == 73 || (g >= 81 && g <= 89); }

    // --- M words, tools, subprograms and macro files ---
    void ExecuteM(int m);
    void SetMachineSwitch(int n, bool on);
    void RunSpindleFinishMacro(int n);
    void ExecuteCall();
    // Runs a file in a nested parser; an empty name makes folder the whole path.
    // absent: the file was found not to be on disk, so only a text loaded before can be run.
    // texts: the call's path and warning, kept for the run by the macro lookup.
    struct SubPrgTexts {
        std::string path, warning;
    };
    bool ExecuteSubPrg(const std::string& folder, const std::string& name, const std::string& label, bool warn,
                       bool absent = false, SubPrgTexts* texts = nullptr);
    bool TrySetTool(int tool, int place, bool loadUseTime, bool loadToolWords);
    void StoreToolUseTime();
    void StoreToolFromVariables();
    void FinishToolChange(int tool);
    void MoveToParkPos();
    void DebugToolVars();
    void GetThcParameters(StateCmd& cmd);
    bool IsSkippingTool() const { return m_skipTool; }
    bool IsPenDownPending() const { return m_penDownPending; }

    // --- The program log file of LOGFILE and PRINT >1, one per process ---
    void OpenLogfile();
    static bool IsLogfileOpen();
    static void CloseLogfile();
    // Where LOGFILE may write: the user's data folder unless set otherwise (tests).
    static void SetLogfileFolder(const std::string& folder);

    bool WordGiven(char letter) const { return (m_wordMask >> (letter - 'A') & 1u) != 0; }
    // Bit c set: the line names the axis that channel c carries.
    uint32_t GivenAxisChannels() const;
    void SetWordGiven(char letter) { m_wordMask |= 1u << (letter - 'A'); }
    void ClearWordGiven(char letter) { m_wordMask &= ~(1u << (letter - 'A')); }
    void SetStatementFlag(int code) { m_statementFlags |= 1u << code; }
    bool StatementGiven(int code) const { return (m_statementFlags >> code & 1u) != 0; }
    double GetLetter(char letter) const;

protected:
    // Runs the macro file of that name when it exists; false when there is none.
    // Macro files are run by the subprogram layer, which overrides this.
    virtual bool RunMacroIfPresent(const std::string& name);

private:
    bool IsPreview() const;
    bool PersistsOffsets() const;
    void RecordErrorMessage(const Error_t& error);
    std::string FormatErrorMessage(const Error_t& error) const;
    void CatchError(const Error_t& error);
    // The recorded error, kept across a part of the run's end that may raise.
    struct ErrorState {
        int32_t code = 0;
        int line = 0;
        int start = 0;
        int end = 0;
        bool none = true;
        bool lineValid = true;
    };
    ErrorState SaveErrorState() const;
    void RestoreErrorState(const ErrorState& state);
    // An error met while the run ends: the run's error, or told beside an earlier one.
    void EndRunWithError(const Error_t& e, const ErrorState& before);
    void EndHandling(bool interrupted, bool userMacro);
    // Runs the end (EndMacro) or the stop macro (StopMacro) of a run in that
    // run mode with args; an error of the machine it meets is the run's.
    void RunEndMacro(RunMode mode, const std::vector<double>& args);
    // Whether the end and stop macros may lift the tool out of the work.
    bool StopMayLiftTool() const;
    void SetUnits(bool inch);
    void SelectScaling(bool on);
    void SelectRotation(bool on);
    void SelectRadiusComp(int g);
    void HandleModalG(int g);
    void HandleWord(int letter, int index, double value);
    void HandleOtherWord(int letter, int index, double value);
    // HandleOtherWord's way for a G0 to G3 that is the line's first G
    // command, taken inline where a line is parsed; false (nothing done) for
    // any other G word.
    bool TakeMoveG(double value);
    // The line's G command g, recorded and, for a modal motion, sent on.
    void RecordGCommand(int g);
    // ReadWord, taken inline where a line is parsed (one frame per line, not per word).
    bool ReadWordInline(int& letter, int& index, double& value);
    // SetAxisWord, with the way of nearly every axis word taken inline where a line is parsed.
    void SetAxisWordInline(char letter, double value);
    // ReadWordInline's way for a letter followed by a number, the usual word,
    // taken at less cost; false (nothing read) for any other word.
    bool ReadPlainWord(char& letter, double& value);
    // ReadWord's way for a letter that may begin a statement, or one followed by '='.
    bool ReadStatementWord(int& letter, int& index, double& value);
    // Fills the placeholders of a prompt text, in order, from the ";"
    // expressions that follow it: %d integer, %f decimal, %t the description
    // of the tool of that number in the tool table.
    void FillPromptPlaceholders(std::string& text);
    void PrintRangeMessage(char letter, double value, double limit, bool above);
    void ExplainFirstRangeError(char letter, int channel, double value, double offset, bool above);
    void ExecuteStatements();
    void ExecuteIf();
    bool NextStatementWord(int& letter);
    void SkipBlock(int target);
    void ExecuteRepeat();
    void ExecuteNext();
    void ExecuteG10();
    void ExecuteG92();
    void EndNonModalG53();
    int ReadIndex(int& index, double& value);
    void ExecuteToolChange(int m, int& macroNumber);
    void ExecuteMWord(int m);
    void ExecuteLWord();
    void AddDrumArc(const XyzVector& s, const XyzVector& e, const XyzVector& cen, int n, double k, double radius,
                    double startAngle, double endAngle, double sweep, double feed);
    void WriteLogfileLine(const std::string& text);
    void ExecuteAsk(int statement);
    // Posts the prompt, passes the pause command down and writes the reply.
    void AskOperator(const OperatorPrompt& prompt, const StateCmd& pause);
    bool TakesPrompts() const;

    // What the pinned settings and the tool offset of m_own make of an axis
    // word's channel and soft limits and of a move's limit box: read per word
    // and per move, built again when either changes. The work offset is read
    // per word.
    struct LimitsCache {
        std::shared_ptr<const SettingsSnapshot> settings; // held, so that its address is not reused
        const MachineState* state = nullptr;
        uint64_t stateEpoch = 0;
        int8_t channel[26] = {}; // per letter, -1 for none
        bool drum[26] = {};      // a drum engraving letter: the long way
        double min[9] = {}, max[9] = {};
        double boxLow[3] = {}, boxHigh[3] = {}; // X, Y and Z with the position tolerance
        bool keepOut = false;
    };
    // The cache, up to date; null without pinned settings.
    const LimitsCache* CurrentLimits();
    const LimitsCache* RebuildLimits();
    // The limits when an axis word may take the short way (absolute, no
    // transformation, no G10 or G92 on the line); null when it may not.
    const LimitsCache* PlainAxisLimits();
    // The short way of an axis word; false (nothing done) where SetAxisWord must judge.
    bool SetPlainAxisWord(const LimitsCache& limits, char letter, double value);
    // CheckSoftLimits of a programmed move to m_targetPos.
    int CheckMoveLimits();
    LimitsCache m_limits;

    std::unique_ptr<MachineState> m_own;
    // Shared with nested parsers: a stage made inside a subprogram is handed back to the caller.
    std::shared_ptr<RadiusComp> m_radiusComp;
    MachineState* m_machine = nullptr;
    FrontEnd* m_head = nullptr;
    // m_head's other faces, taken when it is set (a cast per macro call costs more than the call's own work).
    BackEndAccess* m_headAccess = nullptr;
    const ActualPositionSource* m_headPosition = nullptr;
    void SetHead(FrontEnd* head);
    CallBackHook* m_hook = nullptr;
    UiMessageQueue* m_messages = nullptr;
    const ConditionSignals* m_signals = nullptr;
    const ActualPositionSource* m_actualPosition = nullptr;
    // Counted by the top-level parser; nested parsers count into their caller's.
    int64_t m_executedLines = 0;
    int64_t* m_lineCounter = &m_executedLines;
    int64_t m_previewLineLimit = DefaultPreviewLineLimit;
    uint32_t m_usedOffsets = 0;
    int m_offsetIndex = 15;
    int m_nestLevel = 0;
    std::vector<double> m_macroArgs;
    int m_startLine = 0;
    int m_endLine = 0;
    uint32_t m_wordMask = 0;
    uint32_t m_statementFlags = 0;
    uint32_t m_groupMask = 0;
    int m_plane = 0;
    bool m_incremental = false;
    bool m_skipTool = false;
    // A bind asks for the machine's tool to be taken up again when the next run starts.
    bool m_toolPending = false;
    bool m_toolFOverride = false;
    bool m_toolSOverride = false;
    bool m_singleStep = false;
    double m_toolDefaultS = 0.0;
    double m_toolMaxS = 0.0;
    double m_lastS = 0.0;
    int m_gNumber = -1;
    int m_mNumber = 0;
    int m_lNumber = 0;
    bool m_outputState = false;
    double m_rawR = 0.0;
    // I and J as written: prompt options are counts and bounds, not lengths.
    double m_rawI = 0.0;
    double m_rawJ = 0.0;
    PromptExchange* m_promptExchange = nullptr;
    // An ASKMULTI waiting for its ASKVAL lines; shared with nested parsers.
    std::shared_ptr<std::optional<OperatorPrompt>> m_askDraft = std::make_shared<std::optional<OperatorPrompt>>();
    AxisVector m_targetPos;
    AxisVector m_increments;
    AxisVector m_lastPos;
    AxisVector m_lineStartPos; // the own state's position before the current line took its target
    double m_drillDepth = 0.0;
    double m_unitFactor = 1.0;
    uint32_t m_modeBitsAtStop = 0;
    AxisVector m_stopPosition;
    // Set while the resume macro runs; stays set when a stop ended it.
    bool m_inApproach = false;
    XyzVector m_approachStart;
    int m_approachStartKind = 0;
    double m_resumeFeed = 0.0;
    bool m_resumeArc = false;
    bool m_resumeComp = false;
    bool m_mdi = false;
    bool m_penDownPending = false;
    std::string m_label;
    std::string m_file;
    std::string m_messageText;
    std::string m_printText;
    Condition m_condition;
    int m_stopReason = 0;
    int m_repeatLine = 0;
    int m_repeatCount = 0;
    int m_rangeErrors = 0;
    int m_firstRangeFlags = 0;
    bool m_rangeErrorThisLine = false;
    bool m_rangeErrorPrevLine = false;
    bool m_errorCaught = false; // the last top-level run ended by an error
    bool m_toolChangeMacro = false;
    bool m_homingMacro = false;
    bool m_drumSeen = false;
    bool m_feedLimitReported = false;
    bool m_speedLimitReported = false;
    bool m_nonModalG53 = false;
    bool m_g53CommandDone = false;
    int m_prevOffsetG = 54;
    int m_printMode = 0;
    bool m_scanRun = false; // a run that ends at a set end line (run-from scan)
    // The machine's G92 when a run that keeps no offsets began: it has it again at the end.
    G92Shift m_machineG92;
    Mark m_compOnMark; // where this parser last switched G41/G42 on
    Mark m_skipMark;   // the label of the line's SKIP
    std::vector<int> m_ifStack;
    bool m_subPrgLoadFailed = false; // the last ExecuteSubPrg could not load its file

    // The macro files looked for during one run, shared with the nested
    // parsers: the folder and each name go to the disk once a run, and a file
    // or folder made between runs serves the next one.
    struct MacroLookups {
        struct Entry {
            std::string name; // the file's name in the folder, in its own letter case
            bool absent = false;
            SubPrgTexts texts;
        };
        bool folderKnown = false;
        std::string folder;
        std::unordered_map<std::string, Entry> entries; // by the macro's name without ".txt"
    };
    std::shared_ptr<MacroLookups> m_macroLookups = std::make_shared<MacroLookups>();
};
