#pragma once

#include "widgets/gui/TypedNumberValidator.h"

#include <cstdint>

// A 32-bit signed integer shown in upper-case hexadecimal (2, 4 or 8 digits by the maximum).
class HexValidator : public TypedNumberValidator<int32_t> {
public:
    explicit HexValidator(int32_t* value = nullptr);
    wxObject* Clone() const override;
};
