#include "import/DispenserSettings.h"

#include "postprocessor/NcNumber.h"

#include <charconv>
#include <cmath>

using DS = DispenserSettings;

const std::vector<DS::Field>& DS::Fields()
{
    static const std::vector<Field> fields{
        {"PCB Height", "ID_TEXTCTRL8", 3, &DS::boardHeight, nullptr},
        {"Needle Diameter", "ID_TEXTCTRL1", 2, &DS::needleDiameter, nullptr},
        {"Z-Heigth G1", "ID_TEXTCTRL2", 3, &DS::dispensingHeight, nullptr},
        {"Z-Heigth G0", "ID_TEXTCTRL3", 3, &DS::travelHeight, nullptr},
        {"Dispenser Dot Size", "ID_TEXTCTRL4", -1, nullptr, &DS::dotSize},
        {"Dot Retract", "ID_TEXTCTRL5", -1, nullptr, &DS::dotRetract},
        {"Dot Speed", "ID_TEXTCTRL9", -1, nullptr, &DS::dotSpeed},
        {"Approach", "ID_TEXTCTRL6", -1, nullptr, &DS::approach},
        {"Retract", "ID_TEXTCTRL7", -1, nullptr, &DS::retract},
    };
    return fields;
}

std::string DS::Text(const Field& field, char decimalSeparator) const
{
    if (field.whole != nullptr)
        return std::to_string(this->*field.whole);
    std::string text = NcNumber::Fixed(this->*field.real, field.decimals);
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return text;
}

bool DS::SetText(const Field& field, const std::string& text)
{
    std::string t;
    for (char c : text)
        if (c != ' ')
            t += c == ',' ? '.' : c;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (field.whole != nullptr) {
        int v = 0;
        const auto r = std::from_chars(begin, end, v);
        if (begin == end || r.ec != std::errc() || r.ptr != end)
            return false;
        this->*field.whole = v;
        return true;
    }
    double v = 0;
    const auto r = std::from_chars(begin, end, v, std::chars_format::fixed);
    if (begin == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    this->*field.real = v;
    return true;
}

std::string DS::InvalidField() const
{
    if (!(needleDiameter > 0))
        return "Needle Diameter";
    if (!(dispensingHeight >= 0))
        return "Z-Heigth G1";
    if (!(travelHeight > dispensingHeight))
        return "Z-Heigth G0";
    if (dotSize <= 0)
        return "Dispenser Dot Size";
    if (dotSpeed <= 0)
        return "Dot Speed";
    return {};
}
