#pragma once

#include "handwheel/HandsetKeyTest.h"
#include "handwheel/gui/HandsetTestDialog.h"

#include <map>

class kwxAngularMeter;
class wxLed;

// "Handwheel test" for the variant-0 network hand-set: a lamp per key, the
// wheel counter on a meter, and the module's LEDs and display answering the
// keys. The module is read on a worker every 50 ms; closing switches its
// outputs off and clears its display.
class TestDravel3Dialog : public HandsetTestDialog {
public:
    explicit TestDravel3Dialog(wxWindow* parent);

    wxLed* KeyLed(int pin) const { return m_leds.at(pin); }
    kwxAngularMeter* Meter() const { return m_meter; }

private:
    // The display is cleared before and after the test.
    void OnStart() override;
    void OnEnd() override;
    void ShowReading(const HandsetTestModule::Reading& reading) override;

    HandsetKeyTest m_test;
    kwxAngularMeter* m_meter = nullptr;
    std::map<int, wxLed*> m_leds; // by pin
};
