/*
 * Shows the keys of a hand-set as lamps and three of its values on meters. The constructor lays
 * out the widgets and files each lamp under its pin in m_leds. ShowReading then passes every
 * reading through HandsetPotTest::Tick, a static function without an object to hold state, and
 * hands the result to the lamps, meters and module outputs.
 */
#include "handwheel/gui/TestDravel4Dialog.h"

#include "handwheel/HandsetPotTest.h"
#include "widgets/gui/kwxAngularMeter.h"
#include "widgets/gui/wxLed.h"

#include <wx/panel.h>
#include <wx/sizer.h>

TestDravel4Dialog::TestDravel4Dialog(wxWindow* parent) : HandsetTestDialog(parent, _("Dravel4 test"))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto makeLed = [panel](int pin, std::map<int, wxLed*>& leds) {
        auto* led = new wxLed(panel, wxID_ANY, wxColour(128, 128, 128), wxColour(255, 64, 0), wxColour(64, 0, 0));
        led->SetMinSize(wxSize(20, 20));
        led->SwitchOff();
        leds[pin] = led;
        return led;
    };

    auto* meters = new wxFlexGridSizer(3, 0, 0);
    struct MeterSpec {
        int min, max, start, end;
    };
    // The outer meters run from 0 to 100 over 270 degrees. The middle one has the eight positions
    // 1 to 8 over 180 degrees, about 26 degrees apart.
    const MeterSpec specs[3] = {{0, 100, -45, 225}, {1, 8, 0, 180}, {0, 100, -45, 225}};
    for (size_t i = 0; i < 3; ++i) {
        m_meters[i] =
            new kwxAngularMeter(panel, wxID_ANY, wxDefaultPosition, panel->ConvertDialogToPixels(wxSize(35, 35)));
        m_meters[i]->SetRange(specs[i].min, specs[i].max);
        m_meters[i]->SetAngle(specs[i].start, specs[i].end);
        m_meters[i]->SetSectorColour(0, *wxWHITE);
        meters->Add(m_meters[i], wxSizerFlags().Center());
    }
    // Two spacers fill the first two columns, which puts the lamp of pin 6 below the third meter.
    meters->AddSpacer(0);
    meters->AddSpacer(0);
    meters->Add(makeLed(6, m_leds), wxSizerFlags().Center());
    column->Add(meters, wxSizerFlags().Center());

    auto* keys = new wxFlexGridSizer(4, panel->ConvertDialogToPixels(wxSize(0, 10)).y, 0);
    // Each number is a pin and 0 is a gap in the grid, so a pin 0 could not be given a lamp here.
    const int layout[5][4] = {{11, 12, 1, 10}, {9, 8, 37, 36}, {0, 32, 0, 34}, {31, 0, 30, 0}, {0, 33, 0, 35}};
    for (const auto& row : layout)
        for (int pin : row) {
            if (pin == 0)
                keys->AddSpacer(0);
            else
                keys->Add(makeLed(pin, m_leds), wxSizerFlags().Center());
        }
    for (size_t i = 0; i < 4; ++i)
        keys->AddGrowableCol(i);
    for (size_t i = 0; i < 5; ++i)
        keys->AddGrowableRow(i);
    column->Add(keys, wxSizerFlags(1).Expand().Border(wxALL, 5));

    panel->SetSizer(column);
    FinishLayout(panel, wxVERTICAL);
}

void TestDravel4Dialog::ShowReading(const HandsetTestModule::Reading& reading)
{
    const HandsetPotTest::Result result = HandsetPotTest::Tick(reading.inputs, reading.values);
    // Without pins in the result, the lamps keep their last state; the meters below do likewise.
    if (result.pins)
        for (const auto& [pin, led] : m_leds) {
            const bool on = HandsetPotTest::PinSet(*result.pins, pin);
            if (led->IsOn() != on)
                led->SetOn(on);
        }
    if (result.meters)
        for (size_t i = 0; i < 3; ++i)
            m_meters[i]->SetValue((*result.meters)[i]);
    if (m_module.setOutputs)
        m_module.setOutputs(result.outputs);
}
