#pragma once

#include "io/IoPin.h"

#include <cstdint>
#include <string>

// One opening of the pin assignment dialog for one add or edit: preset the
// range, then ask as often as the caller retries. The answers never change
// the mapping; the caller applies them.
class IoAssignSession {
public:
    virtual ~IoAssignSession() = default;

    virtual void SetRange(bool hasRange, double valueMin, double valueMax, int regMin, int regMax) = 0;
    // False for Cancel (or OK with no source chosen); true writes back the fields.
    virtual bool EditInput(bool isNew, int& number, IoPin& pin, std::string& name, bool& invert) = 0;
    // The safety level is shown only.
    virtual bool EditOutput(bool isNew, int& number, IoPin& pin, std::string& name, int32_t safetyLevel) = 0;
    virtual bool HasRange() const = 0;
    virtual void GetRange(double& valueMin, double& valueMax, int& regMin, int& regMax) const = 0;
};
