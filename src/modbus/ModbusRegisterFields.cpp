#include "modbus/ModbusRegisterFields.h"

#include "modbus/Modbus.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

// Parses the whole text (blanks around allowed) in the given base; false for
// no number or overflow of 64 bits.
bool ParseWhole(const std::string& text, int base, int64_t& value)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const auto last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    return ec == std::errc() && ptr == end;
}

bool ParseInRange(const Modbus& modbus, const std::string& text, int low, int high, int& out)
{
    int64_t value = 0;
    if (!ParseWhole(text, modbus.IsDisplayHex() ? 16 : 10, value) || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

ModbusRegisterFields ModbusRegisterFields::FromForm(const Modbus& modbus, const ModbusRegisterForm& form)
{
    ModbusRegisterFields fields;
    fields.deviceAddress = modbus.FormatNumber(form.deviceAddress, 2);
    fields.deviceName = form.deviceName;
    fields.number = modbus.FormatNumber(form.number, 4);
    fields.registerName = form.registerName;
    fields.interval = std::to_string(form.interval);
    fields.write = form.write;
    fields.is32 = form.is32;
    return fields;
}

bool ModbusRegisterFields::ToForm(const Modbus& modbus, ModbusRegisterForm& form) const
{
    int parsedAddress = 0;
    int parsedNumber = 0;
    if (!ParseInRange(modbus, deviceAddress, 1, 255, parsedAddress) ||
        !ParseInRange(modbus, number, 0, 65535, parsedNumber))
        return false;
    form.deviceAddress = parsedAddress;
    form.deviceName = deviceName;
    form.number = parsedNumber;
    form.registerName = registerName;
    form.interval = ParseInterval(interval);
    form.write = write;
    form.is32 = is32;
    return true;
}

int ModbusRegisterFields::ParseInterval(const std::string& text)
{
    int64_t value = 0;
    if (!ParseWhole(text, 10, value)) {
        // Digits too long for 64 bits are still a huge interval, not none.
        const bool digits =
            !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        return digits ? Modbus::kMaxInterval : 0;
    }
    return static_cast<int>(std::clamp<int64_t>(value, 0, Modbus::kMaxInterval));
}
