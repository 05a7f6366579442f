#pragma once

// The two small animations of the view: the tool marker turning with the
// spindle and the logo swinging while no program is shown. Advanced once a
// drawn frame by the pacing's step (tenths of a second, 0.01 to 1).
class ViewAnimation {
public:
    enum Spin { SpinOff = 0, SpinClockwise = 3, SpinCounterClockwise = 4 };
    static constexpr float SpinPerStep = 15; // degrees
    static constexpr float SwingLimit = 30;  // degrees either way

    void Step(float step, int spinMode);

    // Kept as a fraction so fast frames still turn the tool.
    float SpinAngle() const { return m_spinAngle; }
    float SwingX() const { return m_swingX; }
    float SwingY() const { return m_swingY; }

private:
    float m_spinAngle = 0;
    float m_swingX = 0, m_swingY = 0;
    bool m_increasing = true;
};
