#pragma once

#include "widgets/gui/TypedNumberValidator.h"

#include <cstdint>

// A 32-bit signed integer shown in decimal.
class IntValidator : public TypedNumberValidator<int32_t> {
public:
    explicit IntValidator(int32_t* value = nullptr);
    wxObject* Clone() const override;
};
