/*
 * Sets up the shared number validation for decimal int32_t fields.
 */
#include "widgets/gui/IntValidator.h"

IntValidator::IntValidator(int32_t* value) : TypedNumberValidator(NumberFieldRules::Kind::Int, value)
{}

wxObject* IntValidator::Clone() const
{
    return new IntValidator(*this);
}
