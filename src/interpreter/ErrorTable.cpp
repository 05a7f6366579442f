#include "interpreter/ErrorTable.h"

#include "foundation/Error_t.h"
#include "interpreter/MachineErrorTexts.h"
#include "interpreter/TextCatalog.h"

namespace {

struct Row {
    int32_t code;
    const char* text;
};

constexpr Row rows[] = {
    {0, "ok"},
    {-100, "user break"},
    {-106, "safety door is open"},
    {-107, "arc-good signal lost during cut"},
    {-108, "software lock due to unsafe state"},
    {-110, "main program: "},
    {-200, "Safety circuit not ready"},
    {-201, "Safety circuit relay stuck on"},
    {-202, "Safety circuit start button stuck on"},
    {-203, "Safety circuit input 2 stuck off"},
    {-204, "Safety circuit input 1 stuck on"},
    {-205, "Safety circuit input 2 stuck on"},
    {-206, "Safety circuit cross connection"},
    {-207, "Safety circuit estop stuck on"},
    {-1000, "unknown G-code / not supported"},
    {-1001, "unknown M-code / not supported"},
    {-1002, "axis not supported for machine type"},
    {-1003, "unexpected number"},
    {-1004, "unexpected character"},
    {-1005, "variable or command not supported"},
    {-1006, "number format error"},
    {-1007, "variable set twice per line"},
    {-1008, "number out of range"},
    {-1009, "index out of range"},
    {-1010, "missing bracket ')'"},
    {-1011, "number or formula expected"},
    {-1012, "no decimal point allowed here"},
    {-1013, "text in quotation marks (\") expected"},
    {-1014, "no negative number allowed here"},
    {-1015, "invalid variable for formula"},
    {-1016, "line contains multiple G-commands"},
    {-1017, "line contains multiple M-commands"},
    {-1018, "line contains multiple S-commands"},
    {-1019, "line contains multiple T-commands"},
    {-1020, "line number (N) not allowed here"},
    {-1021, "O-code not allowed here"},
    {-1022, "radius differs at start/endpoint"},
    {-1023, "input condition (like #I4=1) expected"},
    {-1024, "comparison expected (variable<=>expression)"},
    {-1025, "missing THEN after IF"},
    {-1026, "missing label@filename after CALL"},
    {-1027, "missing label after SKIP"},
    {-1028, "L not allowed here, needs extra line"},
    {-1029, "unknown L-code / not supported"},
    {-1030, "jump label not found in file"},
    {-1031, "max. subprogram nesting level exceeded"},
    {-1032, "UNTIL only allowed for G1 or G4"},
    {-1033, "IF, ELSE, ENDIF needs an extra line"},
    {-1034, "CALL cannot be combined with other command"},
    {-1035, "SKIP or REWIND needs an extra line"},
    {-1036, "modal G code is ambigous"},
    {-1037, "G0/G1 must not have IJK parameters"},
    {-1038, "G2/G3 must not move ABC axes"},
    {-1039, "G2/G3 must not move UVW axes"},
    {-1040, "undefined arc, I, J, K or R must be given"},
    {-1041, "feed rate is zero or too small"},
    {-1042, "UNTIL not allowed during G41/G42"},
    {-1043, "tool not found or life exceeded"},
    {-1044, "formula too complex"},
    {-1045, "index expected (like in '#2=100')"},
    {-1046, "illegal assignment to input"},
    {-1047, "switch state =0 or =1 expected"},
    {-1048, "output assignment needs extra line"},
    {-1049, "ELSE without preceding IF THEN"},
    {-1050, "ENDIF without preceding IF THEN"},
    {-1051, "missing ENDIF"},
    {-1052, "arc (partially) out of range"},
    {-1053, "REPEAT/NEXT cannot be combined with other command"},
    {-1054, "REPEAT must not be nested"},
    {-1055, "NEXT without preceding REPEAT"},
    {-1056, "NEXT after REPEAT not found"},
    {-1057, "'%'-sign missing at beginning of program"},
    {-1058, "Subprogram file not found"},
    {-1059, "PRINT cannot be combined with other command"},
    {-1060, "ASK cannot be combined with other command"},
    {-1061, "Return not allowed in main program"},
    {-1062, "Collision with ATC keepout area"},
    {-1063, "Circle with radius R doesn't exist or is ambigous"},
    {-1064, "Could not open Logfile"},
    {-1065, "Logfile is already open"},
    {-1067, "Print redirection expected"},
    {-1068, "Division by zero in formula"},
    {-1069, "Semicolon expected"},
    {-1070, "format error, only %f or %d supported"},
    {-1071, "IJK or P required to define scale"},
    {-1072, "R required to define rotation angle"},
    {-1073, "nonmodal G53 without G0..G3 command"},
    {-1074, "modal G53 not allowed with extra G command"},
    {-1075, "ASKVAL without preceding ASKMULTI"},
    {-1076, "P argument is missing"},
    {-1077, "LOGFILE cannot be combined with other command"},
    {-1100, "radius compensation must be switched off"},
    {-1101, "radius compensation terminated early"},
    {-1102, "radius compensation contour intersection"},
    {-1103, "radius compensation internal error"},
    {-1104, "radius compensation circle not in XY plane"},
    {-1105, "radius compensation U-turn not allowed"},
    {-1106, "range error after radius compensation"},
    {-1107, "resume inside G41/G42 section not possible, please choose line before last G41/G42\n"},
    {-1117, "tangential knife circle not in XY plane"},
    {-1201, "network communication error"},
    {-1202, "operation not allowed in maintenance mode"},
    {ErrorTable::StateChangePoolExhausted, "too many pending state changes"},
    {ErrorTable::PreviewLineLimitReached, "preview stopped: too many executed lines (endless loop?)"},
};

std::string MachineText(const Error_t& error)
{
    const MachineErrorTexts* live = MachineErrorTexts::GetActive();
    switch (error.GetCode()) {
    case -101:
        return live ? live->SwitchErrorText(-101) : TextCatalog::Translate("emergency stop switch triggered");
    case -102:
        return live ? live->SwitchErrorText(-102) : TextCatalog::Translate("limit or home switch triggered");
    case -103:
        return live ? live->AlarmErrorText(2) : TextCatalog::Translate("alarm input #1 triggered");
    case -104:
        return live ? live->AlarmErrorText(3) : TextCatalog::Translate("alarm input #2 triggered");
    default:
        return live ? live->ServoErrorText(error.GetDetail())
                    : TextCatalog::Translate("one or more servo drives not ready");
    }
}

const ErrorTable& Instance()
{
    static const ErrorTable table;
    return table;
}

// Registered as soon as this library's error table is linked in.
const bool registered = (ErrorTable::Register(), true);

} // namespace

const char* ErrorTable::FindText(int32_t code)
{
    for (const Row& row : rows)
        if (row.code == code)
            return row.text;
    return nullptr;
}

std::string ErrorTable::Text(const Error_t& error) const
{
    const int32_t code = error.GetCode();
    if (code <= -101 && code >= -105)
        return MachineText(error);
    if (const char* text = FindText(code))
        return TextCatalog::Translate(text);
    return TextCatalog::Translate("unknown system error #") + std::to_string(code);
}

void ErrorTable::Register()
{
    const ErrorTable* table = &Instance();
    if (Error_t::GetTextSource() != table)
        Error_t::SetTextSource(table);
}
