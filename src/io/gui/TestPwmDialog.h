#pragma once

#include <wx/dialog.h>

class BackEnd;
class wxSlider;

// "Test PWM output": every slider movement goes to the PWM output at once.
// Opening and closing leave the output at 0; on an engraver the laser bias is
// off meanwhile and put back afterwards.
class TestPwmDialog : public wxDialog {
public:
    static constexpr int kPwmOutput = 5;

    // laserBias: the "LaserBias" setting in percent, used on engravers only.
    TestPwmDialog(wxWindow* parent, BackEnd& backEnd, bool engraver, double laserBias);
    ~TestPwmDialog() override;

    wxSlider* Slider() const { return m_slider; }

private:
    void OnSlider();

    BackEnd& m_backEnd;
    bool m_engraver;
    double m_laserBias;
    wxSlider* m_slider = nullptr;
};
