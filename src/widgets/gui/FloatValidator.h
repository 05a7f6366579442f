#pragma once

#include "widgets/gui/TypedNumberValidator.h"

// A double shown with '.' and up to nine decimals.
class FloatValidator : public TypedNumberValidator<double> {
public:
    explicit FloatValidator(double* value = nullptr);
    wxObject* Clone() const override;

    void SetMin(double minimum) { Rules().SetMin(minimum); }
    void SetMax(double maximum) { Rules().SetMax(maximum); }
};
