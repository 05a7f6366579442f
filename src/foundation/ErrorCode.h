/*
 * Holds the error codes as two row lists and builds one enum from both by expanding each list with
 * a macro that takes name, number and text. The enum uses only the first two columns; another
 * macro passed to the same lists can pick out the texts, so a number and its text stay together in
 * one row. Five machine stops, -101 to -105, have a list of their own, and code that needs every
 * code must expand both lists. Names and numbers therefore have to be unique across the two lists,
 * not just within one.
 */
#pragma once

#include <cstdint>

// Every error code of the interpreter, the motion chain and the back-ends, with
// its English operator text: X(name, number, text). The number is what the
// operator sees and what is stored, so a row never changes its number.
// The error table builds its texts from these rows.
#define DZ_ERROR_CODES(X)                                                                                              \
    X(Ok, 0, "ok")                                                                                                     \
    X(UserBreak, -100, "user break")                                                                                   \
    X(DoorOpen, -106, "safety door is open")                                                                           \
    X(ArcSignalLost, -107, "arc-good signal lost during cut")                                                          \
    X(SoftwareLock, -108, "software lock due to unsafe state")                                                         \
    X(MainProgram, -110, "main program: ")                                                                             \
    X(SafetyCircuitNotReady, -200, "Safety circuit not ready")                                                         \
    X(SafetyRelayStuckOn, -201, "Safety circuit relay stuck on")                                                       \
    X(SafetyStartButtonStuckOn, -202, "Safety circuit start button stuck on")                                          \
    X(SafetyInput2StuckOff, -203, "Safety circuit input 2 stuck off")                                                  \
    X(SafetyInput1StuckOn, -204, "Safety circuit input 1 stuck on")                                                    \
    X(SafetyInput2StuckOn, -205, "Safety circuit input 2 stuck on")                                                    \
    X(SafetyCrossConnection, -206, "Safety circuit cross connection")                                                  \
    X(SafetyEstopStuckOn, -207, "Safety circuit estop stuck on")                                                       \
    X(UnknownGCode, -1000, "unknown G-code / not supported")                                                           \
    X(UnknownMCode, -1001, "unknown M-code / not supported")                                                           \
    X(AxisNotSupported, -1002, "axis not supported for machine type")                                                  \
    X(UnexpectedNumber, -1003, "unexpected number")                                                                    \
    X(UnexpectedCharacter, -1004, "unexpected character")                                                              \
    X(UnsupportedVariable, -1005, "variable or command not supported")                                                 \
    X(NumberFormat, -1006, "number format error")                                                                      \
    X(VariableSetTwice, -1007, "variable set twice per line")                                                          \
    X(NumberOutOfRange, -1008, "number out of range")                                                                  \
    X(IndexOutOfRange, -1009, "index out of range")                                                                    \
    X(MissingBracket, -1010, "missing bracket ')'")                                                                    \
    X(NumberExpected, -1011, "number or formula expected")                                                             \
    X(NoDecimalPoint, -1012, "no decimal point allowed here")                                                          \
    X(QuotedTextExpected, -1013, "text in quotation marks (\") expected")                                              \
    X(NoNegativeNumber, -1014, "no negative number allowed here")                                                      \
    X(InvalidFormulaVariable, -1015, "invalid variable for formula")                                                   \
    X(MultipleGCommands, -1016, "line contains multiple G-commands")                                                   \
    X(MultipleMCommands, -1017, "line contains multiple M-commands")                                                   \
    X(MultipleSCommands, -1018, "line contains multiple S-commands")                                                   \
    X(MultipleTCommands, -1019, "line contains multiple T-commands")                                                   \
    X(LineNumberNotAllowed, -1020, "line number (N) not allowed here")                                                 \
    X(OCodeNotAllowed, -1021, "O-code not allowed here")                                                               \
    X(ArcRadiusMismatch, -1022, "radius differs at start/endpoint")                                                    \
    X(InputConditionExpected, -1023, "input condition (like #I4=1) expected")                                          \
    X(ComparisonExpected, -1024, "comparison expected (variable<=>expression)")                                        \
    X(MissingThen, -1025, "missing THEN after IF")                                                                     \
    X(MissingCallTarget, -1026, "missing label@filename after CALL")                                                   \
    X(MissingSkipLabel, -1027, "missing label after SKIP")                                                             \
    X(LNeedsOwnLine, -1028, "L not allowed here, needs extra line")                                                    \
    X(UnknownLCode, -1029, "unknown L-code / not supported")                                                           \
    X(LabelNotFound, -1030, "jump label not found in file")                                                            \
    X(NestingTooDeep, -1031, "max. subprogram nesting level exceeded")                                                 \
    X(UntilOnlyG1G4, -1032, "UNTIL only allowed for G1 or G4")                                                         \
    X(IfNeedsOwnLine, -1033, "IF, ELSE, ENDIF needs an extra line")                                                    \
    X(CallNotCombinable, -1034, "CALL cannot be combined with other command")                                          \
    X(SkipNeedsOwnLine, -1035, "SKIP or REWIND needs an extra line")                                                   \
    X(AmbiguousModalG, -1036, "modal G code is ambiguous")                                                             \
    X(IjkOnLinearMove, -1037, "G0/G1 must not have IJK parameters")                                                    \
    X(ArcMovesAbc, -1038, "G2/G3 must not move ABC axes")                                                              \
    X(ArcMovesUvw, -1039, "G2/G3 must not move UVW axes")                                                              \
    X(UndefinedArc, -1040, "undefined arc, I, J, K or R must be given")                                                \
    X(FeedTooSmall, -1041, "feed rate is zero or too small")                                                           \
    X(UntilDuringRadiusComp, -1042, "UNTIL not allowed during G41/G42")                                                \
    X(ToolNotFound, -1043, "tool not found or life exceeded")                                                          \
    X(FormulaTooComplex, -1044, "formula too complex")                                                                 \
    X(IndexExpected, -1045, "index expected (like in '#2=100')")                                                       \
    X(InputAssignment, -1046, "illegal assignment to input")                                                           \
    X(SwitchStateExpected, -1047, "switch state =0 or =1 expected")                                                    \
    X(OutputNeedsOwnLine, -1048, "output assignment needs extra line")                                                 \
    X(ElseWithoutIf, -1049, "ELSE without preceding IF THEN")                                                          \
    X(EndifWithoutIf, -1050, "ENDIF without preceding IF THEN")                                                        \
    X(MissingEndif, -1051, "missing ENDIF")                                                                            \
    X(ArcOutOfRange, -1052, "arc (partially) out of range")                                                            \
    X(RepeatNotCombinable, -1053, "REPEAT/NEXT cannot be combined with other command")                                 \
    X(NestedRepeat, -1054, "REPEAT must not be nested")                                                                \
    X(NextWithoutRepeat, -1055, "NEXT without preceding REPEAT")                                                       \
    X(NextNotFound, -1056, "NEXT after REPEAT not found")                                                              \
    X(MissingPercent, -1057, "'%'-sign missing at beginning of program")                                               \
    X(SubprogramNotFound, -1058, "Subprogram file not found")                                                          \
    X(PrintNotCombinable, -1059, "PRINT cannot be combined with other command")                                        \
    X(AskNotCombinable, -1060, "ASK cannot be combined with other command")                                            \
    X(ReturnInMainProgram, -1061, "Return not allowed in main program")                                                \
    X(KeepOutCollision, -1062, "Collision with ATC keepout area")                                                      \
    X(CircleUndefined, -1063, "Circle with radius R doesn't exist or is ambiguous")                                    \
    X(LogFileOpenFailed, -1064, "Could not open Logfile")                                                              \
    X(LogFileAlreadyOpen, -1065, "Logfile is already open")                                                            \
    X(PrintRedirectionExpected, -1067, "Print redirection expected")                                                   \
    X(DivisionByZero, -1068, "Division by zero in formula")                                                            \
    X(SemicolonExpected, -1069, "Semicolon expected")                                                                  \
    X(FormatNotSupported, -1070, "format error, only %f or %d supported")                                              \
    X(ScaleUndefined, -1071, "IJK or P required to define scale")                                                      \
    X(RotationAngleMissing, -1072, "R required to define rotation angle")                                              \
    X(NonModalG53WithoutMove, -1073, "nonmodal G53 without G0..G3 command")                                            \
    X(ModalG53WithGCommand, -1074, "modal G53 not allowed with extra G command")                                       \
    X(AskValWithoutAskMulti, -1075, "ASKVAL without preceding ASKMULTI")                                               \
    X(MissingP, -1076, "P argument is missing")                                                                        \
    X(LogFileNotCombinable, -1077, "LOGFILE cannot be combined with other command")                                    \
    X(StateChangePoolExhausted, -1078, "too many pending state changes")                                               \
    X(PreviewLineLimitReached, -1079, "preview stopped: too many executed lines (endless loop?)")                      \
    X(ProgramFileChanged, -1081, "the program file was changed on disk while loaded: load it again")                   \
    X(SurfaceMapNotOn, -1082, "the surface map could not be switched on: the program stops")                           \
    X(RadiusCompActive, -1100, "radius compensation must be switched off")                                             \
    X(RadiusCompEndedEarly, -1101, "radius compensation terminated early")                                             \
    X(RadiusCompIntersection, -1102, "radius compensation contour intersection")                                       \
    X(RadiusCompInternal, -1103, "radius compensation internal error")                                                 \
    X(RadiusCompPlane, -1104, "radius compensation circle not in XY plane")                                            \
    X(RadiusCompUTurn, -1105, "radius compensation U-turn not allowed")                                                \
    X(RadiusCompRange, -1106, "range error after radius compensation")                                                 \
    X(ResumeInsideRadiusComp, -1107,                                                                                   \
      "resume inside G41/G42 section not possible, please choose line before last G41/G42\n")                          \
    X(KnifeArcPlane, -1117, "tangential knife circle not in XY plane")                                                 \
    X(NetworkError, -1201, "network communication error")                                                              \
    X(MaintenanceMode, -1202, "operation not allowed in maintenance mode")                                             \
    X(PositionLost, -1203, "the module link was lost: the machine position is not known any more, home the machine")

