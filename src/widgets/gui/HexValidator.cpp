/*
 * Sets up the shared number validation for hexadecimal int32_t fields.
 */
#include "widgets/gui/HexValidator.h"

HexValidator::HexValidator(int32_t* value) : TypedNumberValidator(NumberFieldRules::Kind::Hex, value)
{}

wxObject* HexValidator::Clone() const
{
    return new HexValidator(*this);
}
