#pragma once

#include "hotkeys/HandsetInputs.h"

class IoMapping;

// Answers from the I/O mapping: the module that holds the input's pin.
class IoMappingHandsetInputs : public HandsetInputs {
public:
    explicit IoMappingHandsetInputs(const IoMapping& mapping) : m_mapping(mapping) {}
    DravelModule* HandsetOfInput(int sigNum) const override;

private:
    const IoMapping& m_mapping;
};
