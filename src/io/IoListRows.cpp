/*
 * Turns the signal mapping into rows of text for the input and output lists. Each builder walks
 * the signals in number order, takes the pin and name texts from the signal objects and fills the
 * module cell through one shared helper. The rows hold their own strings and numbers, so they do
 * not follow later edits and must be built again after one.
 */
#include "io/IoListRows.h"

#include "driver/IoModuleBase.h"
#include "interpreter/TextCatalog.h"
#include "io/InputSignal.h"
#include "io/IoMapping.h"
#include "io/OutputSignal.h"

#include <cstdio>

namespace {

// A module pin without a module object, and a pin that is neither module nor Modbus, leave the
// cell empty.
std::string ModuleCell(const IoPin& pin, const IoModuleBase* module)
{
    if (pin.IsModulePin() && module != nullptr)
        return module->m_number;
    if (pin.IsModbus())
        return IoListRows::ModbusDeviceText(pin.GetDevice());
    return {};
}

} // namespace

bool IoListRows::ShowsModuleColumn(const IoMapping& mapping, int modbusDevices)
{
    return mapping.ModuleCount() > 1 || modbusDevices > 0;
}

std::string IoListRows::ModbusDeviceText(int device)
{
    char hex[16];
    // Only the low byte is printed, as two digits: device 10 gives 0A, and so would 266.
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(device) & 0xFFu);
    return TextCatalog::Fill(TextCatalog::Translate("MB: %s"), {hex});
}

std::vector<IoListRow> IoListRows::Inputs(const IoMapping& mapping, const AxisMapping& axes)
{
    std::vector<IoListRow> rows;
    // Number 0 gets no row, and numbers without a signal object are passed over.
    for (int n = 1; n < IoMapping::kCount; ++n) {
        const InputSignal* in = mapping.GetInput(n);
        if (in == nullptr)
            continue;
        IoListRow row;
        row.number = n;
        row.signal = "I" + std::to_string(n);
        row.pin = in->m_pin.GetText(in->m_module);
        row.polarity = in->m_invert ? "-" : "+";
        row.description = in->GetName(axes);
        row.module = ModuleCell(in->m_pin, in->m_module);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<IoListRow> IoListRows::Outputs(const IoMapping& mapping)
{
    std::vector<IoListRow> rows;
    mapping.ForEachOutputSlot([&](const OutputSignal& out, int slot) {
        IoListRow row;
        row.number = out.m_number;
        // The number and slot together identify the pin: an output with two pins gives two rows
        // with the same number and the slots 0 and 1.
        row.slot = slot;
        row.signal = "O" + std::to_string(out.m_number);
        row.pin = out.m_pins[static_cast<size_t>(slot)].GetText(out.m_modules[static_cast<size_t>(slot)]);
        row.description = out.GetName();
        row.module = ModuleCell(out.m_pins[static_cast<size_t>(slot)], out.m_modules[static_cast<size_t>(slot)]);
        rows.push_back(std::move(row));
    });
    return rows;
}
