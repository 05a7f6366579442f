#pragma once

#include "io/IoPin.h"
#include "io/Signal.h"

class AxisMapping;
class IoModuleBase;

// An input the machine reads. The read state is the raw state exclusive-or the
// invert flag, so an input without pin reads as its invert flag.
class InputSignal : public Signal {
public:
    // The name to show: predefined axis inputs name their axis, the hand-set
    // direction buttons their direction; texts pass the language catalogue.
    std::string GetName(const AxisMapping& axes) const;
    // Home switches and probes belong on the primary module (latency).
    static bool NeedsMainModule(int number);

    IoPin m_pin;
    bool m_invert = false;
    IoModuleBase* m_module = nullptr; // holds m_pin when it is a module pin; not owned
};
