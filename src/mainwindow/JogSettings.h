#pragma once

#include <memory>
#include <string>

class AxisMapping;
class AxisParameters;
class JogListView;

// The jog speed and step every jog, direct move and hand-wheel jog uses.
// The speed list shows "rapid" first when rapid jogging is allowed, then the
// configured speeds from the highest table index down; the step list shows
// "continuous", then the configured steps from the highest index down.
// Speeds are per second (the table is per minute); speed 0 is rapid, step 0 continuous.
class JogSettings {
public:
    static constexpr double MinJogSpeed = 0.01;
    static constexpr double MinFreeStep = 0.0001;
    static constexpr double MaxFreeStep = 1000;

    explicit JogSettings(JogListView& view);

    // The lists were refilled from these parameters: re-applies both selections.
    void SetParameters(std::shared_ptr<const AxisParameters> params);
    // The selections and speed of the last session; they take effect with
    // the next SetParameters (the lists are filled then). A speed of 0 keeps
    // the one of the selected row.
    void Restore(int speedIndex, double speed, int stepIndex);

    double GetJogSpeedOfIndex(int index) const;
    void SelectJogSpeed(int index);
    void OnJogSpeedList(int row);
    void SetJogSpeedIndex(int row);
    void IncreaseJogSpeed();
    void DecreaseJogSpeed();
    void SetJogSpeed(double speed);
    void SelectJogStep(int row);
    void OnJogStepList(int row);
    void SetJogStep(double step) { m_jogStep = step; }
    // The free step is typed in the display unit: lengthUnit mm per unit
    // (25.4 in inch display).
    void OnCustomStepText(const std::string& text, double lengthUnit);
    void OnCustomStepCheck(bool checked, const std::string& text, double lengthUnit);
    // level 0 or 1; false (nothing written) for another level.
    bool GetHandwheelJogSettings(double& step, double& speed, int channel, int level, const AxisMapping& mapping) const;

    double JogSpeed() const { return m_jogSpeed; }
    double JogStep() const { return m_jogStep; }
    bool IsRapid() const;
    int SpeedIndex() const { return m_jogSpeedIndex; }
    int StepIndex() const { return m_jogStepIndex; }
    int SpeedCount() const { return m_jogSpeedCount; }
    int StepCount() const { return m_jogStepCount; }

private:
    bool Rapid() const;
    // 2/3 of the fastest axis: the top of the speed range below rapid.
    double SpeedLimit() const;
    // An index beyond the table reads the last entry in use.
    int SpeedEntry(int index) const;
    int StepEntry(int index) const;
    void ShowJogSpeed();

    JogListView& m_view;
    std::shared_ptr<const AxisParameters> m_params;
    double m_jogSpeed = 0;
    double m_jogStep = 0;
    int m_jogSpeedIndex = 0;
    int m_jogStepIndex = 0;
    int m_jogSpeedCount = 0;
    int m_jogStepCount = 0;
    double m_restoredSpeed = 0; // per second; 0 when none waits
};
