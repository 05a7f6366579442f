#pragma once

#include "mainwindow/JogListView.h"

// Jog lists nobody looks at: for jog settings read without the main window.
class NullJogView : public JogListView {
public:
    void SelectSpeedRow(int) override {}
    void SelectStepRow(int) override {}
    void SetCustomStepChecked(bool) override {}
    void ClearCustomStepText() override {}
    void ShowJogSpeed(double, bool) override {}
};
