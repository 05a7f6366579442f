/*
 * Finds the operator text of an error code. Plain codes come from a table built at compile time;
 * the codes of the machine inputs ask the active MachineErrorTexts first and fall back to a second
 * table when none is set. Table texts pass through the language catalogue on the way out. Static
 * initialisation registers the one table object as the text source of Error_t.
 */
#include "interpreter/ErrorTable.h"

#include "foundation/Error_t.h"
#include "interpreter/MachineErrorTexts.h"
#include "interpreter/TextCatalog.h"

#include <iterator>

namespace {

struct Row {
    int32_t code;
    const char* text;
};

#define DZ_ERROR_TABLE_ROW(name, number, text) {number, text},
constexpr Row rows[] = {DZ_ERROR_CODES(DZ_ERROR_TABLE_ROW)};
constexpr Row machineRows[] = {DZ_MACHINE_INPUT_ERROR_CODES(DZ_ERROR_TABLE_ROW)};
#undef DZ_ERROR_TABLE_ROW

constexpr bool NumbersAreUnique()
{
    // Comparing addresses keeps a row from being matched with itself.
    for (const Row& a : rows)
        for (const Row& b : rows)
            if (&a != &b && a.code == b.code)
                return false;
    for (const Row& a : machineRows)
        for (const Row& b : rows)
            if (a.code == b.code)
                return false;
    return true;
}
static_assert(NumbersAreUnique(), "two error codes share a number");

// The fallback text of a machine stop whose live text is not available.
std::string MachineFallbackText(int32_t code)
{
    for (const Row& row : machineRows)
        if (row.code == code)
            return TextCatalog::Translate(row.text);
    // A code without a row of its own gets the text of the last machine row, so that row has to
    // stay the general one.
    return TextCatalog::Translate(machineRows[std::size(machineRows) - 1].text);
}

std::string MachineText(const Error_t& error)
{
    // Read once, so the null test and the later calls use the same pointer.
    const MachineErrorTexts* live = MachineErrorTexts::GetActive();
    const int32_t code = error.GetCode();
    if (live == nullptr)
        return MachineFallbackText(code);
    switch (static_cast<ErrorCode>(code)) {
    case ErrorCode::EmergencyStop:
    case ErrorCode::LimitSwitch:
        return live->SwitchErrorText(code);
    case ErrorCode::AlarmInput1:
        return live->AlarmErrorText(2);
    case ErrorCode::AlarmInput2:
        return live->AlarmErrorText(3);
    default:
        return live->ServoErrorText(error.GetDetail());
    }
}

const ErrorTable& Instance()
{
    // Built on first use, so registration during static initialisation does not depend on the
    // order in which source files are initialised.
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
    // The numbers run downwards: EmergencyStop is the upper end of the range and ServoNotReady the
    // lower.
    if (code <= CodeNumber(ErrorCode::EmergencyStop) && code >= CodeNumber(ErrorCode::ServoNotReady))
        return MachineText(error);
    if (const char* text = FindText(code))
        return TextCatalog::Translate(text);
    return TextCatalog::Translate("unknown system error #") + std::to_string(code);
}

void ErrorTable::Register()
{
    const ErrorTable* table = &Instance();
    // Repeated registration stores nothing when this table is already the source.
    if (Error_t::GetTextSource() != table)
        Error_t::SetTextSource(table);
}
