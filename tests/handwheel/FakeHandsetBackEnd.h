/*
 * Stores the inputs a test sets and logs each output, jog and display call as one line of text, in
 * call order. It has no locking, so the test and the code it drives must use it from one thread.
 */
#pragma once

#include "motion/BackEnd.h"

#include <array>
#include <string>
#include <vector>

// Back-end as the network hand-set logic sees it: hand-set values to read,
// and a log of outputs, wheel jogs and display writes.
class FakeHandsetBackEnd final : public BackEnd {
public:
    bool busy = false;
    std::array<int, 6> values{};
    std::vector<std::string> calls;
    std::array<int, 80> outputs{}; // last state per output, -1 never set

    // Clear sets the outputs to -1; the zeros of the initialiser would read as switched off.
    FakeHandsetBackEnd() { Clear(); }

    void Clear()
    {
        busy = false;
        values.fill(0);
        calls.clear();
        outputs.fill(-1);
    }

    int GetState() const override { return busy ? static_cast<int>(StateBusy) : 0; }
    double GetSpindleOverride() const override { return 100.0; }
    void SetHomedMask(int) override {}
    AxisVector GetActualPosition() const override { return {}; }
    int GetHandWheelValue(int channel) const override { return values.at(static_cast<size_t>(channel)); }
    void QueueSetOutput(int signal, bool on) override
    {
        // A signal outside 0 to 79 throws here, before it is logged.
        outputs.at(static_cast<size_t>(signal)) = on ? 1 : 0;
        calls.push_back("out " + std::to_string(signal) + (on ? " on" : " off"));
    }
    void StartHandwheelJog(bool on, int axis, double step, double speed, bool snap) override
    {
        calls.push_back(std::string(on ? "jog on " : "jog off ") + std::to_string(axis) + " " + Number(step) + " " +
                        Number(speed) + (snap ? " snap" : ""));
    }
    void SetDisplayText(const std::string& text) override { calls.push_back("text [" + text + "]"); }
    void SetDisplayWord(int value) override { calls.push_back("word " + std::to_string(value)); }

    // Lit outputs among 60..74, in order.
    std::vector<int> Lit() const
    {
        std::vector<int> lit;
        for (int i = 60; i <= 74; ++i)
            if (outputs[static_cast<size_t>(i)] == 1)
                lit.push_back(i);
        return lit;
    }
    // Empties the log but keeps the output states, so Lit still shows what earlier calls switched
    // on.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

private:
    // Drops the trailing zeros of six decimals, and then a bare point: 0.100000 becomes 0.1 and
    // 5.000000 becomes 5.
    static std::string Number(double v)
    {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
        return s;
    }
};
