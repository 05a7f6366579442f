/*
 * Keeps one current jog speed and step and turns list rows, typed values and faster or slower
 * steps into them, passing selections on to the view. Table indexes and list rows run in opposite
 * directions, so the selection methods convert between them with the counts taken in
 * SetParameters. Restore only parks its values until the next SetParameters applies them.
 */
#include "mainwindow/JogSettings.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "mainwindow/JogListView.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"

#include <algorithm>
#include <utility>

// Starting with a default parameter object, and ignoring null in SetParameters, keeps m_params
// non-null, so the other methods read it without a check.
JogSettings::JogSettings(JogListView& view) : m_view(view), m_params(std::make_shared<AxisParameters>(nullptr))
{}

void JogSettings::SetParameters(std::shared_ptr<const AxisParameters> params)
{
    if (!params)
        return;
    m_params = std::move(params);
    // The counts must be ready before the two selections below, which convert with them. The
    // conversion takes the positive entries to fill the table from index 0 without gaps.
    m_jogSpeedCount = 0;
    m_jogStepCount = 0;
    for (int i = 0; i < AxisParameters::NumJogEntries; ++i) {
        m_jogSpeedCount += m_params->JogSpeed[i] > 0 ? 1 : 0;
        m_jogStepCount += m_params->JogStep[i] > 0 ? 1 : 0;
    }
    SelectJogSpeed(m_jogSpeedIndex);
    SelectJogStep(m_jogStepIndex);
    // Only a speed the operator can have set comes back: one above the limit is the
    // record's default, and cutting it down would show another speed than the highlighted row's.
    if (m_restoredSpeed > 0 && m_restoredSpeed <= SpeedLimit() && !IsRapid())
        SetJogSpeed(m_restoredSpeed);
    // Cleared even when not applied, so a later parameter change keeps to the selected row.
    m_restoredSpeed = 0;
}

void JogSettings::Restore(int speedIndex, double speed, int stepIndex)
{
    // A negative index would make the select methods move to another row instead of restoring one.
    m_jogSpeedIndex = std::max(speedIndex, 0);
    m_jogStepIndex = std::max(stepIndex, 0);
    m_restoredSpeed = speed;
}

bool JogSettings::Rapid() const
{
    return m_params->JogRapid;
}

bool JogSettings::IsRapid() const
{
    return Rapid() && m_jogSpeed == 0;
}

double JogSettings::SpeedLimit() const
{
    return m_params->MaxFeed * 2.0 / 3.0;
}

namespace {
int TableEntry(int index, int inUse)
{
    if (index >= AxisParameters::NumJogEntries)
        return std::max(inUse - 1, 0);
    return std::max(index, 0);
}
} // namespace

int JogSettings::SpeedEntry(int index) const
{
    return TableEntry(index, m_jogSpeedCount);
}

int JogSettings::StepEntry(int index) const
{
    return TableEntry(index, m_jogStepCount);
}

double JogSettings::GetJogSpeedOfIndex(int index) const
{
    // The index just past the configured speeds stands for rapid: with 4 speeds, index 4 gives 0,
    // while index 3 holding 3000 per minute gives 50.
    if (Rapid() && index >= m_jogSpeedCount)
        return 0;
    return m_params->JogSpeed[SpeedEntry(index)] / 60.0;
}

void JogSettings::ShowJogSpeed()
{
    m_view.ShowJogSpeed(m_jogSpeed, IsRapid());
}

void JogSettings::SelectJogSpeed(int index)
{
    // A negative index steps one table index down and wraps from 0 to the top row of the list.
    if (index < 0) {
        index = m_jogSpeedIndex - 1;
        if (index < 0)
            index = Rapid() ? m_jogSpeedCount : m_jogSpeedCount - 1;
    }
    if (!Rapid())
        index = SpeedEntry(index);
    else if (index > m_jogSpeedCount)
        index = m_jogSpeedCount;
    m_jogSpeedIndex = index;
    // With 4 speeds and rapid, index 4 is row 0 and index 0 is row 4; without rapid, index 3 is
    // row 0.
    m_view.SelectSpeedRow(m_jogSpeedCount - 1 - index + (Rapid() ? 1 : 0));
    m_jogSpeed = GetJogSpeedOfIndex(index);
    ShowJogSpeed();
}

void JogSettings::OnJogSpeedList(int row)
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: JogSpeedList");
    SelectJogSpeed(m_jogSpeedCount - row - (Rapid() ? 0 : 1));
}