// The machine stops whose text follows the machine's inputs and drives; the
// text here is the one shown when no machine texts are registered.
#define DZ_MACHINE_INPUT_ERROR_CODES(X)                                                                                \
    X(EmergencyStop, -101, "emergency stop switch triggered")                                                          \
    X(LimitSwitch, -102, "limit or home switch triggered")                                                             \
    X(AlarmInput1, -103, "alarm input #1 triggered")                                                                   \
    X(AlarmInput2, -104, "alarm input #2 triggered")                                                                   \
    X(ServoNotReady, -105, "one or more servo drives not ready")

// Two rows with the same name do not compile, but two rows with the same number do: both names
// would then compare equal, so check both lists before choosing a number for a new row. The
// enumerators follow the rows and not their values; EmergencyStop (-101) is declared after
// PositionLost (-1203), so nothing can be concluded from the order of declaration. The underlying
// type is fixed, so a variable can hold any 32-bit number, including one without a row such as
// -1066 or -1080, and a switch over a code converted from a stored number needs a default. A
// value-initialised ErrorCode is Ok, because that is 0.
enum class ErrorCode : int32_t {
// Turns one row into one enumerator and drops the text: X(DoorOpen, -106, "safety door is open")
// becomes DoorOpen = (-106), with the comma included. The comma has to come from here, since the
// rows are separated by blanks only; the one left after the last row is allowed in an enum. Commas
// and brackets inside a text do no harm, because a string literal is a single piece of a macro
// argument. The macro is undefined right after the enum, so the name does not reach the files that
// include this header.
#define DZ_ERROR_CODE_ENUMERATOR(name, number, text) name = (number),
    // The first list ends with the comma of its last enumerator, so the second can follow without
    // a separator. Through its backslashes each list is one logical line: a // comment inside a
    // list would swallow all rows after it, and a row in the middle that loses its backslash would
    // cut the list off there. The last row of a list has no backslash, so a row added at the end
    // needs one put on the row before it.
    DZ_ERROR_CODES(DZ_ERROR_CODE_ENUMERATOR) DZ_MACHINE_INPUT_ERROR_CODES(DZ_ERROR_CODE_ENUMERATOR)
#undef DZ_ERROR_CODE_ENUMERATOR
};

// The number of a code as shown to the operator and stored.
constexpr int32_t CodeNumber(ErrorCode code)
{
    // A scoped enum does not convert to an integer by itself, so the cast is explicit; it loses
    // nothing, as int32_t is the enum's underlying type. CodeNumber(ErrorCode::DoorOpen) gives
    // -106, and being constexpr it can also be used in case labels and static assertions. A value
    // without a row comes back unchanged, with no check.
    return static_cast<int32_t>(code);
}
