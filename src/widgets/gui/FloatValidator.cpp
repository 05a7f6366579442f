/*
 * Sets up the shared number validation for a double and clones itself.
 */
#include "widgets/gui/FloatValidator.h"

FloatValidator::FloatValidator(double* value) : TypedNumberValidator(NumberFieldRules::Kind::Float, value)
{}

wxObject* FloatValidator::Clone() const
{
    return new FloatValidator(*this);
}