// Rows count here as if rapid were always listed: with 4 speeds, row 1 reads entry 3 and
// highlights view row 0 when rapid is not allowed. m_jogSpeedIndex keeps its value.
void JogSettings::SetJogSpeedIndex(int row)
{
    if (row < 0 || row > m_jogSpeedCount)
        return;
    if (row == 0) {
        if (!Rapid())
            return;
        m_jogSpeed = 0;
        m_view.SelectSpeedRow(0);
    } else {
        m_jogSpeed = m_params->JogSpeed[m_jogSpeedCount - row] / 60.0;
        m_view.SelectSpeedRow(Rapid() ? row : row - 1);
    }
    ShowJogSpeed();
}

void JogSettings::IncreaseJogSpeed()
{
    if (IsRapid())
        return;
    m_jogSpeed *= 1.1;
    // With MaxFeed 150 the limit is 100: 95 would become 104.5, so the speed turns to rapid, or to
    // 100 where rapid is not allowed.
    if (m_jogSpeed >= SpeedLimit())
        m_jogSpeed = Rapid() ? 0 : SpeedLimit();
    ShowJogSpeed();
}

void JogSettings::DecreaseJogSpeed()
{
    if (IsRapid()) {
        m_jogSpeed = SpeedLimit();
    } else {
        m_jogSpeed /= 1.1;
        // The floor also keeps the speed from reaching 0, which would read as rapid.
        if (m_jogSpeed <= MinJogSpeed)
            m_jogSpeed = MinJogSpeed;
    }
    ShowJogSpeed();
}

void JogSettings::SetJogSpeed(double speed)
{
    const double limit = SpeedLimit();
    if (Rapid() && speed >= limit)
        m_jogSpeed = 0;
    else
        m_jogSpeed = std::max(std::min(speed, limit), MinJogSpeed);
    ShowJogSpeed();
}

void JogSettings::SelectJogStep(int row)
{
    if (row < 0)
        row = m_jogStepIndex + 1;
    if (row > m_jogStepCount)
        row = 0;
    m_jogStepIndex = row;
    m_view.SelectStepRow(row);
    // The kept index is the row, not the table index: with 3 steps, row 1 reads entry 2 and row 3
    // reads entry 0.
    m_jogStep = row > 0 ? m_params->JogStep[m_jogStepCount - row] : 0;
    m_view.SetCustomStepChecked(false);
}

void JogSettings::OnJogStepList(int row)
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: JogStepList");
    m_view.SetCustomStepChecked(false);
    SelectJogStep(row);
}

void JogSettings::OnCustomStepText(const std::string& text, double lengthUnit)
{
    std::string number = text;
    double step = 0;
    if (number.empty() || !Utils::ParseDouble(number, &step)) {
        SelectJogStep(m_jogStepIndex);
        return;
    }
    // Resetting the index as well makes a later fallback for unreadable text land on continuous.
    if (step < MinFreeStep) {
        step = 0;
        m_jogStepIndex = 0;
    }
    // A pasted number beyond the field's range counts as its field clamps it.
    step = std::min(step, MaxFreeStep);
    m_view.SelectStepRow(-1);
    m_view.SetCustomStepChecked(true);
    m_jogStep = step * lengthUnit;
}

void JogSettings::OnCustomStepCheck(bool checked, const std::string& text, double lengthUnit)
{
    if (!checked) {
        m_view.ClearCustomStepText();
        OnCustomStepText("", lengthUnit);
        return;
    }
    OnCustomStepText(text, lengthUnit);
}

bool JogSettings::GetHandwheelJogSettings(double& step, double& speed, int channel, int level,
                                          const AxisMapping& mapping) const
{
    if (level != 0 && level != 1)
        return false;
    // Sets 0 and 1 serve the other axes, 2 and 3 the rotary ones: level 1 on a rotary axis reads
    // set 3.
    const int set = level + (AxisMapping::IsRotaryName(mapping.GetNameOfChannel(channel)) ? 2 : 0);
    const HandwheelLevel& wheel = m_params->WheelLevels[set];
    // A typed speed is in the list's unit, per minute.
    double v = wheel.SpeedIndex >= 0 ? GetJogSpeedOfIndex(wheel.SpeedIndex) : wheel.Speed / 60.0;
    // Speed 0, from a rapid index or a typed 0, is replaced by the axis's own maximum.
    if (v == 0 && channel >= 0 && channel < AxisParameters::NumChannels)
        v = m_params->Axis[channel].MaxVelocity;
    double s = wheel.StepIndex >= 0 ? m_params->JogStep[StepEntry(wheel.StepIndex)] : wheel.Step;
    if (m_params->WheelPitch4Steps)
        s /= 4;
    step = s;
    speed = v;
    return true;
}
