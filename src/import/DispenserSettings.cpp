#include "import/DispenserSettings.h"

#include "foundation/TextMark.h"
#include "postprocessor/NcNumber.h"

using DS = DispenserSettings;

const std::vector<DS::Field>& DS::Fields()
{
    // Heights within +-99999.9 mm; steps and speeds as whole numbers. A
    // needle, a dot and its speed are above 0; travels in steps may go
    // either way.
    constexpr double Length = 99999.9;
    constexpr double Steps = 999999;
    static const std::vector<Field> fields{
        {TextMark("PCB Height"), "ID_TEXTCTRL8", 3, &DS::boardHeight, nullptr, -Length, Length},
        {TextMark("Needle Diameter"), "ID_TEXTCTRL1", 2, &DS::needleDiameter, nullptr, 0.01, Length},
        {TextMark("Z-Heigth G1"), "ID_TEXTCTRL2", 3, &DS::dispensingHeight, nullptr, 0, Length},
        {TextMark("Z-Heigth G0"), "ID_TEXTCTRL3", 3, &DS::travelHeight, nullptr, 0, Length},
        {TextMark("Dispenser Dot Size"), "ID_TEXTCTRL4", -1, nullptr, &DS::dotSize, 1, Steps},
        {TextMark("Dot Retract"), "ID_TEXTCTRL5", -1, nullptr, &DS::dotRetract, -Steps, Steps},
        {TextMark("Dot Speed"), "ID_TEXTCTRL9", -1, nullptr, &DS::dotSpeed, 1, Steps},
        {TextMark("Approach"), "ID_TEXTCTRL6", -1, nullptr, &DS::approach, -Steps, Steps},
        {TextMark("Retract"), "ID_TEXTCTRL7", -1, nullptr, &DS::retract, -Steps, Steps},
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

std::string DS::InvalidField() const
{
    if (!(needleDiameter > 0))
        return TextMark("Needle Diameter");
    if (!(dispensingHeight >= 0))
        return TextMark("Z-Heigth G1");
    if (!(travelHeight > dispensingHeight))
        return TextMark("Z-Heigth G0");
    if (dotSize <= 0)
        return TextMark("Dispenser Dot Size");
    if (dotSpeed <= 0)
        return TextMark("Dot Speed");
    return {};
}
