#pragma once

#include <array>
#include <string>

class ParaFile;

// The hole-job values kept under "horse_" keys in the GUI settings: tool,
// feeds and depths, and the size sets of every hole kind (lengths in mm).
class HoleParameters {
public:
    // In the order the keys are read and written.
    enum Id {
        Stud0Dia,
        Stud1Dia,
        Spike0Dia,
        Spike0Z,
        Spike1Dia,
        Spike1Z,
        Nail0,
        Nail1 = Nail0 + 5,
        Feedrate = Nail1 + 5,
        StepZ,
        DrillZ,
        ToolR,
        StepR,
        StartZ,
        FinalZ,
        SpindleRpm,
        RampAngle,
        SafeZ,
        Trot06,
        Trot16 = Trot06 + 5,
        Trot08 = Trot16 + 5,
        Trot18 = Trot08 + 5,
        Slider0 = Trot18 + 5,
        Slider1 = Slider0 + 5,
        Count = Slider1 + 5
    };
    // Offsets within a rectangular set (Nail0, Trot06, ...).
    static constexpr int Xi = 0, Yi = 1, Xo = 2, Yo = 3, Z = 4;

    HoleParameters(); // the built-in defaults

    double operator[](int id) const { return m_values[static_cast<std::size_t>(id)]; }
    double& operator[](int id) { return m_values[static_cast<std::size_t>(id)]; }
    static std::string Key(int id);

    // A missing or unreadable key keeps its value.
    void Read(ParaFile& file);
    // Sets every key; false when the file could not be written.
    [[nodiscard]] bool Save(ParaFile& file) const;
    // Empty when the values can be used; else what is wrong, naming the key.
    std::string Check() const;

private:
    std::array<double, Count> m_values{};
};
