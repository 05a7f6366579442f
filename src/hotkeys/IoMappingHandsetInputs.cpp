/*
 * Resolves an input number to the hand-set module holding its pin, or null when unmapped or on
 * another module type.
 */
#include "hotkeys/IoMappingHandsetInputs.h"

#include "driver/DravelModule.h"
#include "io/InputSignal.h"
#include "io/IoMapping.h"

DravelModule* IoMappingHandsetInputs::HandsetOfInput(int sigNum) const
{
    const InputSignal* input = m_mapping.GetInput(sigNum);
    if (input == nullptr || !m_mapping.IsInputAssigned(sigNum))
        return nullptr;
    return dynamic_cast<DravelModule*>(input->m_module);
}
