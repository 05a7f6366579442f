#pragma once

// The jog panel's speed and step lists as the jog settings drive them.
class JogListView {
public:
    virtual ~JogListView() = default;
    // row -1 clears the selection.
    virtual void SelectSpeedRow(int row) = 0;
    virtual void SelectStepRow(int row) = 0;
    virtual void SetCustomStepChecked(bool checked) = 0;
    virtual void ClearCustomStepText() = 0;
    // speed per second; rapid when rapid jogging is selected.
    virtual void ShowJogSpeed(double speed, bool rapid) = 0;
};
