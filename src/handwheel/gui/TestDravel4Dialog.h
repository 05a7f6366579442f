#pragma once

#include "handwheel/gui/HandsetTestDialog.h"

#include <array>
#include <map>

class kwxAngularMeter;
class wxLed;

// "Dravel4 test" for the variant-1 network hand-set: a lamp per key, meters
// for the two potentiometers and the jog-speed switch, and each module LED
// lit while one of its keys is held. Read on a worker every 50 ms; closing
// switches the module's outputs off.
class TestDravel4Dialog : public HandsetTestDialog {
public:
    explicit TestDravel4Dialog(wxWindow* parent);

    wxLed* KeyLed(int pin) const { return m_leds.at(pin); }
    // Feed, jog-speed switch, spindle.
    kwxAngularMeter* Meter(int i) const { return m_meters[static_cast<size_t>(i)]; }

private:
    void ShowReading(const HandsetTestModule::Reading& reading) override;

    std::array<kwxAngularMeter*, 3> m_meters{};
    std::map<int, wxLed*> m_leds; // by pin
};
