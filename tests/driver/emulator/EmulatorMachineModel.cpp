/*
 * Computes an input word from axis counts, the output word and the time, by rules that text
 * commands set up. Command fills the lists, CounterLoaded keeps positions physical, and Inputs
 * applies switches, released bits, loops, the emergency stop and forced bits in that order, so a
 * later step wins on a shared bit. Inputs also updates switch and loop states, so its result
 * depends on the calls before it.
 */
#include "EmulatorMachineModel.h"

#include <algorithm>
#include <sstream>

namespace emu {

namespace {

// A bit outside 0 to 23 gives an empty mask, so setting or clearing it changes nothing.
uint32_t Bit(int bit)
{
    return bit >= 0 && bit < 24 ? 1u << bit : 0u;
}

} // namespace

bool EmulatorMachineModel::Command(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "switch") {
        Switch s{};
        if (in >> s.bit >> s.axis >> s.low >> s.high >> s.hyst && s.axis >= 0 && s.axis < 6 && Bit(s.bit) != 0)
            m_switches.push_back(s);
        return true;
    }
    if (word == "loop") {
        Loop l{};
        if (in >> l.out >> l.in >> l.delayUs && Bit(l.in) != 0)
            m_loops.push_back(l);
        return true;
    }
    if (word == "loop-fault") {
        int bit = -1;
        std::string kind;
        int follow = -1;
        in >> bit >> kind >> follow;
        for (Loop& l : m_loops) {
            if (l.in != bit)
                continue;
            l.fault = kind == "stuck-on"    ? Fault::StuckOn
                      : kind == "stuck-off" ? Fault::StuckOff
                      : kind == "follow"    ? Fault::Follow
                                            : Fault::None;
            l.followOut = follow;
            // Makes the next Inputs call start the delay afresh if the output is on.
            l.driven = false;
        }
        return true;
    }
    if (word == "estop") {
        in >> m_estopBit;
        return true;
    }
    if (word == "press") {
        int on = 0;
        in >> on;
        m_pressed = on != 0;
        return true;
    }
    if (word == "force") {
        int bit = -1;
        std::string value;
        in >> bit >> value;
        // Dropping the old force first leaves at most one entry a bit. The release mark cannot
        // undo a new force, which Inputs applies last.
        if (std::erase_if(m_forced, [bit](const Forced& f) { return f.bit == bit; }) != 0)
            m_released |= Bit(bit);
        if (Bit(bit) != 0 && (value == "0" || value == "1"))
            m_forced.push_back({bit, value == "1"});
        return true;
    }
    if (word == "model-clear") {
        *this = EmulatorMachineModel();
        return true;
    }
    return false;
}

void EmulatorMachineModel::CounterLoaded(int axis, int32_t before, int32_t after)
{
    // Loading 0 over a count of 500 adds 500 to the offset, so count 0 still means physical
    // position 500.
    if (axis >= 0 && axis < 6)
        m_offset[axis] += static_cast<int64_t>(before) - after;
}

uint32_t EmulatorMachineModel::Inputs(uint32_t inputs, const int32_t counts[6], uint32_t outputs, uint64_t nowUs)
{
    for (Switch& s : m_switches) {
        const int64_t at = static_cast<int64_t>(counts[s.axis]) + m_offset[s.axis];
        // With LOW 0, HIGH 100 and HYST 5 the switch closes at 100, stays on at 105 and opens at
        // 106.
        if (at >= s.low && at <= s.high)
            s.on = true;
        else if (at < s.low - s.hyst || at > s.high + s.hyst)
            s.on = false;
        inputs = s.on ? inputs | Bit(s.bit) : inputs & ~Bit(s.bit);
    }
    inputs &= ~m_released;
    m_released = 0;
    for (Loop& l : m_loops) {
        const int out = l.fault == Fault::Follow ? l.followOut : l.out;
        const bool driven = out >= 0 && out < 32 && (outputs >> out & 1u) != 0 && !m_pressed;
        // Only the change from off to on starts the clock: driven at 10000 with a delay of 2000,
        // the loop closes at 12000.
        if (driven && !l.driven)
            l.since = nowUs;
        l.driven = driven;
        // A relay opens at once and closes after its delay.
        const bool closed =
            l.fault == Fault::StuckOn || (l.fault != Fault::StuckOff && driven && nowUs - l.since >= l.delayUs);
        inputs = closed ? inputs | Bit(l.in) : inputs & ~Bit(l.in);
    }
    if (m_estopBit >= 0) {
        inputs = m_pressed ? inputs | Bit(m_estopBit) : inputs & ~Bit(m_estopBit);
    }
    for (const Forced& f : m_forced)
        inputs = f.on ? inputs | Bit(f.bit) : inputs & ~Bit(f.bit);
    return inputs;
}

bool EmulatorMachineModel::Empty() const
{
    // A pending release counts as content, since Inputs still has a bit to clear.
    return m_switches.empty() && m_loops.empty() && m_forced.empty() && m_released == 0 && m_estopBit < 0;
}

} // namespace emu
