/*
 * Shows the keys and wheel of a hand-set as lamps and a meter, and lets the module answer. The
 * base class calls ShowReading with each finished read; HandsetKeyTest turns it into lamp states,
 * a meter value, outputs and display content, which are then passed to the widgets and the module.
 * The lamps are found by pin number in m_leds, filled by the constructor.
 */
#include "handwheel/gui/TestDravel3Dialog.h"

#include "widgets/gui/kwxAngularMeter.h"
#include "widgets/gui/wxLed.h"

#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

constexpr int kEnablePin = 6;
// This pin has no lamp of its own, so KeyLed(7) throws; it only greys the enable lamp.
constexpr int kPanicPin = 7;

wxLed* MakeLed(wxWindow* parent, const wxColour& on, const wxColour& off)
{
    auto* led = new wxLed(parent, wxID_ANY, wxColour(128, 128, 128), on, off);
    led->SetMinSize(wxSize(20, 20));
    led->SwitchOff();
    return led;
}

} // namespace

TestDravel3Dialog::TestDravel3Dialog(wxWindow* parent) : HandsetTestDialog(parent, _("Handwheel test"))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxGridBagSizer(10, 10);
    m_meter = new kwxAngularMeter(panel, wxID_ANY, wxDefaultPosition, wxSize(86, 89));
    m_meter->SetRange(0, 399);
    // From -90 to 270 degrees is a full circle, so 0 and 399 meet at the same point, as on a
    // wheel.
    m_meter->SetAngle(-90, 270);
    m_meter->SetSectorColour(0, *wxWHITE);
    m_meter->SetDrawCurrent(false);
    grid->Add(m_meter, wxGBPosition(0, 0), wxGBSpan(1, 3), wxALIGN_CENTER | wxLEFT | wxTOP | wxBOTTOM, 5);

    const wxColour red(255, 64, 0), darkRed(64, 0, 0), yellow(255, 255, 0), darkYellow(64, 64, 0);
    m_leds[kEnablePin] = MakeLed(panel, red, darkRed);
    grid->Add(m_leds[kEnablePin], wxGBPosition(0, 3), wxDefaultSpan, wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM | wxALL,
              5);
    struct Cell {
        int pin, row, column, span;
    };
    for (const Cell& c : {Cell{9, 1, 0, 1},
                          {10, 1, 1, 1},
                          {11, 1, 2, 1},
                          {12, 1, 3, 1},
                          {2, 2, 0, 2},
                          {8, 2, 2, 2},
                          {3, 3, 0, 1},
                          {1, 3, 3, 1},
                          {4, 4, 0, 2},
                          {5, 4, 2, 2}}) {
        m_leds[c.pin] = MakeLed(panel, yellow, darkYellow);
        grid->Add(m_leds[c.pin], wxGBPosition(c.row, c.column), wxGBSpan(1, c.span), wxALIGN_CENTER | wxALL, 5);
    }
    panel->SetSizer(grid);
    FinishLayout(panel, wxVERTICAL);
}

void TestDravel3Dialog::OnStart()
{
    // The key test keeps state between ticks; a fresh one stops an earlier showing from affecting
    // this one.
    m_test = HandsetKeyTest();
    if (m_module.setDisplay)
        m_module.setDisplay(0, HandsetKeyTest::ClearRecord());
}

void TestDravel3Dialog::OnEnd()
{
    if (m_module.setDisplay)
        m_module.setDisplay(0, HandsetKeyTest::ClearRecord());
}

void TestDravel3Dialog::ShowReading(const HandsetTestModule::Reading& reading)
{
    // Stays empty when the read brought no values, so that the test can tell this from a wheel at
    // 0.
    std::optional<int32_t> wheel;
    if (reading.values)
        wheel = (*reading.values)[0];
    const HandsetKeyTest::Result result = m_test.Tick(reading.inputs, wheel);
    if (result.pins) {
        for (const auto& [pin, led] : m_leds) {
            // Bit n belongs to pin n: a value of 0x40 lights only the lamp of pin 6. Comparing
            // first leaves unchanged lamps alone at each poll.
            const bool on = (*result.pins >> pin) & 1u;
            if (led->IsOn() != on)
                led->SetOn(on);
        }
        m_leds[kEnablePin]->Enable(((*result.pins >> kPanicPin) & 1u) == 0);
    }
    if (m_module.setOutputs)
        m_module.setOutputs(result.outputs);
    if (result.meter)
        m_meter->SetValue(*result.meter);
    if (m_module.setDisplay)
        m_module.setDisplay(HandsetKeyTest::kDisplayOn, result.display);
}
