#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// The machine behind a motion controller's pins: switches that close at
// axis positions, safety loops that follow test outputs, an emergency-stop
// button, and inputs a test forces. Positions are physical counts: the
// counts the module had at start, unchanged when the host loads an axis
// counter. Control commands, one a line:
//   switch BIT AXIS LOW HIGH HYST  input BIT on while AXIS is within
//       [LOW, HIGH]; once on, off only beyond HYST counts outside (a home or
//       limit switch, or a probe with LOW far below its Z)
//   loop OUT IN DELAY              input IN closes DELAY microseconds after
//       output OUT went on and opens with it (a safety loop behind its test
//       output); open while the emergency stop is pressed
//   loop-fault IN none|stuck-on|stuck-off|follow OUT
//   estop BIT                      the emergency-stop input
//   press 0|1                      presses or releases the emergency stop
//   force BIT 0|1|release          holds an input whatever the model says;
//       released, it reads 0 until the model or the test sets it
//   model-clear                    forgets all of the above
class EmulatorMachineModel {
public:
    // True when the line was a model command (handled or refused).
    bool Command(const std::string& line);
    // The host loaded an axis counter: the switches stay where they are.
    void CounterLoaded(int axis, int32_t before, int32_t after);
    // The input word at these counts and outputs at this time. Bits the
    // model does not own keep what the test set.
    uint32_t Inputs(uint32_t inputs, const int32_t counts[6], uint32_t outputs, uint64_t nowUs);
    bool Empty() const;

private:
    enum class Fault { None, StuckOn, StuckOff, Follow };
    struct Switch {
        int bit, axis;
        int64_t low, high, hyst;
        bool on = false;
    };
    struct Loop {
        int out, in;
        uint64_t delayUs;
        Fault fault = Fault::None;
        int followOut = -1;
        uint64_t since = 0; // when the followed output went on
        bool driven = false;
    };
    struct Forced {
        int bit;
        bool on;
    };

    std::vector<Switch> m_switches;
    std::vector<Loop> m_loops;
    std::vector<Forced> m_forced;
    int64_t m_offset[6] = {}; // physical counts minus the module's counts
    uint32_t m_released = 0;  // forced bits to clear once
    int m_estopBit = -1;
    bool m_pressed = false;
};

} // namespace emu
